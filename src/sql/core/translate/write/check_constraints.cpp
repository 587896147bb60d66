/*
 * Gathers a table's CHECK constraints from its CREATE TABLE text and emits their tests against a
 * row held in registers. table_check_constraints yields copies of the expressions,
 * bind_check_constraints resolves and rewrites them in place, and emit_check_constraints
 * translates them, so the three run in that order. The constraints keep their order throughout:
 * those of the columns first, then those of the table.
 */
#include "sql/core/translate/write/check_constraints.hpp"

#include "sql/core/schema/definition_references.hpp"
#include "sql/core/schema/entry_reader.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/expr/translate_expr.hpp"
#include "sql/core/translate/planner/binding.hpp"
#include "sql/core/translate/planner/rewrite.hpp"
#include "sql/core/translate/write/conflict_actions.hpp"
#include "sql/core/translate/write/row_register_binding.hpp"
#include "sql/core/types/ascii.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

namespace {

void collect(std::vector<CheckConstraint>& out, const std::optional<parser::Name>& name, const parser::Expr& expr,
             std::optional<std::string> column) {
  // An unnamed constraint is labelled with its expression's text. It is taken here, before binding
  // changes the expression, so the error shows the constraint in its unbound form.
  out.push_back(CheckConstraint{name ? dequote_identifier(name->text) : expr.display(), parser::copy_expr(expr),
                                std::move(column)});
}

}  // namespace

bool check_names_column(const CheckConstraint& check, std::string_view normalised_name) {
  // Only the expression counts, not the column the constraint is attached to: a CHECK (b > 0)
  // declared on column a names b and not a.
  return expression_names_column(check.expr, normalised_name);
}

EngineResult<std::vector<CheckConstraint>> table_check_constraints(const BTreeTable& table) {
  std::vector<CheckConstraint> out;
  // Most definitions declare no CHECK: they are not read again.
  if (!contains_ignore_ascii_case(table.sql, "check")) return out;
  MERIDRA_TRY(std::optional<parser::ParsedCommand> command, parse_first_statement(table.sql));
  auto* create = plain_statement<parser::ParsedStatement::CreateTable>(command);
  if (!create) return out;
  auto* body = std::get_if<parser::TableBody::ColumnsAndConstraints>(&create->body->v);
  // A CREATE TABLE without a column list, such as CREATE TABLE AS, gives an empty result and no
  // error.
  if (!body) return out;
  for (const parser::ColumnDefinition& column : body->columns) {
    for (const parser::NamedColumnConstraint& c : column.constraints) {
      if (auto* check = std::get_if<parser::ColumnConstraint::Check>(&c.constraint.v)) {
        collect(out, c.name, check->expr, normalize_ident(column.col_name.text));
      }
    }
  }
  if (body->constraints) {
    for (const parser::NamedTableConstraint& c : *body->constraints) {
      if (auto* check = std::get_if<parser::TableConstraint::Check>(&c.constraint.v)) {
        collect(out, c.name, check->expr, std::nullopt);
      }
    }
  }
  return out;
}

EngineStatus bind_check_constraints(std::vector<CheckConstraint>& checks, const Schema& schema, TableReferences& refs) {
  // Bound, then rewritten as a statement's own WHERE is (BETWEEN, TRUE and FALSE, the truth tests): the
  // constraint's text comes from the schema, which keeps it as written.
  std::size_t next_parameter = 1;
  // One parameter counter runs through all the constraints. A failure returns at once and leaves
  // the earlier ones already rewritten.
  for (CheckConstraint& check : checks) {
    MERIDRA_CHECK(bind_column_references(check.expr, BindingContext{refs, nullptr, schema}));
    MERIDRA_CHECK(rewrite_tree(check.expr, next_parameter));
  }
  return Unit{};
}

EngineStatus emit_check_constraints(vdbe::ProgramBuilder& b, const TableReferences& refs,
                                    const std::vector<CheckConstraint>& checks, std::size_t rowid_reg,
                                    std::size_t first_column, ExprEnv& env, std::optional<vdbe::BranchOffset> skip_row,
                                    std::optional<parser::ResolveType> resolution, bool savepoint) {
  if (checks.empty()) return Unit{};
  // Set up before any expression is translated, so that columns of the first joined table are read
  // from the row's registers. refs must hold at least one table.
  const RowRegisterBinding row(env, refs.joined_tables.front(), rowid_reg, first_column);
  for (const CheckConstraint& check : checks) {
    const std::size_t value = b.alloc_register();
    MERIDRA_CHECK(translate_expr_no_constant_opt(b, &refs, check.expr, value, env));
    const vdbe::BranchOffset passed = b.allocate_label();
    // NULL passes, as SQL asks of a CHECK: with CHECK (a > 0), a = 5 and a = NULL jump to passed,
    // while a = 0 falls through to the failure.
    b.emit_insn(insn::If{.reg = value, .target_pc = passed, .jump_if_null = true});
    // With a skip label the failing row is dropped without an error, and the remaining constraints
    // are not tested for it. Otherwise the conflict resolution governs the halt, and the label
    // names the constraint.
    if (skip_row) {
      b.emit_insn(insn::Goto{.target_pc = *skip_row});
    } else {
      emit_conflict_halt(b, resolution, savepoint, 275, check.label);
    }
    b.resolve_label_checked(passed);
  }
  return Unit{};
}

}  // namespace quorl::core
