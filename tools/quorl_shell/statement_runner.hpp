// How the shell runs one statement of its script: to its end, each result row printed as one line (its
// columns joined by '|', each value in its SQL text form, NULL as the empty text), or the plan text of
// EXPLAIN QUERY PLAN. A program is built against the schema of its translation; when another connection
// changes the schema before the program begins, the engine refuses it with "database schema has changed"
// and leaves it to the caller to translate the statement again, which the shell does once.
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

// The same for `prepared`, what Connection::query gave for `sql` earlier: the statement is prepared from
// `sql` again (once) when it fails with SchemaChanged before it printed anything.
std::optional<std::string> run_prepared(Connection& connection, std::string_view sql,
                                        EngineResult<std::unique_ptr<Statement>> prepared, std::FILE* out);

}  // namespace quorl::shell
