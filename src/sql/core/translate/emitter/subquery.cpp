#include "sql/core/translate/emitter/subquery.hpp"

#include <algorithm>
#include <set>

#include "common/invariant.hpp"
#include "sql/core/translate/emitter/compound_select.hpp"
#include "sql/core/translate/emitter/in_subquery_lookup_emit.hpp"
#include "sql/core/translate/emitter/loop/seek_key.hpp"
#include "sql/core/translate/emitter/loop/written_tables.hpp"
#include "sql/core/translate/emitter/nested_query.hpp"
#include "sql/core/translate/emitter/result_row.hpp"
#include "sql/core/translate/expr/ephemeral_index.hpp"
#include "sql/core/translate/optimizer/expression_select.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

// Whether the plan (or a FROM subquery inside it) reads a table of `outer` itself. What its own expression
// subqueries read is known only when they are emitted (CorrelationProbe).
bool reads_outer(const SelectPlan& plan, const std::set<std::size_t>& outer) {
  for (auto& o : plan.table_references.outer_query_refs) {
    if (outer.count(o.internal_id.value) && !o.col_used_mask.empty()) return true;
  }
  bool found = false;
  auto check = [&](const Expr& e) {
    if (found) return;
    (void)visit_expr(e, [&](const Expr& n) -> EngineStatus {
      if (auto* r = std::get_if<Expr::RowId>(&n.v); r && outer.count(r->table.value)) found = true;
      return Unit{};
    });
  };
  for_each_clause_expr(plan, check);
  for (auto& a : plan.aggregates) check(a.original_expr);
  if (found) return true;
  for (auto& t : plan.table_references.joined_tables) {
    auto* sub = t.table.subquery();
    if (!sub || !sub->plan) continue;
    if (auto* s = sub->plan->select(); s && reads_outer(*s, outer)) return true;
    if (auto* c = sub->plan->compound()) {
      if (reads_outer(c->right_most, outer)) return true;
      for (auto& [arm, op] : c->left) {
        if (reads_outer(arm, outer)) return true;
      }
    }
  }
  return false;
}

// The code of a subquery runs once per execution (Once) unless it turns out to read an enclosing table,
// which is known only when all of it is emitted (its own subqueries included). The Once is emitted first;
// its re-entry target is bound at the end: past the subquery's code, or, for a correlated subquery, to the
// instruction after the Once, so that the code runs again.
class ReentryGuard {
 public:
  explicit ReentryGuard(ProgramBuilder& b) : b_(b), label_(b.allocate_label()), once_at_(b.offset()) {
    b_.emit_insn(insn::Once{.target_pc_when_reentered = label_});
  }
  void finish(bool correlated) {
    if (correlated) {
      b_.resolve_label(label_, BranchOffset::offset(once_at_), vdbe::LabelKind::AfterPosition);
    } else {
      b_.resolve_label_checked(label_);
    }
  }

 private:
  ProgramBuilder& b_;
  BranchOffset label_;
  std::uint32_t once_at_;
};

}  // namespace

EngineResult<std::size_t> emit_subquery(ProgramBuilder& b, SelectPlan& plan, const Schema& schema,
                                        const ExtensionLookup* extensions, const ExprEnv* outer,
                                        CorrelationProbe* probe) {
  auto* dest = std::get_if<QueryDestination::CoroutineYield>(&plan.query_destination.v);
  if (!dest) return Err{EngineError::internal("emit_subquery called on non-subquery")};
  const std::size_t y = b.alloc_register();
  BranchOffset start = b.allocate_label();
  dest->yield_reg = y;
  dest->coroutine_implementation_start = start;
  EmitContext ctx(b, schema, extensions, plan.table_references.joined_tables.size(), plan.result_columns.size());
  ctx.resolver.outer = outer;
  ctx.resolver.correlation = probe;
  // The rows stand right after the yield register, where a coroutine's consumer reads them.
  ctx.reg_result_cols_start = b.alloc_registers(plan.result_columns.size());
  BranchOffset after = b.allocate_label();
  b.emit_insn(insn::InitCoroutine{.yield_reg = y, .jump_on_definition = after, .start_offset = start});
  b.resolve_label_checked(start);
  MERIDRA_TRY(std::size_t result, emit_query(b, plan, ctx));
  b.emit_insn(insn::EndCoroutine{.yield_reg = y});
  b.resolve_label_checked(after);
  return result;
}

EngineStatus emit_from_clause_subqueries(ProgramBuilder& b, EmitContext& ctx, TableReferences& refs) {
  for (auto& t : refs.joined_tables) {
    auto* sub = t.table.subquery();
    if (!sub) continue;
    if (!sub->plan) return Err{EngineError::parse("FROM-clause subquery body must be a SELECT")};
    // Rows kept for the whole statement must not depend on an enclosing query's row: the subquery's reads
    // of one are noted on the way out through an environment of its own.
    CorrelationProbe probe;
    for (auto& o : refs.outer_query_refs) probe.enclosing_tables.insert(o.internal_id.value);
    ExprEnv noting{.schema = ctx.resolver.schema, .extensions = ctx.resolver.extensions, .outer = &ctx.resolver,
                   .correlation = &probe};
    const ExprEnv* outer = t.op.index() ? &noting : &ctx.resolver;
    const std::size_t first_cursor = b.cursors().size();
    const std::uint32_t first_insn = b.offset();
    if (!sub->plan->select() && !sub->plan->compound()) {
      return Err{EngineError::parse("FROM-clause subquery body must be a SELECT")};
    }
    // A view's expression subqueries are planned here: the views they read stand inside it, so that a view
    // that reads itself through one is refused at the nesting limit rather than expanded without end.
    const std::uint32_t outer_view_depth = b.view_nesting_depth;
    b.view_nesting_depth = std::max(outer_view_depth, sub->view_depth);
    EngineResult<std::size_t> start =
        sub->plan->select()
            ? emit_subquery(b, *sub->plan->select(), *ctx.resolver.schema, ctx.resolver.extensions, outer)
            : emit_compound_select_body(b, *sub->plan, *ctx.resolver.schema, ctx.resolver.extensions, outer);
    b.view_nesting_depth = outer_view_depth;
    if (!start.ok()) return Err{std::move(start).error()};
    sub->result_columns_start_reg = *start;
    // Rows kept from a table the statement writes would miss its writes: they are read again once a tree
    // they come from has been written since.
    if (t.op.index() && cursors_read_written_table(b, first_cursor)) {
      sub->kept_rows_trees = trees_opened_since(b, first_insn);
      if (sub->kept_rows_trees.empty()) {
        sub->kept_rows_refilled = true;
        continue;
      }
    }
    // A trigger's body runs once for each row it fires for, on tables that change in between: rows kept
    // there are kept for one run of their query, as are rows that read an enclosing query's row.
    if (t.op.index() && (probe.reads_enclosing || !b.trigger_stack.empty())) {
      sub->kept_rows_flag_reg = b.alloc_register();
      b.emit_insn(insn::Integer{.value = 0, .dest = *sub->kept_rows_flag_reg});
    }
  }
  return Unit{};
}

namespace {

// The subquery of a scalar value or of `lhs IN (...)` gives one column.
EngineStatus expect_one_column(const SelectPlan& plan) {
  if (plan.result_columns.size() == 1) return Unit{};
  return Err{EngineError::parse("sub-select returns " + std::to_string(plan.result_columns.size()) +
                                " columns - expected 1")};
}

}  // namespace

EngineResult<PlannedSubquery> plan_expression_subquery(ProgramBuilder& b, const ExprEnv& env,
                                                       const TableReferences& enclosing, const parser::Select& select) {
  std::set<std::size_t> ids;
  for (auto& t : enclosing.joined_tables) ids.insert(t.internal_id.value);
  for (auto& o : enclosing.outer_query_refs) ids.insert(o.internal_id.value);
  TableReferenceCounter counter{b.next_table_reference_id, b.view_nesting_depth};
  auto planned = plan_expression_select(*env.schema, env.extensions, counter, enclosing, select);
  b.next_table_reference_id = counter.next_id;
  b.view_nesting_depth = counter.view_depth;
  if (!planned.ok()) return Err{std::move(planned).error()};
  PlannedSubquery out{std::move(planned).value(), false, ids};
  out.correlated = reads_outer(out.plan, ids);
  return out;
}

EngineStatus emit_expression_subquery(ProgramBuilder& b, const ExprEnv& env, PlannedSubquery planned, bool exists,
                                      std::size_t target) {
  // A scalar subquery stands for one value: a SELECT of several columns is refused, never cut to its first.
  if (!exists) MERIDRA_CHECK(expect_one_column(planned.plan));
  BranchOffset end = b.allocate_label();
  CorrelationProbe probe{planned.enclosing, planned.correlated};
  // The value is kept in a register of its own and copied to the target on every evaluation: code that
  // runs only once must not leave it in a register the expression around it reuses (the conditions of a
  // CASE share one, so a later WHEN overwrote the first WHEN's subquery value for the next row).
  const std::size_t held = b.alloc_register();
  ReentryGuard guard(b);
  MERIDRA_TRY(std::size_t r, emit_subquery(b, planned.plan, *env.schema, env.extensions, &env, &probe));
  auto* dest = std::get_if<QueryDestination::CoroutineYield>(&planned.plan.query_destination.v);
  if (!dest) return Err{EngineError::internal("expression subquery must use CoroutineYield destination")};
  if (exists) {
    b.emit_insn(insn::Integer{.value = 0, .dest = held});
    b.emit_insn(insn::Yield{.yield_reg = dest->yield_reg, .end_offset = end});
    b.emit_insn(insn::Integer{.value = 1, .dest = held});
  } else {
    b.emit_insn(insn::Null{.dest = held, .dest_end = std::nullopt});
    b.emit_insn(insn::Yield{.yield_reg = dest->yield_reg, .end_offset = end});
    b.emit_insn(insn::Copy{.src_reg = r, .dst_reg = held, .amount = 0});
  }
  b.resolve_label_checked(end);
  guard.finish(probe.reads_enclosing);
  b.emit_insn(insn::Copy{.src_reg = held, .dst_reg = target, .amount = 0});
  return Unit{};
}

EngineStatus emit_in_subquery(ProgramBuilder& b, const ExprEnv& env, PlannedSubquery planned, std::size_t lhs,
                              std::size_t target, bool negated, Affinity lhs_affinity, ExprCollation lhs_collation) {
  SelectPlan& plan = planned.plan;
  MERIDRA_CHECK(expect_one_column(plan));
  // Both sides take the comparison's affinity, and the set is ordered by the comparison's collation, as
  // `lhs = value` would compare them.
  const InSubqueryComparison comparison = in_subquery_comparison(lhs_affinity, lhs_collation, plan);
  // A column of one table that its rowid or an index orders as the comparison does is looked up there
  // at each evaluation, where the set would be built from every row first. Not a table the statement may
  // write while it runs: its set is the one built at the first evaluation, as for any subquery that reads
  // no enclosing row, and a look-up would see the rows written since.
  auto lookup = in_subquery_lookup(plan, comparison, *env.schema);
  if (lookup && !statement_may_write(b, lookup->table->name)) {
    emit_in_subquery_lookup(b, *lookup, lhs, target, negated);
    return Unit{};
  }
  const auto [affinity, collation] = comparison;
  auto index = ephemeral_index("in_subquery_" + std::to_string(b.offset()), {"value"});
  CorrelationProbe probe{planned.enclosing, planned.correlated};
  if (collation.kind != ExprCollation::Kind::None && collation.collation != Collation::Binary) {
    index->columns[0].collation = collation.collation;
  }
  std::string affinities;
  if (affinity != Affinity::Blob) affinities = std::string(1, affinity_letter(affinity));
  const std::size_t cursor = b.alloc_cursor_id(vdbe::CursorType::btree_index(index));
  BranchOffset probe_lhs = b.allocate_label();
  // h: the subquery produced a NULL; h + 1: scratch; h + 2: the subquery produced no row.
  const std::size_t h = b.alloc_registers(3);
  ReentryGuard guard(b);
  b.emit_insn(insn::Integer{.value = 0, .dest = h});
  b.emit_insn(insn::Integer{.value = 1, .dest = h + 2});
  b.emit_insn(insn::OpenEphemeral{.cursor_id = cursor, .is_table = false});
  plan.query_destination = QueryDestination{QueryDestination::EphemeralIndex{cursor, index, affinities}};
  EmitContext ctx(b, *env.schema, env.extensions, plan.table_references.joined_tables.size(),
                  plan.result_columns.size());
  ctx.resolver.outer = &env;
  ctx.resolver.correlation = &probe;
  MERIDRA_CHECK(emit_query(b, plan, ctx));
  // NULL sorts first in an index: the first entry tells whether the subquery produced one.
  BranchOffset null_found = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = cursor, .pc_if_empty = probe_lhs});
  b.emit_insn(insn::Integer{.value = 0, .dest = h + 2});
  b.emit_insn(insn::Column{.cursor_id = cursor, .column = 0, .dest = h + 1, .default_ = std::nullopt});
  b.emit_insn(insn::IsNull{.reg = h + 1, .target_pc = null_found});
  b.emit_insn(insn::Goto{.target_pc = probe_lhs});
  b.resolve_label_checked(null_found);
  b.emit_insn(insn::Integer{.value = 1, .dest = h});
  b.resolve_label_checked(probe_lhs);
  guard.finish(probe.reads_enclosing);
  BranchOffset found = b.allocate_label(), null = b.allocate_label(), empty = b.allocate_label(),
               done = b.allocate_label();
  b.emit_insn(insn::If{.reg = h + 2, .target_pc = empty, .jump_if_null = false});
  b.emit_insn(insn::IsNull{.reg = lhs, .target_pc = null});
  if (!affinities.empty()) b.emit_insn(insn::Affinity{.start_reg = lhs, .count = 1, .affinities = affinities});
  b.emit_insn(insn::Found{.cursor_id = cursor, .target_pc = found, .record_reg = lhs, .num_regs = 1});
  b.emit_insn(insn::If{.reg = h, .target_pc = null, .jump_if_null = false});
  emit_in_answers(b, InAnswerLabels{found, null, empty, done}, target, negated);
  return Unit{};
}

EngineStatus emit_in_subquery_values(ProgramBuilder& b, const ExprEnv& env, const TableReferences& enclosing,
                                     const parser::Select& select, std::size_t cursor, const std::string& index_name,
                                     Affinity affinity) {
  MERIDRA_TRY(PlannedSubquery planned, plan_expression_subquery(b, env, enclosing, select));
  MERIDRA_CHECK(expect_one_column(planned.plan));
  CorrelationProbe probe{planned.enclosing, planned.correlated};
  ReentryGuard guard(b);
  b.emit_insn(insn::OpenEphemeral{.cursor_id = cursor, .is_table = false});
  MERIDRA_TRY(std::size_t r, emit_subquery(b, planned.plan, *env.schema, env.extensions, &env, &probe));
  auto* dest = std::get_if<QueryDestination::CoroutineYield>(&planned.plan.query_destination.v);
  if (!dest) return Err{EngineError::internal("expression subquery must use CoroutineYield destination")};
  const std::size_t v = b.alloc_register();
  BranchOffset next = b.allocate_label(), end = b.allocate_label();
  b.resolve_label_here(next);
  b.emit_insn(insn::Yield{.yield_reg = dest->yield_reg, .end_offset = end});
  b.emit_insn(insn::Copy{.src_reg = r, .dst_reg = v, .amount = 0});
  apply_affinity(b, v, affinity);
  b.emit_insn(insn::IsNull{.reg = v, .target_pc = next});
  emit_skip_if_seen(b, DistinctCtx{cursor, index_name, next}, 1, v);
  b.emit_insn(insn::Goto{.target_pc = next});
  b.resolve_label_checked(end);
  guard.finish(probe.reads_enclosing);
  return Unit{};
}

}  // namespace quorl::core
