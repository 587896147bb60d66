/*
 * Rebuilds the schema of database 0 through queries on the connection itself, and compares header
 * cookies around a rollback to tell whether a schema change was undone. A caller reads the cookies
 * before the rollback and passes them in after it. One helper then reloads the schema, while the
 * other only raises conn.schema_undos.
 */
#include "sql/core/vdbe/schema_reload.hpp"

#include <mutex>

#include "sql/core/schema/schema_loader.hpp"
#include "sql/core/schema/stat1_loader.hpp"
#include "sql/core/storage/pager/pager.hpp"
#include "sql/core/vdbe/connection_state.hpp"

namespace quorl::core::vdbe {

EngineStatus reload_main_schema(ConnectionState& conn) {
  MERIDRA_TRY(auto rows, conn.prepare_rows("SELECT * FROM sqlite_schema"));
  Schema fresh;
  MERIDRA_CHECK(load_schema_rows(rows.get(), fresh, conn.virtual_table_registry()));
  // Asked here because the update below moves the contents out of `fresh`.
  const bool has_stat1 = fresh.get_table("sqlite_stat1") != nullptr;
  MERIDRA_CHECK(conn.update_schema(0, [&](Schema& schema) { schema = std::move(fresh); }));
  if (has_stat1) {
    MERIDRA_TRY(auto stat_rows, conn.prepare_rows("SELECT tbl, idx, stat FROM sqlite_stat1"));
    // The callback returns nothing, so the load's error leaves it through `loaded` and is checked
    // after the update.
    EngineStatus loaded = meridra::common::Unit{};
    MERIDRA_CHECK(conn.update_schema(0, [&](Schema& schema) {
      schema.statistics().clear();
      loaded = load_stat1_rows(stat_rows.get(), schema);
    }));
    MERIDRA_CHECK(loaded);
  }
  return meridra::common::Unit{};
}

std::uint32_t header_schema_cookie(Pager& pager) {
  std::lock_guard<std::mutex> lock(pager.header().lock);
  return pager.header().schema_cookie;
}

void reload_schema_after_rollback(ConnectionState& conn, Pager& pager, std::uint32_t cookie_before,
                                  bool always) noexcept {
  try {
    if (always || header_schema_cookie(pager) != cookie_before) (void)reload_main_schema(conn);
  } catch (...) {
    // The rollback itself stands; the schema is reloaded at the latest when a schema change runs again.
  }
}

std::vector<std::uint32_t> schema_cookies(ConnectionState& conn, Pager& main) {
  std::vector<std::uint32_t> cookies{header_schema_cookie(main)};
  for (std::size_t db = 1; db < conn.database_count(); ++db) {
    // A database without a transaction or a pager keeps 0, so each position still matches its
    // database index.
    std::uint32_t cookie = 0;
    if (conn.database_transaction_state(db)) {
      if (auto pager = conn.database_pager(db); pager.ok() && *pager) cookie = header_schema_cookie(**pager);
    }
    cookies.push_back(cookie);
  }
  return cookies;
}

bool note_schema_undone(ConnectionState& conn, Pager& main, const std::vector<std::uint32_t>& before) {
  // With {8, 3} before and {7, 3} after, the lists differ and the undo is counted.
  if (schema_cookies(conn, main) == before) return false;
  ++conn.schema_undos;
  return true;
}

}  // namespace quorl::core::vdbe
