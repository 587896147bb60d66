// Fuzz target: the bytes of a database file. The database is opened from them (in memory, as the
// embedded CRS database is), every table and index named by its schema is read, the integrity check
// runs, and a write changes each of the first tables (rows deleted, a row inserted, all in a transaction
// that commits), after which the integrity check runs again. Damage must give errors, never a crash,
// an out-of-bounds read or a statement without end.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_run.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/api/statement.hpp"
#include "sql/extensions/builtin_extensions.hpp"

namespace {

// The names of the tables the schema table lists, read through the engine itself.
std::vector<std::string> table_names(quorl::Connection& connection) {
  std::vector<std::string> out;
  auto s = connection.prepare("SELECT name FROM sqlite_schema WHERE type = 'table'");
  if (!s.ok()) return out;
  for (int steps = 0; steps < 10000 && out.size() < 50; ++steps) {
    auto r = (*s)->step();
    if (!r.ok() || *r == quorl::StepResult::Done) break;
    if (*r == quorl::StepResult::IO) {
      if (!(*s)->run_once().ok()) break;
      continue;
    }
    if (*r != quorl::StepResult::Row) break;
    const auto& v = (*s)->row_value(0);
    if (v.is_text()) out.emplace_back(v.text_bytes());
  }
  return out;
}

using quorl::fuzz::quote_identifier;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto db = quorl::Database::open_from_memory(std::span<const std::uint8_t>(data, size));
  if (!db.ok()) return 0;
  auto opened = (*db)->connect(quorl::core::builtin_extensions());
  if (!opened.ok()) return 0;
  quorl::Connection& connection = **opened;
  const std::vector<std::string> tables = table_names(connection);
  for (const std::string& t : tables) {
    quorl::fuzz::run_statement(connection, "SELECT * FROM " + quote_identifier(t));
    quorl::fuzz::run_statement(connection, "SELECT count(*) FROM " + quote_identifier(t) + " NOT INDEXED");
  }
  quorl::fuzz::run_statement(connection, "PRAGMA integrity_check");
  quorl::fuzz::run_statement(connection, "BEGIN");
  for (std::size_t i = 0; i < tables.size() && i < 3; ++i) {
    const std::string t = quote_identifier(tables[i]);
    quorl::fuzz::run_statement(connection,
                               "DELETE FROM " + t + " WHERE rowid IN (SELECT rowid FROM " + t + " LIMIT 3)");
    quorl::fuzz::run_statement(connection, "INSERT INTO " + t + " DEFAULT VALUES");
  }
  quorl::fuzz::run_statement(connection, "CREATE TABLE fuzz_new(a, b)");
  quorl::fuzz::run_statement(connection, "INSERT INTO fuzz_new SELECT 1, zeroblob(3000)");
  quorl::fuzz::run_statement(connection, "COMMIT");
  quorl::fuzz::run_statement(connection, "PRAGMA integrity_check");
  return 0;
}
