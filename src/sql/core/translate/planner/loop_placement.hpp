// Where an expression can be evaluated in a nest of loops: the tables it depends on (a TableBitSet over
// FROM positions), the innermost loop among them (EvalPosition), and whether it can be computed once the
// tables of a join-order prefix are open and gives the same value each time.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

struct EvalPosition {
  bool before_loops = true;
  std::size_t loop = 0;  // a join-order position; SIZE_MAX for a table outside the join order
  static EvalPosition at_loop(std::size_t p) { return EvalPosition{false, p}; }
  bool operator==(const EvalPosition&) const = default;
};

// The join-order position of a table (none for a table outside the join order).
std::optional<std::size_t> join_position(const std::vector<JoinOrderMember>& order, TableReferenceId id);

// The table a column or rowid reference reads (none for any other node; its children are not looked at).
std::optional<TableReferenceId> referenced_table(const Expr& n);

// Adds the FROM position of every joined table the expression reads; outer-query tables add nothing; a
// table in neither is ParseError "table not found in joined_tables".
EngineStatus table_mask_from_expr(const Expr& e, const TableReferences& refs, TableBitSet& mask);

// The innermost join-order position among the tables the expression reads (BeforeLoops when none).
EngineResult<EvalPosition> expr_eval_loop(const Expr& e, const std::vector<JoinOrderMember>& join_order);

// True when every table the expression reads is at a join-order position <= `position` and every function
// it calls is deterministic.
EngineResult<bool> lookup_join_order_entry(const Expr& e, const std::vector<JoinOrderMember>& join_order,
                                           std::size_t position);

// Whether the expression always gives the same value for the same row: no subquery and only deterministic
// functions (two occurrences of it may then share one evaluation).
bool expr_is_deterministic(const Expr& e);

}  // namespace quorl::core
