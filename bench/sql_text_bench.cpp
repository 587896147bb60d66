// The engine driven through SQL text, as a caller sees it: a new in-memory database, a table t of a
// million rows (a = rowid = 1..1000000, b a short text; the rows of vdbe_bench.cpp) and a table u of as
// many rows with an index on its column k, both filled through prepared INSERTs; then statements prepared
// once and run again after a reset:
//   CallOverhead   SELECT ?1                              (reset, bind, step: the cost of a call itself)
//   Sum            SELECT sum(a) FROM t                   (time per run; items = rows read)
//   SumFiltered    SELECT sum(a) FROM t WHERE a % 7 = 0
//   RowidLookup    SELECT * FROM t WHERE rowid = ?        (one call = reset, bind, step to the end)
//   IndexLookup    SELECT * FROM u WHERE k = ?            (through the index on k)
// The two scans compare with the builder-made programs of vdbe_bench.cpp over the same rows and the same
// page cache: preparation is outside the loop, so the difference is the program translation makes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/api/statement.hpp"
#include "sql_statement_run.hpp"

namespace quorl {
namespace {

constexpr std::int64_t kRows = 1'000'000;

using bench::execute;
using bench::must;
using bench::run_to_end;

struct Fixture {
  std::shared_ptr<Database> db;
  std::shared_ptr<Connection> connection;

  static Fixture& get() {
    static Fixture f = [] {
      Fixture f;
      f.db = must(Database::open_memory(), "open");
      f.connection = must(f.db->connect(), "connect");
      Connection& c = *f.connection;
      // The page cache of vdbe_bench.cpp's pager (100000 pages): the whole table stays cached, as there.
      execute(c, "PRAGMA cache_size = 100000");
      execute(c, "CREATE TABLE t(a INTEGER, b TEXT)");
      execute(c, "CREATE TABLE u(k INTEGER, v TEXT)");
      execute(c, "CREATE INDEX u_k ON u(k)");
      execute(c, "BEGIN");
      // Rows go in with rowids 1, 2, ... in order, so a equals the rowid.
      auto insert_t = must(c.prepare("INSERT INTO t(a, b) VALUES (?1, 'row')"), "insert");
      auto insert_u = must(c.prepare("INSERT INTO u(k, v) VALUES (?1, 'row')"), "insert");
      for (std::int64_t i = 1; i <= kRows; ++i) {
        for (Statement* s : {insert_t.get(), insert_u.get()}) {
          s->reset();
          s->bind_at(1, core::Value::integer(i));
          (void)must(run_to_end(*s), "insert");
        }
      }
      insert_t.reset();
      insert_u.reset();
      execute(c, "COMMIT");
      // Closing the loading connection checkpoints the log into the database and empties it: the
      // lookups then read the database file, as a new reader of a loaded database would.
      f.connection.reset();
      f.connection = must(f.db->connect(), "connect");
      execute(*f.connection, "PRAGMA cache_size = 100000");
      return f;
    }();
    return f;
  }
};

void scan(benchmark::State& state, const char* sql, std::int64_t expected) {
  Fixture& f = Fixture::get();
  auto s = must(f.connection->prepare(sql), sql);
  std::int64_t sum = 0;
  for (auto _ : state) {
    s->reset();
    auto r = run_to_end(*s);
    if (!r.ok()) {
      state.SkipWithError(r.error().to_string().c_str());
      return;
    }
    sum = *r;
  }
  if (sum != expected) state.SkipWithError(("wrong sum " + std::to_string(sum)).c_str());
  state.SetItemsProcessed(state.iterations() * kRows);
}

void lookup(benchmark::State& state, const char* sql) {
  Fixture& f = Fixture::get();
  auto s = must(f.connection->prepare(sql), sql);
  std::int64_t key = 1;
  std::int64_t found = 0;
  for (auto _ : state) {
    s->reset();
    s->bind_at(1, core::Value::integer(key));
    auto r = run_to_end(*s);
    if (!r.ok()) {
      state.SkipWithError(r.error().to_string().c_str());
      return;
    }
    if (*r != key) {
      state.SkipWithError(("key " + std::to_string(key) + " not found").c_str());
      return;
    }
    found += *r;
    // A stride coprime with the row count visits keys all over the tree, not one hot path.
    key = (key + 7919) % kRows + 1;
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations());
}

constexpr std::int64_t kSum = kRows * (kRows + 1) / 2;
constexpr std::int64_t kSevens = kRows / 7;
constexpr std::int64_t kSumFiltered = 7 * kSevens * (kSevens + 1) / 2;

void BM_SqlCallOverhead(benchmark::State& state) { lookup(state, "SELECT ?1"); }
void BM_SqlSum(benchmark::State& state) { scan(state, "SELECT sum(a) FROM t", kSum); }
void BM_SqlSumFiltered(benchmark::State& state) {
  scan(state, "SELECT sum(a) FROM t WHERE a % 7 = 0", kSumFiltered);
}
void BM_SqlRowidLookup(benchmark::State& state) { lookup(state, "SELECT * FROM t WHERE rowid = ?"); }
void BM_SqlIndexLookup(benchmark::State& state) { lookup(state, "SELECT * FROM u WHERE k = ?"); }

BENCHMARK(BM_SqlCallOverhead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqlSum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlSumFiltered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlRowidLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqlIndexLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorl
