// How the shell runs one statement of its script: to its end, each result row printed as one line (its
// columns joined by '|', each value in its SQL text form, NULL as the empty text), or the plan text of
// EXPLAIN QUERY PLAN. A program is built against the schema of its translation; when another connection
// changes the schema before the program begins, the engine refuses it with "database schema has changed"
// and leaves it to the caller to translate the statement again, which the shell does (up to
// kSchemaRetries times: another process may change the schema again before each new translation runs).
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sql/core/api/connection.hpp"
#include "sql/core/api/statement.hpp"

namespace quorl::shell {

// The text the shell shows of an engine error, after its own "Error: ": the engine's display text, less
// the "Error: " that some messages begin with themselves (CREATE INDEX's), which would repeat it.
std::string error_text(const EngineError& e);

// Runs the first statement of `sql` on the connection, printing on `out`; the error text on failure.
std::optional<std::string> run_statement(Connection& connection, std::string_view sql, std::FILE* out);

// How many times a statement is translated again after "database schema has changed".
inline constexpr int kSchemaRetries = 50;

// The same for `prepared`, what Connection::query gave for `sql` earlier: the statement is prepared from
// `sql` again when it fails with SchemaChanged before it printed anything, up to kSchemaRetries times.
std::optional<std::string> run_prepared(Connection& connection, std::string_view sql,
                                        EngineResult<std::unique_ptr<Statement>> prepared, std::FILE* out);

}  // namespace quorl::shell
