// What a commit and a checkpoint of a database file on disk cost beside the work of the statements: the
// checksums of the pages a log generation found (the index keeps one of each page a generation's commits
// change, as the file held it), and the syncs that keep the file's stamps true.
//   BulkInsert/1/100    INSERT of 40,000 rows of about 100 bytes into a new file, 1,000 at a time, in one
//                       transaction (every page a new one, past the file's end)
//   BulkInsert/40/100   the same in 40 transactions
//   BulkInsert/1/1000   8,000 rows of about 1,000 bytes, in one transaction
//   DeleteHalf/W        DELETE of every other row of 40,000 (set up, copied into the file and the log
//                       started again, untimed), by the connection that made them (W = 1: its cache
//                       holds the pages) or by a new one (W = 0)
//   AttachNewFile       ATTACH of a new file, a table made in it and 1,000 rows written, DETACH (the
//                       last close copies the log into the file and removes it)
// Counter: the database's pages (the same for both builds).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql_statement_run.hpp"

namespace quorl {
namespace {

using bench::die;
using bench::execute;
using bench::must;
using bench::run_to_end;

constexpr int kRows = 40000;

// A scratch folder for the run, removed at its end.
struct Folder {
  std::filesystem::path path;
  Folder() {
    char pattern[] = "/tmp/sql_commit_costs_bench.XXXXXX";
    if (!::mkdtemp(pattern)) die("mkdtemp failed");
    path = pattern;
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string file(int round) const { return (path / ("bench" + std::to_string(round) + ".db")).string(); }
};

std::shared_ptr<Connection> open_connection(const std::string& path) {
  return must(must(Database::open_file(std::make_shared<core::FileIo>(), path), "open")->connect(), "connect");
}

std::int64_t value_of(Connection& c, const std::string& sql) {
  auto s = must(c.prepare(sql), sql.c_str());
  return must(run_to_end(*s), sql.c_str());
}

// The table t of the benchmark, and d, the digits its rows are made from.
void make_tables(Connection& c) {
  execute(c, "CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT)");
  execute(c, "CREATE TABLE d(x INTEGER PRIMARY KEY)");
  execute(c, "INSERT INTO d VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)");
}

// 1,000 rows of t (schema `in`) of about `bytes` bytes each, from k = first.
std::string insert_rows(int first, const std::string& in = "main", int bytes = 100) {
  return "INSERT INTO " + in + ".t SELECT k, hex(zeroblob(" + std::to_string(bytes / 2 - 5) + ")) || k FROM (SELECT " +
         std::to_string(first) + " + a.x * 100 + b.x * 10 + c.x AS k FROM d a, d b, d c)";
}

// Once per iteration a new file with the tables: `set_up` fills it (untimed) and gives the connection that
// runs `timed`, which is timed. The file's pages are counted.
void measure(benchmark::State& state,
             const std::function<std::shared_ptr<Connection>(const std::shared_ptr<Connection>&)>& set_up,
             const std::function<void(Connection&)>& timed) {
  Folder folder;
  int round = 0;
  double pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = folder.file(round++);
    {
      auto made = open_connection(path);
      make_tables(*made);
      auto c = set_up(made);
      state.ResumeTiming();
      timed(*c);
      state.PauseTiming();
      pages = static_cast<double>(value_of(*c, "PRAGMA page_count"));
    }
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
  state.counters["db_pages"] = pages;
}

void BM_BulkInsert(benchmark::State& state) {
  const bool one = state.range(0) == 1;
  const int bytes = static_cast<int>(state.range(1));
  const int rows = bytes > 100 ? kRows / 5 : kRows;
  measure(
      state, [](const std::shared_ptr<Connection>& made) { return made; },
      [&](Connection& c) {
        if (one) execute(c, "BEGIN");
        for (int i = 0; i < rows / 1000; ++i) execute(c, insert_rows(i * 1000 + 1, "main", bytes));
        if (one) execute(c, "COMMIT");
      });
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_DeleteHalf(benchmark::State& state) {
  const bool warm = state.range(0) != 0;
  measure(
      state,
      [warm](const std::shared_ptr<Connection>& made) {
        execute(*made, "BEGIN");
        for (int i = 0; i < kRows / 1000; ++i) execute(*made, insert_rows(i * 1000 + 1));
        execute(*made, "COMMIT");
        // Every page in the file: the log starts again at the next commit, the DELETE, which is the first of
        // its generation to change each page.
        execute(*made, "PRAGMA wal_checkpoint");
        return warm ? made : open_connection(made->database()->file_path());
      },
      [](Connection& c) { execute(c, "DELETE FROM t WHERE k % 2 = 0"); });
  state.SetItemsProcessed(state.iterations() * kRows / 2);
}

void BM_AttachNewFile(benchmark::State& state) {
  Folder folder;
  auto c = open_connection((folder.path / "main.db").string());
  make_tables(*c);
  int round = 0;
  for (auto _ : state) {
    const std::string path = folder.file(round++);
    execute(*c, "ATTACH '" + path + "' AS n");
    execute(*c, "CREATE TABLE n.t(k INTEGER PRIMARY KEY, v TEXT)");
    execute(*c, insert_rows(1, "n"));
    execute(*c, "DETACH n");
    state.PauseTiming();
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_BulkInsert)->Args({1, 100})->Args({40, 100})->Args({1, 1000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteHalf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AttachNewFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorl
