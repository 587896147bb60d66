// The automatic index a seek reads when the table has no index fit for it: filled once per run of the
// statement from a scan of the whole table, before the loop first opens (and again when it opens after
// the table has been written, when the statement may write it, see written_tables.hpp).
#pragma once

#include "sql/core/translate/emitter/emit_context.hpp"
#include "sql/core/translate/emitter/table_cursors.hpp"

namespace quorl::core {

// Requires: both cursors are registered (the table's, to read, and the index's, to fill). Each entry holds
// the index's columns, then the rowid, or for a table without rowids its primary key.
EngineStatus build_automatic_index(ProgramBuilder& b, const JoinedTable& t, const Index& idx, TableCursors cursors);

}  // namespace quorl::core
