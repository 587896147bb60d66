// An UPDATE that may change each row as its walk meets it (write_loop.hpp) writes the table's pages in the
// order of its walk. Through an index whose entries lead to rows all over the table, a long walk dirties
// more pages than the page cache keeps, and the pages written out come back to be changed again (2^20
// rows, a tenth changed through such an index: 117,696 page writes where the two passes, which change the
// rows in the table's order, wrote each page once, 17,697). Whether an index leads to its rows in the
// table's order (an index on a key that grows with the rowid) is not known when the statement is planned,
// so such a walk watches itself: in each window of rows it changes it counts the rows whose rowid is lower
// than the one before, and once a window has a quarter of its rows so, it changes no more rows as it meets
// them, collects the keys of the rest of its walk instead, and changes those rows in a second pass, in the
// table's order. A walk of rows in the table's order, or one of fewer rows than a window, stays one pass.
#pragma once

#include <cstddef>

#include "sql/core/translate/emitter/emit_context.hpp"

namespace quorl::core {

struct OrderWatch {
  std::size_t collecting = 0;   // 1 once the walk collects keys instead of changing rows
  std::size_t previous = 0;     // the rowid of the row before
  std::size_t lower = 0;        // rows of the window whose rowid was lower than the one before
  std::size_t window_left = 0;  // rows still to come in the window
};

// Before the walk: nothing collected, a window begun.
OrderWatch start_order_watch(ProgramBuilder& b);

// At the start of the walk's row, whose index entry stands under `index_cursor`: the row's rowid, read
// into a new register (returned); the code jumps to `collect` while the walk collects keys, and from the
// row whose window ends with too many rows out of order on.
std::size_t emit_order_watch(ProgramBuilder& b, const OrderWatch& watch, std::size_t index_cursor,
                             BranchOffset collect);

}  // namespace quorl::core
