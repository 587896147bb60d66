// The cursors of one joined table in the bytecode builder: registered (keyed by the table's reference
// number and, for an index cursor, the index) before the loops are emitted, and found again by the loop,
// column and row emitters.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

struct TableCursors {
  std::optional<std::size_t> table;
  std::optional<std::size_t> index;
};

// Registers the cursors the main loop of `mode` needs for the table (a SELECT reading a covering
// non-automatic index needs no table cursor).
TableCursors open_loop_cursors(const JoinedTable& t, vdbe::ProgramBuilder& b, OperationMode mode);
TableCursors find_cursor_ids(const JoinedTable& t, const vdbe::ProgramBuilder& b);

}  // namespace quorl::core
