// The pager under SQL text, where its page cache and log decide the cost:
//   IndexLookupAfterWrite/C   SELECT k FROM u WHERE k = ? on the connection that loaded u (a million
//                             rows, an index on k) and then added a thousand rows, with a page cache of
//                             C pages: the log then holds page 1, and every read transaction must decide
//                             whether the connection's cached pages are still current.
//   InsertSelect/C            INSERT INTO dst SELECT * FROM src of a million rows in one statement on a
//                             database file, with a page cache of C pages (2000 is the default): the
//                             statement dirties far more pages than the cache holds. Counters: the
//                             process's peak resident memory during the statement (MiB) and the log's
//                             size after it.
//   LogOfLargeTransaction/N/C INSERT INTO dst SELECT of N rows into a table indexed on a random key, in one
//                             transaction on a database file with a page cache of C pages: the index's
//                             pages are changed in random order, with C = 100 far more of them than the
//                             cache holds, so the same pages are evicted and changed again. Counters:
//                             the frames the log holds after the statement, the pages of the database,
//                             frames per page (at most 1 when each changed page is written once) and
//                             the log's size.
//   LogOfManyStatements/S/C   S statements in one transaction, each an UPDATE of every row of a table of
//                             1000 rows (about 110 pages) on a database file, with a page cache of C
//                             pages: every statement changes the pages the ones before it wrote to the
//                             log. Counters as for LogOfLargeTransaction.
//   LargeValue/M/F            INSERT of one zeroblob of M MB into a table (indexed on its other
//                             column), in memory (F = 0) or in a database file (F = 1), with the
//                             default page cache: the value's overflow pages far outnumber its slots.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/api/statement.hpp"
#include "sql_statement_run.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

constexpr std::int64_t kRows = 1'000'000;

using bench::die;
using bench::must;
using bench::run_to_end;

EngineResult<std::int64_t> run(Connection& c, const std::string& sql) {
  MERIDRA_TRY(auto s, c.prepare(sql));
  return run_to_end(*s);
}

void execute(Connection& c, const std::string& sql) { (void)must(run(c, sql), sql.c_str()); }

// Fills `table` (its first column 1..rows, a short text beside it) in one transaction; the cache is
// large enough for the load whatever the pager does with a full cache.
void load(Connection& c, const char* table, std::int64_t rows = kRows) {
  execute(c, "PRAGMA cache_size = 100000");
  execute(c, "BEGIN");
  auto insert = must(c.prepare(std::string("INSERT INTO ") + table + " VALUES (?1, 'row')"), "prepare");
  for (std::int64_t i = 1; i <= rows; ++i) {
    insert->reset();
    insert->bind_at(1, core::Value::integer(i));
    (void)must(run_to_end(*insert), "insert");
  }
  insert.reset();
  execute(c, "COMMIT");
}

void BM_IndexLookupAfterWrite(benchmark::State& state) {
  auto db = must(Database::open_memory(), "open");
  auto c = must(db->connect(), "connect");
  execute(*c, "CREATE TABLE u(k INTEGER, v TEXT)");
  execute(*c, "CREATE INDEX u_k ON u(k)");
  load(*c, "u");
  execute(*c, "PRAGMA cache_size = " + std::to_string(state.range(0)));
  // The write grows the database, so its commit puts page 1 (the header) into the log.
  execute(*c, "INSERT INTO u SELECT k + 1000000, v FROM u WHERE k <= 1000");
  auto s = must(c->prepare("SELECT k FROM u WHERE k = ?"), "prepare");
  bench::run_keyed(state, *s, kRows, true);
}

// The process's peak resident set since the last reset_peak_rss, in KiB (Linux; 0 elsewhere).
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }
double peak_rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      double kib = 0;
      status >> kib;
      return kib;
    }
    status.ignore(4096, '\n');
  }
  return 0;
}

void BM_InsertSelect(benchmark::State& state) {
  char pattern[] = "/tmp/sql_pager_bench.XXXXXX";
  if (!mkdtemp(pattern)) die("mkdtemp failed");
  const std::filesystem::path dir = pattern;
  const std::string path = (dir / "bench.db").string();
  auto io = std::make_shared<core::FileIo>();
  {
    auto db = must(Database::open_file(io, path), "open");
    auto c = must(db->connect(), "connect");
    execute(*c, "CREATE TABLE src(a INTEGER, b TEXT)");
    load(*c, "src");
  }
  double peak_mib = 0;
  std::int64_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto db = must(Database::open_file(io, path), "open");
    auto c = must(db->connect(), "connect");
    execute(*c, "DROP TABLE IF EXISTS dst");
    execute(*c, "CREATE TABLE dst(a INTEGER, b TEXT)");
    execute(*c, "PRAGMA cache_size = " + std::to_string(state.range(0)));
    reset_peak_rss();
    state.ResumeTiming();
    auto r = run(*c, "INSERT INTO dst SELECT * FROM src");
    state.PauseTiming();
    peak_mib = peak_rss_kib() / 1024.0;
    if (!r.ok()) {
      state.SkipWithError(r.error().to_string().c_str());
      break;
    }
    rows = must(run(*c, "SELECT count(*) FROM dst"), "count");
    state.counters["log_MiB"] =
        static_cast<double>(std::filesystem::file_size(path + "-wal")) / (1024.0 * 1024.0);
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
  if (rows != kRows && !state.error_occurred()) state.SkipWithError(("copied " + std::to_string(rows)).c_str());
  state.counters["peak_rss_MiB"] = peak_mib;
  state.SetItemsProcessed(state.iterations() * kRows);
}

// Once per iteration: a new database file that `setup` fills (not timed), then `transaction` on it; the
// counters report the log it left: its frames, the database's pages, frames per page (at most 1 when each
// changed page is written once) and the log's size.
template <typename Setup, typename Transaction>
void measure_log(benchmark::State& state, const Setup& setup, const Transaction& transaction) {
  char pattern[] = "/tmp/sql_pager_bench.XXXXXX";
  if (!mkdtemp(pattern)) die("mkdtemp failed");
  const std::filesystem::path dir = pattern;
  auto io = std::make_shared<core::FileIo>();
  double frames = 0, pages = 0, log_mib = 0;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = (dir / ("bench" + std::to_string(round++) + ".db")).string();
    auto db = must(Database::open_file(io, path), "open");
    auto c = must(db->connect(), "connect");
    setup(*c);
    state.ResumeTiming();
    transaction(*c);
    state.PauseTiming();
    frames = static_cast<double>(c->pager()->wal().max_frame_in_wal());
    pages = static_cast<double>(must(run(*c, "PRAGMA page_count"), "page_count"));
    log_mib = static_cast<double>(std::filesystem::file_size(path + "-wal")) / (1024.0 * 1024.0);
    c.reset();
    db.reset();
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
  state.counters["frames"] = frames;
  state.counters["db_pages"] = pages;
  state.counters["frames_per_page"] = pages > 0 ? frames / pages : 0;
  state.counters["log_MiB"] = log_mib;
}

void BM_LogOfLargeTransaction(benchmark::State& state) {
  const std::int64_t rows = state.range(0);
  auto setup = [&](Connection& c) {
    execute(c, "CREATE TABLE src(a INTEGER, b TEXT)");
    load(c, "src", rows);
    execute(c, "PRAGMA wal_checkpoint");
    execute(c, "CREATE TABLE dst(a INTEGER, k INTEGER, b TEXT)");
    execute(c, "CREATE INDEX dst_k ON dst(k)");
    // The log starts again with this transaction (the next writer restarts a log copied whole).
    execute(c, "PRAGMA wal_checkpoint");
    execute(c, "PRAGMA cache_size = " + std::to_string(state.range(1)));
  };
  measure_log(state, setup, [](Connection& c) { execute(c, "INSERT INTO dst SELECT a, random(), b FROM src"); });
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_LogOfManyStatements(benchmark::State& state) {
  const std::int64_t statements = state.range(0);
  auto setup = [&](Connection& c) {
    execute(c, "CREATE TABLE t(k INTEGER PRIMARY KEY, v INTEGER, pad TEXT)");
    execute(c, "CREATE TABLE d(x INTEGER PRIMARY KEY)");
    execute(c, "INSERT INTO d VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)");
    execute(c, "INSERT INTO t SELECT a.x * 100 + b.x * 10 + e.x, 0, hex(zeroblob(180)) FROM d a, d b, d e");
    execute(c, "PRAGMA wal_checkpoint");
    execute(c, "PRAGMA cache_size = " + std::to_string(state.range(1)));
  };
  measure_log(state, setup, [&](Connection& c) {
    execute(c, "BEGIN");
    for (std::int64_t i = 0; i < statements; ++i) execute(c, "UPDATE t SET v = v + 1");
    execute(c, "COMMIT");
    if (must(run(c, "SELECT min(v) = max(v) AND min(v) = " + std::to_string(statements) + " FROM t"), "check") != 1) {
      die("the updates were lost");
    }
  });
  state.SetItemsProcessed(state.iterations() * statements);
}

void BM_LargeValue(benchmark::State& state) {
  const std::int64_t bytes = state.range(0) * 1'000'000;
  const bool in_file = state.range(1) != 0;
  char pattern[] = "/tmp/sql_pager_bench.XXXXXX";
  if (!mkdtemp(pattern)) die("mkdtemp failed");
  const std::filesystem::path dir = pattern;
  auto io = std::make_shared<core::FileIo>();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = (dir / ("bench" + std::to_string(round++) + ".db")).string();
    auto db = in_file ? must(Database::open_file(io, path), "open") : must(Database::open_memory(), "open");
    auto c = must(db->connect(), "connect");
    execute(*c, "CREATE TABLE blobs(a, b)");
    execute(*c, "CREATE INDEX blobs_a ON blobs(a)");
    state.ResumeTiming();
    execute(*c, "INSERT INTO blobs VALUES (1, zeroblob(" + std::to_string(bytes) + "))");
  }
  std::filesystem::remove_all(dir);
  state.SetBytesProcessed(state.iterations() * bytes);
}

BENCHMARK(BM_IndexLookupAfterWrite)->Arg(2000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertSelect)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LogOfLargeTransaction)
    ->ArgsProduct({{50000, 200000}, {100, 2000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_LogOfManyStatements)
    ->ArgsProduct({{40}, {5, 2000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_LargeValue)->ArgsProduct({{5, 10, 20, 40}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace quorl
