#include "sql/core/translate/ddl/added_column_default.hpp"

#include <string>

#include "sql/core/schema/index.hpp"
#include "sql/core/schema/literal_values.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/core/translate/write/conflict_actions.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;
using parser::Expr;
namespace insn = vdbe::insn;

// Whether a DEFAULT reads nothing but constants: no column (a bare TRUE or FALSE is a constant), no
// parameter, no subquery, no window function. A function's call is a constant here, as the dialect takes
// it: each row that takes the DEFAULT calls it.
bool is_constant_default(const Expr& e) {
  bool constant = true;
  (void)visit_expr(e, [&](const Expr& node) -> EngineStatus {
    if (auto* id = std::get_if<Expr::Id>(&node.v)) {
      constant = constant && (equals_ignore_ascii_case(id->id.text, "true") ||
                              equals_ignore_ascii_case(id->id.text, "false"));
    } else if (auto* call = std::get_if<Expr::FunctionCall>(&node.v)) {
      constant = constant && !(call->filter_over && call->filter_over->over_clause);
    } else if (auto* star = std::get_if<Expr::FunctionCallStar>(&node.v)) {
      constant = constant && !(star->filter_over && star->filter_over->over_clause);
    } else {
      const bool reads = std::holds_alternative<Expr::Name>(node.v) ||
                         std::holds_alternative<Expr::Qualified>(node.v) ||
                         std::holds_alternative<Expr::DoublyQualified>(node.v) ||
                         std::holds_alternative<Expr::Column>(node.v) || std::holds_alternative<Expr::RowId>(node.v) ||
                         std::holds_alternative<Expr::Variable>(node.v) ||
                         std::holds_alternative<Expr::Exists>(node.v) ||
                         std::holds_alternative<Expr::InSelect>(node.v) ||
                         std::holds_alternative<Expr::InTable>(node.v) ||
                         std::holds_alternative<Expr::Subquery>(node.v);
      constant = constant && !reads;
    }
    return Unit{};
  });
  return constant;
}

// NULL written as the DEFAULT, in parentheses or not.
bool is_null_default(const Expr& e) {
  if (auto* p = std::get_if<Expr::Parenthesized>(&e.v); p && p->exprs.size() == 1) {
    return is_null_default(p->exprs.front());
  }
  auto* lit = std::get_if<Expr::Literal>(&e.v);
  return lit && lit->literal.kind == parser::Literal::Kind::Null;
}

// Stops the statement with `message` before anything is written unless `table` holds no row.
void emit_refusal_unless_empty(vdbe::ProgramBuilder& b, const std::shared_ptr<BTreeTable>& table,
                               const std::string& message) {
  // A table without rowids is the tree of its key.
  const std::size_t cursor =
      b.alloc_cursor_id(table->has_rowid ? vdbe::CursorType::btree_table(table)
                                         : vdbe::CursorType::btree_index(Index::without_rowid_primary_key(*table)));
  b.emit_insn(insn::OpenRead{.cursor_id = cursor, .root_page = table->root_page, .db = table->db_index});
  const vdbe::BranchOffset empty = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = cursor, .pc_if_empty = empty});
  // The code of a halt whose text is the whole message, as RAISE(ABORT, ...) stops a statement.
  emit_conflict_halt(b, std::nullopt, false, 1811, message);
  b.resolve_label_checked(empty);
  b.emit_insn(insn::Close{.cursor_id = cursor});
}

}  // namespace

EngineStatus check_added_column_default(vdbe::ProgramBuilder& b, const std::shared_ptr<BTreeTable>& table,
                                        const Column& column) {
  const bool value = !column.default_expr || constant_default_value(*column.default_expr);
  // The rows already stored would read NULL, which breaks the column's own constraint at once.
  if (column.notnull && (!column.default_expr || is_null_default(*column.default_expr))) {
    const std::string name = column.name.value_or("");
    emit_refusal_unless_empty(b, table,
                              "Cannot add a NOT NULL column with default value NULL to a table that holds rows: give "
                              "column " + name + " a DEFAULT other than NULL (" + name +
                                  " ... NOT NULL DEFAULT 0), or add it without NOT NULL");
    return Unit{};
  }
  if (value) return Unit{};
  if (!is_constant_default(*column.default_expr)) {
    return Err{EngineError::parse("default value of column [" + column.name.value_or("") + "] is not constant")};
  }
  emit_refusal_unless_empty(b, table, "Cannot add a column with non-constant default");
  return Unit{};
}

}  // namespace quorl::core
