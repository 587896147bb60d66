// A DELETE that finds its rows through an index collects their keys before it removes any, then seeks each
// row again to remove it (write_loop.hpp); a walk of the table tests each row where it stands. Through the
// index a row costs about twice what the walk pays to remove it, and the walk pays besides for every row
// it passes, so the index costs less up to about a twenty-fourth of the table. How many rows a range
// holds is a guess when the statement is planned (statistics count the rows of a key, not of a range),
// so such a DELETE counts the keys it collects and, once they pass a sixtieth of the table's rows, stops
// collecting and walks the table instead. Nothing is removed before the turn, so each row is removed once,
// and the walk tests every WHERE term. A wide range then costs at most about a tenth more than the walk
// (the keys collected are lost), a range under a sixtieth of the table keeps the index, and one between
// a sixtieth and a twenty-fourth pays the walk, up to twice what the index would have cost. The size of
// the table is estimated from its interior pages, and only once the range has passed its first keys, so
// that a narrow range pays nothing for it.
#pragma once

#include <vector>

#include "sql/core/translate/emitter/emit_context.hpp"

namespace quorl::core {

struct WideRangeTurn {
  std::size_t budget = 0;     // keys still to collect before the next look at the range's width
  std::size_t estimated = 0;  // 1 once the table's size has been estimated
  BranchOffset wide;          // the walk of the table
};

// Before the loop that collects the keys: the budget of the first keys.
WideRangeTurn start_wide_range_turn(ProgramBuilder& b);

// After each key collected: jumps to `turn.wide` once the keys collected would cost more to remove one by
// one than a walk of the table whose cursor is `table_cursor`.
void emit_wide_range_check(ProgramBuilder& b, const WideRangeTurn& turn, std::size_t table_cursor);

// At `turn.wide`: the walk of the table, every WHERE term tested on each row, removing the rows it selects.
// requires: the target's access is a scan of the table (the keys' first pass left it so).
EngineStatus emit_walk_after_wide_range(ProgramBuilder& b, EmitContext& ctx, DeletePlan& plan, const Schema& schema,
                                        const std::vector<JoinOrderMember>& order, const WideRangeTurn& turn);

}  // namespace quorl::core
