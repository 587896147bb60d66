// Ranges, BETWEEN and long IN lists, and large statements, through SQL text on a new in-memory database.
// Table t holds 2^20 rows (id = rowid = x = 1 .. 1048576, an index on x); table s 20,000 rows (v = 1 ..
// 20000, no index). Each statement is prepared once and run to its end per iteration:
//   RowidRange/low|high    SELECT count(*) FROM t WHERE id > a AND id < a + 10    (9 rows; a = 10 or near the end)
//   IndexRange/low|high    the same on x, through its index
//   RowidBetween, IndexBetween   WHERE id|x BETWEEN 10 AND 20    (11 rows)
//   InList/n               SELECT count(*) FROM s WHERE v IN (n literals) over the first n rows of s
//   InListShort/n          the same over all rows of s, for short lists
// Large statements are measured as translation alone (parse, plan, optimize, emit), with the bytes the
// translation holds at its peak (peak_bytes) from a count of this program's allocations:
//   CompoundArms/n         SELECT 0 UNION ALL SELECT 1 ... (n arms), translated and run
//   CteChain/n             n CTEs, each reading the one before it, the query reading the last
//   CteFirstRead/n         n CTEs, each reading the first, the query reading the first
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/api/statement.hpp"
#include "sql_statement_run.hpp"

namespace {

// Live and peak bytes of this program's allocations (the benchmark runs on one thread).
std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};

void* counted_alloc(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  const std::size_t now = live_bytes += malloc_usable_size(p);
  if (now > peak_bytes) peak_bytes = now;
  return p;
}

void counted_free(void* p) noexcept {
  if (!p) return;
  live_bytes -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return counted_alloc(n); }
void* operator new[](std::size_t n) { return counted_alloc(n); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }

namespace quorl {
namespace {

constexpr std::int64_t kRows = 1 << 20;
constexpr std::int64_t kListRows = 20000;

using bench::execute;
using bench::insert_numbers;
using bench::must;
using bench::run_to_end;

// The connection to the database of t and s, filled on first use.
Connection& tables() {
  static const std::shared_ptr<Connection> connection = [] {
    auto c = must(must(Database::open_memory(), "open")->connect(), "connect");
    execute(*c, "PRAGMA cache_size = 100000");
    execute(*c, "CREATE TABLE t(id INTEGER PRIMARY KEY, x INTEGER, pad TEXT)");
    execute(*c, "CREATE INDEX t_x ON t(x)");
    execute(*c, "CREATE TABLE s(v INTEGER)");
    execute(*c, "BEGIN");
    insert_numbers(*c, "INSERT INTO t VALUES (?1, ?1, 'row')", kRows);
    insert_numbers(*c, "INSERT INTO s VALUES (?1)", kListRows);
    execute(*c, "COMMIT");
    return c;
  }();
  return *connection;
}

void count_rows(benchmark::State& state, const std::string& sql, std::int64_t expected) {
  bench::count_rows(state, tables(), sql, expected);
}

std::string range(const char* column, std::int64_t low) {
  return "SELECT count(*) FROM t WHERE " + std::string(column) + " > " + std::to_string(low) + " AND " + column +
         " < " + std::to_string(low + 10);
}

void BM_RowidRange(benchmark::State& state) { count_rows(state, range("id", state.range(0)), 9); }
BENCHMARK(BM_RowidRange)->Arg(10)->Arg(kRows - 20)->Unit(benchmark::kMicrosecond);

void BM_IndexRange(benchmark::State& state) { count_rows(state, range("x", state.range(0)), 9); }
BENCHMARK(BM_IndexRange)->Arg(10)->Arg(kRows - 20)->Unit(benchmark::kMicrosecond);

void BM_RowidBetween(benchmark::State& state) {
  count_rows(state, "SELECT count(*) FROM t WHERE id BETWEEN 10 AND 20", 11);
}
BENCHMARK(BM_RowidBetween)->Unit(benchmark::kMicrosecond);

void BM_IndexBetween(benchmark::State& state) {
  count_rows(state, "SELECT count(*) FROM t WHERE x BETWEEN 10 AND 20", 11);
}
BENCHMARK(BM_IndexBetween)->Unit(benchmark::kMicrosecond);

// v IN (1, 3, 5, ...): n odd values over the first n rows of s, of which n / 2 match.
void BM_InList(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  std::string sql = "SELECT count(*) FROM s WHERE rowid <= " + std::to_string(n) + " AND v IN (";
  for (std::int64_t i = 0; i < n; ++i) sql += (i ? ", " : "") + std::to_string(2 * i + 1);
  count_rows(state, sql + ")", n / 2);
}
BENCHMARK(BM_InList)->Arg(100)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// v IN (1, 3, 5, ...): n odd values over all 20000 rows of s: where a lookup starts to pay.
void BM_InListShort(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  std::string sql = "SELECT count(*) FROM s WHERE v IN (";
  for (std::int64_t i = 0; i < n; ++i) sql += (i ? ", " : "") + std::to_string(2 * i + 1);
  count_rows(state, sql + ")", n);
}
BENCHMARK(BM_InListShort)->Arg(4)->Arg(7)->Arg(8)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// Translation of `sql` per iteration (run to its end with `run`), with the translation's peak bytes.
void translate(benchmark::State& state, const std::string& sql, bool run) {
  auto c = must(must(Database::open_memory(), "open")->connect(), "connect");
  std::size_t peak = 0;
  for (auto _ : state) {
    const std::size_t before = live_bytes;
    peak_bytes = before;
    auto s = c->prepare(sql);
    if (!s.ok()) {
      state.SkipWithError(s.error().to_string().c_str());
      return;
    }
    peak = std::max(peak, peak_bytes.load() - before);
    if (run && !run_to_end(**s).ok()) {
      state.SkipWithError("run failed");
      return;
    }
  }
  state.counters["peak_bytes"] = static_cast<double>(peak);
}

void BM_CompoundArms(benchmark::State& state) {
  std::string sql = "SELECT 0";
  for (std::int64_t i = 1; i < state.range(0); ++i) sql += " UNION ALL SELECT " + std::to_string(i);
  translate(state, sql, true);
}
BENCHMARK(BM_CompoundArms)->Arg(1000)->Arg(4000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

std::string ctes(std::int64_t n, bool chained) {
  std::string sql = "WITH c0 AS (SELECT 1 AS a)";
  for (std::int64_t i = 1; i < n; ++i) {
    sql += ", c" + std::to_string(i) + " AS (SELECT a + 1 AS a FROM c" + std::to_string(chained ? i - 1 : 0) + ")";
  }
  return sql;
}

void BM_CteChain(benchmark::State& state) {
  translate(state, ctes(state.range(0), true) + " SELECT a FROM c" + std::to_string(state.range(0) - 1), false);
}
BENCHMARK(BM_CteChain)->Arg(8)->Arg(12)->Arg(16)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_CteFirstRead(benchmark::State& state) {
  translate(state, ctes(state.range(0), false) + " SELECT a FROM c0", false);
}
BENCHMARK(BM_CteFirstRead)->Arg(8)->Arg(12)->Arg(16)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorl
