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

}  // namespace

EngineStatus check_added_column_default(vdbe::ProgramBuilder& b, const std::shared_ptr<BTreeTable>& table,
                                        const Column& column) {
  if (!column.default_expr || constant_default_value(*column.default_expr)) return Unit{};
  if (!is_constant_default(*column.default_expr)) {
    return Err{EngineError::parse("default value of column [" + column.name.value_or("") + "] is not constant")};
  }
  // A table without rowids is the tree of its key.
  const std::size_t cursor =
      b.alloc_cursor_id(table->has_rowid ? vdbe::CursorType::btree_table(table)
                                         : vdbe::CursorType::btree_index(Index::without_rowid_primary_key(*table)));
  b.emit_insn(insn::OpenRead{.cursor_id = cursor, .root_page = table->root_page, .db = table->db_index});
  const vdbe::BranchOffset empty = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = cursor, .pc_if_empty = empty});
  // The code of a halt whose text is the whole message, as RAISE(ABORT, ...) stops a statement.
  emit_conflict_halt(b, std::nullopt, false, 1811, "Cannot add a column with non-constant default");
  b.resolve_label_checked(empty);
  b.emit_insn(insn::Close{.cursor_id = cursor});
  return Unit{};
}

}  // namespace quorl::core
