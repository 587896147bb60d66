#include "sql/core/api/connection.hpp"
#include "sql/core/api/schema_at_open.hpp"
#include "sql/core/api/snapshot_reads.hpp"
#include "sql/core/api/statement.hpp"
#include "sql/core/schema/schema_loader.hpp"
#include "sql/core/schema/stat1_loader.hpp"
#include "sql/core/vdbe/schema_reload.hpp"

namespace quorl {

using meridra::common::Err;
using meridra::common::Unit;

namespace {

// Reads "SELECT tbl, idx, stat FROM sqlite_stat1" into `schema`'s statistics when it holds that table.
// requires: `connection` translates against `schema`.
EngineStatus load_statistics(Connection& connection, core::Schema& schema) {
  if (!schema.get_table("sqlite_stat1")) return Unit{};
  MERIDRA_TRY(std::unique_ptr<Statement> statement, connection.query("SELECT tbl, idx, stat FROM sqlite_stat1"));
  schema.statistics().clear();
  return core::load_stat1_rows(statement.get(), schema);
}

// The load's reads. requires: the connection holds its snapshot as an open read transaction.
EngineResult<SchemaAtOpen> load_in_snapshot(Connection& connection, Database& database) {
  SchemaAtOpen found;
  found.schema_cookie = core::vdbe::header_schema_cookie(*connection.pager());
  MERIDRA_TRY(std::unique_ptr<Statement> statement, connection.query("SELECT * FROM sqlite_schema"));
  // The rows are loaded into a private copy and published whole: the statement's own instructions read
  // the schema while they run, so no lock may be held across the stepping.
  core::Schema loaded = *database.schema().read();
  core::SchemaLoadNotes notes;
  MERIDRA_CHECK(core::load_schema_rows(statement.get(), loaded, &connection.syms(), &notes));
  statement.reset();
  // A virtual table whose module this process lacks is left out; the rest of the schema is usable.
  for (const EngineError& e : notes.module_errors) found.warnings.push_back(e.message());
  // The statistics table is found by name in the connection's schema, which is given the one just read.
  MERIDRA_CHECK(connection.update_schema(0, [&](core::Schema& schema) { schema = loaded; }));
  MERIDRA_CHECK(load_statistics(connection, loaded));
  database.schema().replace(std::move(loaded));
  return found;
}

}  // namespace

EngineResult<SchemaAtOpen> load_schema_at_open(const std::shared_ptr<Database>& database) {
  // The reading connection registers no extension: the system's own (UUID, date-time) bring functions
  // alone, and a stored virtual table's module would have to come from one.
  MERIDRA_TRY(std::shared_ptr<Connection> connection, database->connect());
  // One snapshot for every read: a schema change that another process commits meanwhile cannot fail the
  // load's statements with "database schema has changed", and the schema and its version come from the
  // same commit.
  EngineResult<SchemaAtOpen> found = SchemaAtOpen{};
  MERIDRA_TRY(core::LockOutcome read, read_in_one_snapshot(*connection, [&]() -> EngineStatus {
                found = load_in_snapshot(*connection, *database);
                if (!found.ok()) return Err{found.error()};
                return Unit{};
              }));
  if (read == core::LockOutcome::Busy) return Err{EngineError::busy()};
  return found;
}

}  // namespace quorl
