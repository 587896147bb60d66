// What both fuzz targets share: statements run to their end with bounds on what a statement may
// legitimately ask for (rows, time), so that only the engine's own faults are reported: a crash, a
// memory error the sanitizers see, an escaped exception, a statement that ignores its interrupt, or what
// a target itself checks of the answers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/api/connection.hpp"

namespace quorl::fuzz {

// What a statement answered. Each value is kept as its kind's digit (0 NULL, 1 integer, 2 real, 3 text,
// 4 blob) followed by its SQL text form, so that equal rows are equal strings.
struct Answer {
  std::vector<std::vector<std::string>> rows;  // only when asked for
  std::optional<EngineError> error;
  bool complete = false;  // ran to its end: no error, no interrupt, not cut at the row bound
};

// Runs the first statement of `sql` on the connection: rows are read (kept with `keep_rows`, at most a
// few thousand), errors are the SQL's business. A statement still running after a second is interrupted
// (an endless recursive CTE is what the SQL asked for, not a fault); one that does not stop then runs
// into the fuzzer's own time limit.
Answer run_statement(Connection& connection, std::string_view sql, bool keep_rows = false);

// Runs every statement of a script (split as the SQL shell splits it; shell commands are skipped);
// `check`, when given, sees each statement's text and answer.
void run_script(Connection& connection, std::string_view sql,
                const std::function<void(std::string_view, const Answer&)>& check = {});

// `name` as a double-quoted SQL identifier.
std::string quote_identifier(std::string_view name);

}  // namespace quorl::fuzz
