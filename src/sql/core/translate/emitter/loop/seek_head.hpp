// The head of a loop that seeks: a rowid lookup, or a range of an index or of the rowids between a start
// key and an end key (an automatic index is built first; an IN list in the key seeks once per value).
#pragma once

#include "sql/core/translate/emitter/loop/loop_nest.hpp"
#include "sql/core/translate/emitter/table_cursors.hpp"

namespace quorl::core {

// Looks the row up by the rowid the comparison gives; no such row goes to l.next_row.
EngineStatus open_rowid_lookup(LoopNest& nest, const AccessOperation::RowidEq& r, TableCursors cursors,
                               const TableLoopLabels& l);

// Positions the cursor at the range's start and resolves l.start where each iteration tests the range's
// end; an empty range goes to l.exit. After: l.in_list is set when a key entry is an IN list.
EngineStatus open_seek(LoopNest& nest, const JoinedTable& t, const AccessOperation::Seek& s, TableCursors cursors,
                       TableLoopLabels& l);

}  // namespace quorl::core
