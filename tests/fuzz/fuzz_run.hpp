// What both fuzz targets share: statements run to their end with bounds on what a statement may
// legitimately ask for (rows, time), so that only the engine's own faults are reported: a crash, a
// memory error the sanitizers see, an escaped exception, or a statement that ignores its interrupt.
#pragma once

#include <string_view>

#include "sql/core/api/connection.hpp"

namespace quorl::fuzz {

// Runs the first statement of `sql` on the connection: rows are read and dropped (at most a few
// thousand), errors are the SQL's business and ignored. A statement still running after a second is
// interrupted (an endless recursive CTE is what the SQL asked for, not a fault); one that does not
// stop then runs into the fuzzer's own time limit.
void run_statement(Connection& connection, std::string_view sql);

// Runs every statement of a script (split as the SQL shell splits it).
void run_script(Connection& connection, std::string_view sql);

}  // namespace quorl::fuzz
