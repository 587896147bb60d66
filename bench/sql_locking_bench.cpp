// What the locks that make a database safe for several threads and processes cost the plainest use: one
// connection on one thread, nobody else on the database.
//   PointQuery/0|1       SELECT v FROM t WHERE k = ? (a primary-key lookup in a table of 10000 rows, the
//                        statement prepared once) on a database in memory (0) or in a file (1): each run is
//                        a read transaction of its own, so the log's reader slot, the file's read lock and
//                        the check for another process's commit are taken and given back every time.
//   OneRowCommit/0|1     UPDATE t SET v = v + 1 WHERE k = ?, one row per transaction, in memory (0) or in
//                        a file (1) with synchronous = OFF, so that the figure is the engine's and not the
//                        disk's flush: read and write locks, one frame appended, the commit published.
#include <benchmark/benchmark.h>

#include <unistd.h>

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

constexpr std::int64_t kRows = 10'000;

using bench::die;
using bench::execute;
using bench::must;
using bench::run_to_end;

// A database in memory or in a fresh temporary directory with t(k INTEGER PRIMARY KEY, v) of kRows rows.
struct Fixture {
  std::filesystem::path dir;
  std::shared_ptr<Database> db;
  std::shared_ptr<Connection> c;

  explicit Fixture(bool file) {
    if (file) {
      char pattern[] = "/tmp/sql_locking_bench.XXXXXX";
      if (!mkdtemp(pattern)) die("mkdtemp failed");
      dir = pattern;
      db = must(Database::open_file(std::make_shared<core::FileIo>(), (dir / "bench.db").string()), "open");
    } else {
      db = must(Database::open_memory(), "open");
    }
    c = must(db->connect(), "connect");
    execute(*c, "PRAGMA synchronous = OFF");
    execute(*c, "CREATE TABLE t(k INTEGER PRIMARY KEY, v INTEGER)");
    execute(*c, "BEGIN");
    auto insert = must(c->prepare("INSERT INTO t VALUES (?1, ?1)"), "prepare");
    for (std::int64_t i = 1; i <= kRows; ++i) {
      insert->reset();
      insert->bind_at(1, core::Value::integer(i));
      (void)must(run_to_end(*insert), "insert");
    }
    insert.reset();
    execute(*c, "COMMIT");
  }
  ~Fixture() {
    c.reset();
    db.reset();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};

void BM_PointQuery(benchmark::State& state) {
  Fixture f(state.range(0) != 0);
  auto s = must(f.c->prepare("SELECT v FROM t WHERE k = ?"), "prepare");
  bench::run_keyed(state, *s, kRows, true);
}

void BM_OneRowCommit(benchmark::State& state) {
  Fixture f(state.range(0) != 0);
  auto s = must(f.c->prepare("UPDATE t SET v = v + 1 WHERE k = ?"), "prepare");
  bench::run_keyed(state, *s, kRows, false);
}

BENCHMARK(BM_PointQuery)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_OneRowCommit)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace quorl
