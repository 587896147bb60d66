/*
 * Prepares what the loops need before the first one starts. Sets for DISTINCT are ephemeral
 * indexes whose cursor, name and conflict label are kept in a DistinctCtx for the code that later
 * tests values against them. For the joined tables it reserves LEFT JOIN match state, then
 * registers the cursors and emits the instructions that open them.
 */
#include "sql/core/translate/emitter/loop/loop_setup.hpp"

#include "common/invariant.hpp"
#include "sql/core/translate/expr/ephemeral_index.hpp"
#include "sql/core/translate/emitter/loop/open_cursors.hpp"
#include "sql/core/translate/emitter/table_cursors.hpp"
#include "sql/core/translate/plan/comparison_traits.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
using vdbe::CursorType;
namespace insn = vdbe::insn;

// Each DISTINCT aggregate gets the set of argument values it has already taken (opened here only without
// GROUP BY).
void init_distinct_aggregates(ProgramBuilder& b, TableReferences& refs, std::vector<Aggregate>& aggregates,
                              const std::optional<GroupBy>& group_by) {
  for (std::size_t i = 0; i < aggregates.size(); ++i) {
    Aggregate& agg = aggregates[i];
    if (!agg.distinctness.distinct) continue;
    MERIDRA_INVARIANT(agg.args.size() == 1, "DISTINCT aggregate functions must have exactly one argument");
    const std::string arg_text = agg.args[0].display();
    // The position keeps names apart when two aggregates share an argument: for one shown as x at
    // positions 0 and 1, the names are distinct_agg_0_x and distinct_agg_1_x.
    std::string name = "distinct_agg_" + std::to_string(i) + "_" + arg_text;
    // Values equal under the argument's collation count once.
    const ExprCollation coll = expr_collation(agg.args[0], &refs);
    std::optional<Collation> arg_collation;
    if (coll.kind != ExprCollation::Kind::None) arg_collation = coll.collation;
    auto idx = ephemeral_index(name, {arg_text}, {arg_collation});
    const std::size_t c = b.alloc_cursor_id(CursorType::btree_index(idx));
    // With GROUP BY only the cursor id is reserved, since a value seen in one group must still
    // count in the next.
    if (!group_by) b.emit_insn(insn::OpenEphemeral{.cursor_id = c, .is_table = false});
    agg.distinctness.ctx = DistinctCtx{c, std::move(name), b.allocate_label()};
  }
}

// The match flag and labels of a table on the right of a LEFT JOIN.
EngineResult<LeftJoinMeta> init_left_join(ProgramBuilder& b, const JoinedTable& t) {
  // The row of NULLs of an unmatched LEFT JOIN row is made by NullRow, which a module's cursor does
  // not take.
  if (t.table.virtual_table()) {
    return Err{EngineError::parse("LEFT JOIN with the virtual table " + std::string(t.table.name()) +
                                  " on its right is not supported yet")};
  }
  // Only the register is reserved here; the loop head sets it to 0 on each entry. The head also
  // resolves set_match, and the loop's end resolves check_match.
  const std::size_t flag = b.alloc_register();
  BranchOffset set_match = b.allocate_label();
  BranchOffset check_match = b.allocate_label();
  return LeftJoinMeta{flag, set_match, check_match};
}

}  // namespace

EngineStatus init_loop(ProgramBuilder& b, EmitContext& ctx, TableReferences& refs, std::vector<Aggregate>& aggregates,
                       const std::optional<GroupBy>& group_by, OperationMode mode) {
  MERIDRA_INVARIANT(ctx.meta_left_joins.size() == refs.joined_tables.size(),
                    "meta_left_joins length does not match tables length");
  init_distinct_aggregates(b, refs, aggregates, group_by);
  // k is the place in joined_tables, not the join order; the loop heads and ends look up the match
  // state by the same index.
  for (std::size_t k = 0; k < refs.joined_tables.size(); ++k) {
    JoinedTable& t = refs.joined_tables[k];
    if (t.is_outer_join_rhs()) {
      MERIDRA_TRY(LeftJoinMeta left, init_left_join(b, t));
      ctx.meta_left_joins[k] = left;
    }
    // Registering comes first because opening needs the cursor ids; the loop heads and ends find
    // them again through find_cursor_ids.
    TableCursors cursors = open_loop_cursors(t, b, mode);
    MERIDRA_CHECK(open_cursors(b, t, cursors, mode, *ctx.resolver.schema));
  }
  return Unit{};
}

// Without DISTINCT this emits nothing. It may run once per plan, as a second call would replace a
// cursor and label already handed out.
void init_select_distinct(ProgramBuilder& b, SelectPlan& plan) {
  if (!plan.distinctness.distinct) return;
  MERIDRA_INVARIANT(!plan.distinctness.ctx.has_value(), "distinctness context should not be allocated yet");
  std::string name = "distinct_" + std::to_string(b.offset());
  std::vector<std::string> cols;
  std::vector<std::optional<Collation>> collations;
  // The key spans all result columns, so with two columns the rows (1, 2) and (1, 3) are both
  // kept, and only a second (1, 2) is a repeat.
  for (std::size_t i = 0; i < plan.result_columns.size(); ++i) {
    cols.push_back(plan.result_columns[i].expr.display());
    collations.push_back(result_column_collation(plan, i));  // rows equal under it are one row
  }
  auto idx = ephemeral_index(name, cols, collations);
  const std::size_t cursor = b.alloc_cursor_id(CursorType::btree_index(idx));
  BranchOffset on_conflict = b.allocate_label();
  // The name is moved away here, so the index has to be built from it before this line.
  plan.distinctness.ctx = DistinctCtx{cursor, std::move(name), on_conflict};
  b.emit_insn(insn::OpenEphemeral{.cursor_id = cursor, .is_table = false});
}

}  // namespace quorl::core
