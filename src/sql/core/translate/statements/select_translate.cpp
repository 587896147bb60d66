/*
 * Takes a parsed SELECT through planning, optimization and emission, and returns the filled
 * builder with the number of result columns. The optimized plan is measured by a recursive walk,
 * so that the builder can reserve room before emission consumes the plan. The walk goes from a
 * plan to its SELECTs and, through subqueries in FROM, back to plans.
 */
#include "sql/core/translate/statements/select_translate.hpp"

#include <algorithm>

#include "sql/core/translate/emitter/emit_program.hpp"
#include "sql/core/translate/optimizer/optimizer.hpp"
#include "sql/core/translate/planner/select_planner.hpp"

namespace quorl::core {
namespace {

struct Estimate {
  std::size_t cursors = 0, instructions = 0, labels = 0;
};

Estimate estimate(const Plan& plan);

// A rough size from fixed weights, not a count of what is emitted. One scanned table with one
// WHERE term gives 1 cursor, 33 instructions (20 + 10 + 3) and 8 labels (3 + 3 + 2).
Estimate estimate(const SelectPlan& p) {
  Estimate e{0, 20, 3};
  for (auto& t : p.table_references.joined_tables) {
    auto* seek = std::get_if<AccessOperation::Seek>(&t.op.v);
    e.cursors += seek && seek->index ? 2 : 1;
    e.instructions += t.op.is_scan() ? 10 : 15;
    e.labels += 3;
    if (auto* sub = t.table.subquery(); sub && sub->plan) {
      Estimate s = estimate(*sub->plan);
      e.cursors += s.cursors;
      e.instructions += 10 + s.instructions;
      e.labels += 3 + s.labels;
    }
  }
  if (p.group_by) {
    e.cursors += 2;
    e.instructions += 10;
    e.labels += 10;
  }
  if (p.order_by) {
    e.cursors += 2;
    e.instructions += 10;
    e.labels += 10;
  }
  e.instructions += 3 * p.where_clause.size();
  e.labels += 2 * p.where_clause.size();
  return e;
}

Estimate estimate(const Plan& plan) {
  if (auto* s = plan.select()) return estimate(*s);
  Estimate total;
  if (auto* c = plan.compound()) {
    auto add = [&](const SelectPlan& arm) {
      Estimate e = estimate(arm);
      total.cursors += e.cursors;
      total.instructions += e.instructions;
      total.labels += e.labels;
    };
    add(c->right_most);
    for (auto& [arm, op] : c->left) add(arm);
  }
  return total;
}

}  // namespace

EngineResult<std::pair<vdbe::ProgramBuilder, std::size_t>> translate_select(const Schema& schema, parser::Select select,
                                                                            const ExtensionLookup* extensions,
                                                                            vdbe::ProgramBuilder b,
                                                                            QueryDestination destination) {
  TableReferenceCounter counter{b.next_table_reference_id, b.view_nesting_depth};
  PlanningContext ctx{schema, extensions, counter};
  auto planned = prepare_select_plan(ctx, std::move(select), {}, std::move(destination));
  // The planner advanced the counter's own copies; writing them back lets later translation into
  // this builder go on from there instead of reusing ids.
  b.next_table_reference_id = counter.next_id;
  b.view_nesting_depth = counter.view_depth;
  if (!planned.ok()) return meridra::common::Err{std::move(planned).error()};
  Plan plan = std::move(planned).value();
  MERIDRA_CHECK(optimize_plan(plan, schema));
  // Taken before emit_program, which is given the plan by move. A compound answers with the width
  // of its right-most arm.
  const std::size_t columns =
      plan.select() ? plan.select()->result_columns.size() : plan.compound()->right_most.result_columns.size();
  const Estimate e = estimate(plan);
  // One figure is reserved for all three, so the largest estimate is used.
  b.reserve(std::max({e.instructions, e.cursors, e.labels}));
  MERIDRA_CHECK(emit_program(b, std::move(plan), schema, extensions));
  return std::make_pair(std::move(b), columns);
}

}  // namespace quorl::core
