// Loads the rows of "SELECT tbl, idx, stat FROM sqlite_stat1" into a schema's statistics.
#pragma once

#include "sql/core/schema/row_source.hpp"
#include "sql/core/schema/schema.hpp"

namespace quorl::core {

// Rows whose tbl or stat is not text are skipped, a non-text idx counts as none; only a failure of
// stepping or of the I/O back end is an error. A null statement succeeds at once.
EngineStatus load_stat1_rows(RowSource* statement, Schema& schema);

}  // namespace quorl::core
