// A DELETE that finds its rows through an index collects their keys before it removes any, then seeks each
// row again to remove it (write_loop.hpp); a walk of the table tests each row where it stands. Through the
// index a row costs about twice what the walk pays to remove it, and the walk pays besides for every row
// it passes, so the index costs less up to about a twenty-fourth of the table. How many rows a range
// holds is a guess when the statement is planned (statistics count the rows of a key, not of a range),
// so such a DELETE, standing on the first key of a range of an index, estimates the range's entries and
// the index's from the pages on the paths to the range's two ends (RangeEstimate), and walks the table
// instead when the range holds a twenty-fourth of them or more. Nothing is removed before the turn, so
// each row is removed once, and the walk tests every WHERE term. Where the estimate can tell nothing (an
// IN list, a key without an end the index can seek, a multi-version cursor) or proves wrong, the keys
// collected are counted: once they pass a sixtieth of the table's rows (estimated from the table's
// interior pages, only after the first keys, so that a narrow range pays nothing for it), or the
// estimated range and a twenty-fourth of the index besides, the DELETE stops collecting and walks.
#pragma once

#include <optional>
#include <vector>

#include "sql/core/translate/emitter/emit_context.hpp"

namespace quorl::core {

struct WideRangeTurn {
  std::size_t budget = 0;     // keys still to collect before the next look at the range's width
  std::size_t estimated = 0;  // 1 once the range's width is known: the budget's end is the turn
  std::size_t looked = 0;     // 1 once the first key has been looked at
  BranchOffset wide;          // the walk of the table
};

// Before the loop that collects the keys: the budget of the first keys.
WideRangeTurn start_wide_range_turn(ProgramBuilder& b);

// After each key collected: jumps to `turn.wide` once the range, estimated at its first key through
// `index_cursor` where `end` says where it ends, or the keys collected would cost more to remove one by one
// than a walk of the table whose cursor is `table_cursor`.
void emit_wide_range_check(ProgramBuilder& b, const WideRangeTurn& turn, std::size_t table_cursor,
                           std::optional<std::size_t> index_cursor, const std::optional<RangeEnd>& end);

// At `turn.wide`: the walk of the table, every WHERE term tested on each row, removing the rows it selects.
// requires: the target's access is a scan of the table (the keys' first pass left it so).
EngineStatus emit_walk_after_wide_range(ProgramBuilder& b, EmitContext& ctx, DeletePlan& plan, const Schema& schema,
                                        const std::vector<JoinOrderMember>& order, const WideRangeTurn& turn);

}  // namespace quorl::core
