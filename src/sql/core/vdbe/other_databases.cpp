#include "sql/core/vdbe/other_databases.hpp"

#include <vector>

#include "common/invariant.hpp"
#include "sql/core/storage/pager/pager.hpp"
#include "sql/core/vdbe/connection_state.hpp"
#include "sql/core/vdbe/program.hpp"
#include "sql/core/vdbe/program_state.hpp"
#include "sql/core/vdbe/schema_reload.hpp"

namespace quorl::core::vdbe {

namespace {

// The databases other than main that hold a transaction of the given kind (any, when `writing` is false).
std::vector<std::size_t> databases_in_transaction(const ConnectionState& conn, bool writing) {
  std::vector<std::size_t> out;
  for (std::size_t db = 1; db < conn.database_count(); ++db) {
    auto tx = conn.database_transaction_state(db);
    if (!tx || *tx == TransactionState::None) continue;
    if (writing && *tx != TransactionState::Write) continue;
    out.push_back(db);
  }
  return out;
}

// After a rollback: the schema of each database that was writing is read again, so that a schema change it
// made in memory goes with its rows. A failed reload leaves the schema as it was; the rollback stands.
void reload_schemas(ConnectionState& conn, const std::vector<std::size_t>& dbs) noexcept {
  for (std::size_t db : dbs) {
    try {
      (void)conn.reload_database_schema(db, std::nullopt);
    } catch (...) {
    }
  }
}

}  // namespace

EngineResult<std::shared_ptr<Pager>> open_other_database(const Program& p, ProgramState& s, std::size_t db,
                                                        bool write) {
  ConnectionState* conn = s.connection_for(p);
  MERIDRA_INVARIANT(conn != nullptr, "a program that opens another database runs on a connection");
  const std::uint64_t bit = db < 64 ? std::uint64_t{1} << db : 0;
  const bool first_use = (s.databases_checked & bit) == 0;
  const OtherDatabaseBasis* basis = db < p.other_databases.size() ? &p.other_databases[db] : nullptr;
  // Another database in the slot (or none) since the translation: its tables, if any, are not the ones
  // the program knows. Once used in the run, the database stays attached until the run ends.
  if (first_use && basis && basis->identity != 0 && conn->database_identity(db) != basis->identity) {
    return meridra::common::Err{EngineError(EngineError::Kind::SchemaChanged)};
  }
  MERIDRA_TRY(LockOutcome lock, conn->begin_database_transaction(db, write));
  if (lock == LockOutcome::Busy) return std::shared_ptr<Pager>();
  MERIDRA_TRY(std::shared_ptr<Pager> pager, conn->database_pager(db));
  if (first_use) {
    s.databases_checked |= bit;
    // Checked once: the run's own schema changes move the version on after it.
    if (basis && basis->schema_version && *basis->schema_version != header_schema_cookie(*pager)) {
      return meridra::common::Err{EngineError(EngineError::Kind::SchemaChanged)};
    }
  }
  return pager;
}

EngineStatus savepoint_other_databases(ConnectionState& conn, SavepointAction op, const std::string& name) {
  const std::vector<std::size_t> dbs = databases_in_transaction(conn, true);
  for (std::size_t db : dbs) {
    MERIDRA_TRY(std::shared_ptr<Pager> pager, conn.database_pager(db));
    switch (op) {
      case SavepointAction::Begin: MERIDRA_CHECK(pager->begin_savepoint(name, false)); break;
      case SavepointAction::Release:
        // Every savepoint of the other databases mirrors one of main's, which main has just found.
        (void)pager->release_savepoint(name);
        break;
      case SavepointAction::RollbackTo: {
        // An unknown name is the pager's ParseError "no such savepoint"; the database then began to
        // write after the savepoint was opened and mirrored it then, unless it was released since.
        auto rolled = pager->rollback_to_savepoint(name);
        if (!rolled.ok() && rolled.error().kind() != EngineError::Kind::ParseError) return rolled;
        break;
      }
    }
  }
  if (op == SavepointAction::RollbackTo) reload_schemas(conn, dbs);
  return meridra::common::Unit{};
}

void roll_back_other_databases(ConnectionState& conn, bool keep_reading) noexcept {
  const std::vector<std::size_t> written = databases_in_transaction(conn, true);
  for (std::size_t db : databases_in_transaction(conn, false)) conn.rollback_database_transaction(db, keep_reading);
  reload_schemas(conn, written);
}

}  // namespace quorl::core::vdbe
