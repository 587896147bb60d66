// A DELETE of a range of an indexed column, as the access path chosen for it makes it cost: through the
// index (the rows' keys collected, then each row sought again) or by a walk of the table that tests
// every row. Each statement runs inside a transaction that is rolled back untimed, so every iteration
// removes the same rows from the same table.
//
// t: 2^20 rows, id = rowid, k = id * 7919 mod 2^20 (every value once, scattered over the table, so the
// rows of a range of k lie all over the table's pages), pad text; an index on k, no statistics.
//   DeleteRange/p/0        DELETE FROM t WHERE k < p% of the rows       (the plan the engine chooses)
//   DeleteRange/p/1        DELETE FROM t WHERE +k < p% of the rows      (the walk of the table, written)
// for p = 1, 10 and 50.
// g: 200,000 rows, grp = id mod 10 (a tenth of the rows a key), an index on grp, statistics from ANALYZE:
//   DeleteKey/0            DELETE FROM g WHERE grp = 3                      (the plan the engine chooses)
//   DeleteKey/1            DELETE FROM g WHERE +grp = 3                     (the walk of the table, written)
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/api/statement.hpp"
#include "sql_statement_run.hpp"

namespace quorl {
namespace {

using bench::execute;
using bench::insert_numbers;
using bench::must;
using bench::run_to_end;

constexpr std::int64_t kRows = 1 << 20;
constexpr std::int64_t kGroupedRows = 200000;

Connection& scattered() {
  static const std::shared_ptr<Connection> c = [] {
    auto c = bench::memory_database(200000);
    execute(*c, "CREATE TABLE t(id INTEGER PRIMARY KEY, k INTEGER, pad TEXT)");
    execute(*c, "BEGIN");
    insert_numbers(*c, "INSERT INTO t VALUES (?1, ?1 * 7919 % 1048576, 'row ' || ?1)", kRows);
    execute(*c, "COMMIT");
    execute(*c, "CREATE INDEX t_k ON t(k)");
    return c;
  }();
  return *c;
}

Connection& grouped() {
  static const std::shared_ptr<Connection> c = [] {
    auto c = bench::memory_database(100000);
    execute(*c, "CREATE TABLE g(id INTEGER PRIMARY KEY, grp INTEGER, pad TEXT)");
    execute(*c, "BEGIN");
    insert_numbers(*c, "INSERT INTO g VALUES (?1, ?1 % 10, 'row ' || ?1)", kGroupedRows);
    execute(*c, "COMMIT");
    execute(*c, "CREATE INDEX g_grp ON g(grp)");
    execute(*c, "ANALYZE");
    return c;
  }();
  return *c;
}

// Runs `sql` (which must remove `expected` rows) once per iteration inside a transaction rolled back
// untimed.
void time_rolled_back(benchmark::State& state, Connection& c, const std::string& sql, std::int64_t expected) {
  auto remove = must(c.prepare(sql), "delete");
  auto begin = must(c.prepare("BEGIN"), "begin");
  auto rollback = must(c.prepare("ROLLBACK"), "rollback");
  auto count = must(c.prepare("SELECT changes()"), "changes");
  for (auto _ : state) {
    state.PauseTiming();
    begin->reset();
    (void)must(run_to_end(*begin), "begin");
    state.ResumeTiming();
    remove->reset();
    auto r = run_to_end(*remove);
    state.PauseTiming();
    count->reset();
    auto removed = run_to_end(*count);
    rollback->reset();
    (void)must(run_to_end(*rollback), "rollback");
    state.ResumeTiming();
    if (!r.ok() || !removed.ok() || *removed != expected) {
      state.SkipWithError(r.ok() ? "wrong row count" : r.error().to_string().c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * expected);
}

void BM_DeleteRange(benchmark::State& state) {
  const std::int64_t bound = kRows * state.range(0) / 100;
  const std::string column = state.range(1) ? "+k" : "k";
  time_rolled_back(state, scattered(), "DELETE FROM t WHERE " + column + " < " + std::to_string(bound), bound);
}
BENCHMARK(BM_DeleteRange)
    ->ArgsProduct({{1, 10, 50}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_DeleteKey(benchmark::State& state) {
  const std::string column = state.range(0) ? "+grp" : "grp";
  time_rolled_back(state, grouped(), "DELETE FROM g WHERE " + column + " = 3", kGroupedRows / 10);
}
BENCHMARK(BM_DeleteKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace quorl
