// The head of a loop that reads every row: a b-tree table or index from its first (or last) entry, the
// rows a FROM-clause subquery's coroutine yields, or a virtual table's filter.
#pragma once

#include "sql/core/translate/emitter/loop/loop_nest.hpp"
#include "sql/core/translate/emitter/table_cursors.hpp"

namespace quorl::core {

// Starts the scan and resolves l.start at the first row; no row goes to l.exit.
EngineStatus open_scan(LoopNest& nest, const JoinedTable& t, const AccessOperation::Scan& s, TableCursors cursors,
                       const TableLoopLabels& l);

}  // namespace quorl::core
