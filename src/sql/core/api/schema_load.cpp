#include "sql/core/api/schema_load.hpp"

#include "sql/core/api/connection.hpp"
#include "sql/core/api/statement.hpp"
#include "sql/core/schema/schema_loader.hpp"
#include "sql/core/schema/stat1_loader.hpp"

namespace quorl {

using meridra::common::Err;
using meridra::common::Unit;

EngineResult<std::vector<std::string>> load_schema_at_open(const std::shared_ptr<Database>& database) {
  // The reading connection registers no extension: the system's own (UUID, date-time) bring functions
  // alone, and a stored virtual table's module would have to come from one.
  MERIDRA_TRY(std::shared_ptr<Connection> connection, database->connect());
  MERIDRA_TRY(core::LockOutcome read, connection->pager()->begin_read_tx());
  if (read == core::LockOutcome::Busy) return Err{EngineError::busy()};
  MERIDRA_TRY(std::unique_ptr<Statement> statement, connection->query("SELECT * FROM sqlite_schema"));
  // The rows are loaded into a private copy and published whole: the statement's own instructions read
  // the schema while they run, so no lock may be held across the stepping.
  core::Schema loaded = *database->schema().read();
  core::SchemaLoadNotes notes;
  MERIDRA_CHECK(core::load_schema_rows(statement.get(), loaded, &connection->syms(), &notes));
  database->schema().replace(std::move(loaded));
  // A virtual table whose module this process lacks is left out; the rest of the schema is usable.
  std::vector<std::string> warnings;
  for (const EngineError& e : notes.module_errors) warnings.push_back(e.message());
  statement.reset();
  connection->pager()->wal().end_read_tx();
  // A connection starts from the database's schema: one made now finds the statistics table by name.
  MERIDRA_TRY(std::shared_ptr<Connection> reader, database->connect());
  MERIDRA_CHECK(load_statistics(*reader));
  return warnings;
}

EngineStatus load_statistics(Connection& connection) {
  if (!connection.database()->schema().read()->get_table("sqlite_stat1")) return Unit{};
  MERIDRA_TRY(std::unique_ptr<Statement> statement, connection.query("SELECT tbl, idx, stat FROM sqlite_stat1"));
  core::Schema loaded = *connection.database()->schema().read();
  loaded.statistics().clear();
  MERIDRA_CHECK(core::load_stat1_rows(statement.get(), loaded));
  connection.database()->schema().replace(std::move(loaded));
  return Unit{};
}

}  // namespace quorl
