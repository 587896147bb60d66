/*
 * Turns a RETURNING list into result columns bound to the target table, then emits code that
 * computes them for a changed row. Binding comes first and happens once per statement; its output
 * feeds emit_returning_row, which reads the row from registers instead of a cursor. A
 * RowRegisterBinding makes that redirection for as long as the expressions are being translated.
 */
#include "sql/core/translate/write/returning.hpp"

#include "sql/core/translate/expr/translate_expr.hpp"
#include "sql/core/translate/plan/declared_column_name.hpp"
#include "sql/core/translate/planner/binding.hpp"
#include "sql/core/translate/planner/rewrite.hpp"
#include "sql/core/translate/write/row_register_binding.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

EngineResult<std::vector<ResultSetColumn>> bind_returning(const Schema& schema, TableReferences& refs,
                                                          const std::vector<parser::SelectColumn>& items) {
  std::vector<ResultSetColumn> out;
  // One parameter counter serves the whole list, so it is declared outside the loop.
  std::size_t next_parameter = 1;
  // The front table is taken without a check: refs must hold at least the target.
  const JoinedTable& target = refs.joined_tables.front();
  for (const parser::SelectColumn& item : items) {
    if (std::holds_alternative<parser::SelectColumn::ExprColumn>(item.v)) {
      const auto& column = std::get<parser::SelectColumn::ExprColumn>(item.v);
      // The parsed item is const, while binding and rewriting change the tree, so they work on a
      // copy.
      Expr e = parser::copy_expr(column.expr);
      // The written name is read before binding, which changes the column references it is taken
      // from; kept_written_name then decides with the bound expression whether it stands.
      std::optional<std::string> written = written_column_name(e);
      MERIDRA_CHECK(bind_column_references(e, BindingContext{refs, nullptr, schema}));
      written = kept_written_name(std::move(written), e, refs);
      // INSERT's list reaches code generation without passing the optimizer: it is rewritten here as
      // every other clause is there.
      MERIDRA_CHECK(rewrite_tree(e, next_parameter));
      std::optional<std::string> alias;
      if (column.alias) alias = column.alias->name.display();
      out.push_back(ResultSetColumn{std::move(e), std::move(alias), {}, std::move(written)});
      continue;
    }
    // A bare star skips this test. A star with a table name must match the target's identifier.
    if (auto* star = std::get_if<parser::SelectColumn::TableStar>(&item.v);
        star && !parser::name_eq_text(star->table, target.identifier)) {
      return Err{EngineError::parse("no such table: " + star->table.text)};
    }
    const auto& columns = target.table.column_list();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // A star expands in table order into already bound column references, so these need neither
      // binding nor rewriting.
      out.push_back(ResultSetColumn{Expr{Expr::Column{std::nullopt, target.internal_id, i, columns[i].is_rowid_alias}},
                                    std::nullopt, {}, std::nullopt});
      // Star columns bypass the binder, so their use is recorded by hand.
      MERIDRA_CHECK(refs.set_column_used(target.internal_id, i));
    }
  }
  return out;
}

EngineStatus emit_returning_row(vdbe::ProgramBuilder& b, const TableReferences& refs, const JoinedTable& target,
                                const std::vector<ResultSetColumn>& columns, std::size_t rowid_reg,
                                std::size_t first_column, ExprEnv& env) {
  // ResultRow takes a run of consecutive registers, so the whole block is reserved before
  // translation, which may allocate registers of its own.
  const std::size_t first = b.alloc_registers(columns.size());
  {
    // The inner scope ends the binding before anything else is translated with env; a failed
    // translation that returns early ends it too.
    const RowRegisterBinding row(env, target, rowid_reg, first_column);
    for (std::size_t j = 0; j < columns.size(); ++j)
      MERIDRA_CHECK(translate_expr(b, &refs, columns[j].expr, first + j, env));
  }
  b.emit_insn(insn::ResultRow{.start_reg = first, .count = columns.size()});
  return Unit{};
}

}  // namespace quorl::core
