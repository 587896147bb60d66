// A DELETE of a range of an indexed column, as the access path chosen for it makes it cost, against each of
// its two plans written out: through the index (the rows' keys collected, then each row sought again) and
// a walk of the table that tests every row. Each statement runs inside a transaction that is rolled back
// untimed, so every iteration removes the same rows from the same table.
//
// t: 2^20 rows, id = rowid, k = id * 7919 mod 2^20 (every value once, scattered over the table, so the
// rows of a range of k lie all over the table's pages), pad text; an index on k. Two such tables, one
// without statistics and one after ANALYZE:
//   DeleteRange/w/plan/analyzed   DELETE FROM t WHERE k < w/10000 of the rows
// w in basis points: 1 (0.01%, 104 rows), 10 (0.1%), 100 (1%), 200, 300, 400 and 600 (around where the two
// plans cost the same), 1000 (10%), 5000 (50%); plan 0 as the engine
// chooses, 1 the walk of the table (+k), 2 through the index (LIMIT -1: a DELETE with a LIMIT reads through
// the index as a query would, and -1 removes every row the WHERE selects); analyzed 0 or 1.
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
using bench::time_rolled_back;

constexpr std::int64_t kRows = 1 << 20;
constexpr std::int64_t kGroupedRows = 200000;

// A new database in memory holding `rows` rows inserted through `insert` into the table `create` makes,
// then the index `index` makes, and statistics when `analyzed`.
std::shared_ptr<Connection> filled(int cache_pages, const char* create, const char* insert, std::int64_t rows,
                                   const char* index, bool analyzed) {
  auto c = bench::memory_database(cache_pages);
  execute(*c, create);
  execute(*c, "BEGIN");
  insert_numbers(*c, insert, rows);
  execute(*c, "COMMIT");
  execute(*c, index);
  if (analyzed) execute(*c, "ANALYZE");
  return c;
}

Connection& scattered(bool analyzed) {
  auto make = [](bool with_statistics) {
    return filled(200000, "CREATE TABLE t(id INTEGER PRIMARY KEY, k INTEGER, pad TEXT)",
                  "INSERT INTO t VALUES (?1, ?1 * 7919 % 1048576, 'row ' || ?1)", kRows, "CREATE INDEX t_k ON t(k)",
                  with_statistics);
  };
  static const std::shared_ptr<Connection> plain = make(false);
  static const std::shared_ptr<Connection> with_statistics = make(true);
  return analyzed ? *with_statistics : *plain;
}

Connection& grouped() {
  static const std::shared_ptr<Connection> c =
      filled(100000, "CREATE TABLE g(id INTEGER PRIMARY KEY, grp INTEGER, pad TEXT)",
             "INSERT INTO g VALUES (?1, ?1 % 10, 'row ' || ?1)", kGroupedRows, "CREATE INDEX g_grp ON g(grp)", true);
  return *c;
}

void BM_DeleteRange(benchmark::State& state) {
  const std::int64_t bound = kRows * state.range(0) / 10000;
  const std::int64_t plan = state.range(1);
  const std::string where = std::string(plan == 1 ? "+k" : "k") + " < " + std::to_string(bound);
  time_rolled_back(state, scattered(state.range(2) != 0),
                   "DELETE FROM t WHERE " + where + (plan == 2 ? " LIMIT -1" : ""), bound);
}
BENCHMARK(BM_DeleteRange)
    ->ArgsProduct({{1, 10, 100, 200, 300, 400, 600, 1000, 5000}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_DeleteKey(benchmark::State& state) {
  const std::string column = state.range(0) ? "+grp" : "grp";
  time_rolled_back(state, grouped(), "DELETE FROM g WHERE " + column + " = 3", kGroupedRows / 10);
}
BENCHMARK(BM_DeleteKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace quorl
