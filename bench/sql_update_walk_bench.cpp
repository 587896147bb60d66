// An UPDATE of a range that nothing it evaluates reads or changes besides the row at hand, walked through
// an index whose entries lead to rows all over the table, through one whose rows lie in the table's order,
// and as a range of rowids; without a trigger, with one that writes another table, and with one whose
// body writes nothing. Each statement runs inside a transaction that is rolled back untimed, so every
// iteration changes the same rows of the same table.
//
// A database file in a new temporary directory, the connection's default page cache (2000 pages), three
// tables of 2^20 rows each, id = rowid, k = id * 7919 mod 2^20 (every value once, scattered over the
// table), c = id, r = 0, a pad text; indexes on k and on c:
//   t_none   no trigger
//   t_log    AFTER UPDATE: INSERT INTO log VALUES (NEW.id)
//   t_empty  AFTER UPDATE: UPDATE log SET x = NEW.r WHERE rowid = -1 (matches no row)
//   UpdateWalk/bound/road/trigger   UPDATE t_... SET r = r + 1 WHERE <column> < bound
// bound 1000 or 100000 rows; road 0 the scattered index (k), 1 the index in the table's order (c), 2 the
// rowid (id); trigger 0 none, 1 writing log, 2 writing nothing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/api/statement.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql_statement_run.hpp"

namespace quorl {
namespace {

using bench::execute;
using bench::insert_numbers;
using bench::must;
using bench::time_rolled_back;

constexpr std::int64_t kRows = 1 << 20;
constexpr const char* kTables[] = {"t_none", "t_log", "t_empty"};
constexpr const char* kColumns[] = {"k", "c", "id"};

// The directory of the database file, removed when the program ends.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    char pattern[] = "/tmp/quorl_update_walk.XXXXXX";
    if (!::mkdtemp(pattern)) bench::die("mkdtemp failed");
    path = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

Connection& database() {
  static TempDir dir;
  static const std::shared_ptr<Connection> c = [] {
    auto db = must(Database::open_file(std::make_shared<core::FileIo>(), (dir.path / "walk.db").string()), "open");
    auto conn = must(db->connect(), "connect");
    execute(*conn, "CREATE TABLE log(x)");
    for (const char* table : kTables) {
      const std::string t = table;
      execute(*conn, "CREATE TABLE " + t + "(id INTEGER PRIMARY KEY, k INTEGER, c INTEGER, r INTEGER, pad TEXT)");
      execute(*conn, "BEGIN");
      insert_numbers(*conn,
                     ("INSERT INTO " + t + " VALUES (?1, ?1 * 7919 % 1048576, ?1, 0, 'row ' || ?1)").c_str(), kRows);
      execute(*conn, "COMMIT");
      execute(*conn, "CREATE INDEX " + t + "_k ON " + t + "(k)");
      execute(*conn, "CREATE INDEX " + t + "_c ON " + t + "(c)");
    }
    execute(*conn, "CREATE TRIGGER t_log_u AFTER UPDATE ON t_log BEGIN INSERT INTO log VALUES (NEW.id); END");
    execute(*conn,
            "CREATE TRIGGER t_empty_u AFTER UPDATE ON t_empty BEGIN UPDATE log SET x = NEW.r WHERE rowid = -1; END");
    return conn;
  }();
  return *c;
}

void BM_UpdateWalk(benchmark::State& state) {
  const std::int64_t bound = state.range(0);
  const std::string column = kColumns[state.range(1)];
  const std::string table = kTables[state.range(2)];
  // k takes every value from 0 up: k < bound holds for bound rows, id < bound and c < bound for bound - 1.
  const std::int64_t expected = column == "k" ? bound : bound - 1;
  time_rolled_back(state, database(),
                   "UPDATE " + table + " SET r = r + 1 WHERE " + column + " < " + std::to_string(bound), expected);
}
BENCHMARK(BM_UpdateWalk)
    ->ArgsProduct({{1000, 100000}, {0, 1, 2}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace quorl
