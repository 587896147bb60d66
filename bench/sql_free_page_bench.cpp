// Writes into a database file whose free list holds the pages they need, against the same writes into a
// file that grows by every page:
//   InsertRows/F        INSERT of 10,000 rows of 3 KB (a table leaf page each) in one statement on a
//                       database file whose free list holds (F = 1) the pages of 10,000 such rows deleted
//                       before, or nothing (F = 0: every page is a new one at the end of the file).
//   InsertLargeValue/F  INSERT of one zeroblob of 20 MB (some 4,900 overflow pages), likewise after a
//                       value of that size was deleted (F = 1) or into a new file (F = 0).
// Counter: the database's pages after the insert (the same for both F when the free pages are taken).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/api/statement.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql_statement_run.hpp"

namespace quorl {
namespace {

using bench::die;
using bench::execute;
using bench::must;
using bench::run_to_end;

// Once per iteration a new database file: `make` fills it and, with `freed`, `insert` runs once and the
// table is emptied again (not timed); then `insert` is timed.
void measure_insert(benchmark::State& state, const std::vector<std::string>& make, const std::string& insert) {
  const bool freed = state.range(0) != 0;
  char pattern[] = "/tmp/sql_free_page_bench.XXXXXX";
  if (!mkdtemp(pattern)) die("mkdtemp failed");
  const std::filesystem::path dir = pattern;
  auto io = std::make_shared<core::FileIo>();
  double pages = 0;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = (dir / ("bench" + std::to_string(round++) + ".db")).string();
    auto db = must(Database::open_file(io, path), "open");
    auto c = must(db->connect(), "connect");
    for (const std::string& sql : make) execute(*c, sql);
    if (freed) {
      execute(*c, insert);
      execute(*c, "DELETE FROM t");
    }
    execute(*c, "PRAGMA wal_checkpoint");
    state.ResumeTiming();
    execute(*c, insert);
    state.PauseTiming();
    auto count = must(c->prepare("PRAGMA page_count"), "page_count");
    pages = static_cast<double>(must(run_to_end(*count), "page_count"));
    count.reset();
    c.reset();
    db.reset();
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
  state.counters["db_pages"] = pages;
}

void BM_InsertRows(benchmark::State& state) {
  measure_insert(state,
                 {"CREATE TABLE t(k INTEGER PRIMARY KEY, v BLOB)", "CREATE TABLE d(x INTEGER PRIMARY KEY)",
                  "INSERT INTO d VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)"},
                 "INSERT INTO t SELECT a.x * 1000 + b.x * 100 + e.x * 10 + f.x, zeroblob(3072) "
                 "FROM d a, d b, d e, d f");
  state.SetItemsProcessed(state.iterations() * 10000);
}

void BM_InsertLargeValue(benchmark::State& state) {
  measure_insert(state, {"CREATE TABLE t(k INTEGER PRIMARY KEY, v BLOB)"},
                 "INSERT INTO t VALUES (1, zeroblob(20000000))");
  state.SetBytesProcessed(state.iterations() * 20000000);
}

BENCHMARK(BM_InsertRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InsertLargeValue)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace quorl
