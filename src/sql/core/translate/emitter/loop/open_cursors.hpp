// The instructions that open a joined table's cursors before the loops begin: the table and the index the
// loop reads, for writing when the statement changes rows, and for DELETE every other index of the table.
#pragma once

#include "sql/core/translate/emitter/emit_context.hpp"
#include "sql/core/translate/emitter/table_cursors.hpp"

namespace quorl::core {

// Requires: `cursors` were registered for the table by open_loop_cursors with the same mode.
EngineStatus open_cursors(ProgramBuilder& b, const JoinedTable& t, TableCursors cursors, OperationMode mode,
                          const Schema& schema);

}  // namespace quorl::core
