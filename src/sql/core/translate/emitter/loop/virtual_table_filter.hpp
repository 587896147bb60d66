// The head of a loop over a module's table: the WHERE comparisons it can take are offered to the module's
// best-index answer, the values of those it takes go to the filter's arguments, and those it promises to
// enforce are no longer tested in the loop.
#pragma once

#include <cstddef>

#include "sql/core/translate/emitter/loop/loop_nest.hpp"

namespace quorl::core {

// Runs the filter on the cursor and resolves l.start at the first row; no row goes to l.exit. After: the
// terms the module enforces are consumed, and ctx.order_by_consumed is set when the module delivers the
// ORDER BY's order. An answer that uses a constraint it cannot is ParseError.
EngineStatus open_virtual_table_filter(LoopNest& nest, const JoinedTable& t, const VirtualTable& vt,
                                       std::size_t cursor, const TableLoopLabels& l);

}  // namespace quorl::core
