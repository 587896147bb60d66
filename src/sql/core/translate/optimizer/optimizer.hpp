// The optimizer driver: the step between planning and code generation. It rewrites a plan in place:
// expressions normalised (BETWEEN, TRUE/FALSE), constant-true WHERE terms dropped, a constant-false one
// cutting the statement short, conjuncts shared by all arms of an OR lifted, then the join order and the
// access path of every table chosen. It recurses into FROM-clause subqueries and compound arms. A plan is
// optimized once. The entry, optimize_plan, is declared in nested_optimization.hpp and defined here.
#pragma once

#include <optional>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/optimizer/nested_optimization.hpp"
#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

EngineStatus optimize_select(SelectPlan& plan, const Schema& schema);

enum class ConstantTruth : std::uint8_t { AlwaysTrue, AlwaysFalse };
std::optional<ConstantTruth> constant_truth(const Expr& e);

// What UPDATE and DELETE save before choosing the target's access path, to undo a choice that would spoil
// the statement or cost it more than it saves.
struct AccessSnapshot {
  std::vector<bool> consumed;
  std::optional<std::vector<OrderByItem>> order_by;
  AccessOperation op;
};
AccessSnapshot snapshot_first_table_access(const JoinedTable& table, const std::vector<WhereTerm>& terms,
                                           const std::optional<std::vector<OrderByItem>>& order_by);
void restore_first_table_access(AccessSnapshot snapshot, JoinedTable& table, std::vector<WhereTerm>& terms,
                                std::optional<std::vector<OrderByItem>>& order_by);
// Whether the access path chosen for an UPDATE's target reads nothing the UPDATE writes.
bool access_survives_update(const JoinedTable& table, const UpdatePlan& plan);

}  // namespace quorl::core
