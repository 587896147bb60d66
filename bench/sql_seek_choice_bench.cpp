// Statements whose cost turns on the access path chosen (a seek or a scan), through SQL text on in-memory
// databases the benchmark fills itself. Each statement is prepared once and run to its end per iteration.
//
// t: 2^20 rows, id = rowid = x = 1 .. 1048576, pad text; an index on x, no statistics.
//   RowidEq                SELECT pad FROM t WHERE id = ?                    (the single-row reference)
//   RowidInList/n          SELECT count(pad) FROM t WHERE id IN (n rowids spread over the table)
//   IndexInList/n          SELECT count(pad) FROM t WHERE x IN (n values): pad is not in the index
// kw, kr: 200,000 rows each, key k = 1 .. 200000 with v and pad; kw WITHOUT ROWID keyed by k, kr a rowid
// table with k as its INTEGER PRIMARY KEY (the reference the WITHOUT ROWID table is measured against):
//   KeyLookup/0|1          SELECT v FROM kr|kw WHERE k = ?
//   KeyUpdate/0|1          UPDATE kr|kw SET v = v + 1 WHERE k = ?
//   KeyRange/0|1           SELECT sum(v) FROM kr|kw WHERE k BETWEEN ? AND ? + 99
//   KeyJoin/0|1            SELECT count(*) FROM probe JOIN kr|kw ON k = probe.key   (1,000 probe rows)
// customer: 20,000 rows (id, email UNIQUE, name); orders: 200,000 rows (customer_id indexed, ten orders a
// customer); no statistics. A constant on one side of the join:
//   JoinConstant/0         ... WHERE o.customer_id = ?   (the orders' index first)
//   JoinConstant/1         ... WHERE c.email = ?         (the UNIQUE index first)
//   JoinConstant/2         ... WHERE c.id = ?            (the rowid first)
// d: 200,000 rows, id = rowid = x, an index on x. Each iteration removes rows by x and puts them back:
//   DeleteByIndex/0        DELETE FROM d WHERE x = ?, then one INSERT
//   DeleteByIndex/1        DELETE FROM d WHERE x IN (?, ?, ?) (k, k + 7, k + 13), then three INSERTs
// s: 200,000 rows, a = i % 10000 (20 rows a value), b = i % 2000 (100 rows a value), indexes on a and b,
// statistics from ANALYZE:
//   InListCost             SELECT count(pad) FROM s WHERE a IN (500 values) AND b = 7   (100 rows)
// tiny_customer, tiny_orders: 40 rows each (an order per customer), indexed as customer and orders,
// statistics from ANALYZE:
//   SmallTable/0           SELECT id FROM tiny_customer WHERE id = ?
//   SmallTable/1           SELECT count(*) FROM tiny_orders o JOIN tiny_customer c ON c.id = o.customer_id
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/api/statement.hpp"
#include "sql_statement_run.hpp"

namespace quorl {
namespace {

using bench::count_rows;
using bench::execute;
using bench::insert_numbers;
using bench::must;
using bench::run_keyed;
using bench::run_to_end;

constexpr std::int64_t kRows = 1 << 20;
constexpr std::int64_t kKeyRows = 200000;
constexpr std::int64_t kCustomers = 20000;

std::shared_ptr<Connection> new_database() { return bench::memory_database(100000); }

Connection& numbers() {
  static const std::shared_ptr<Connection> c = [] {
    auto c = new_database();
    execute(*c, "CREATE TABLE t(id INTEGER PRIMARY KEY, x INTEGER, pad TEXT)");
    execute(*c, "CREATE INDEX t_x ON t(x)");
    execute(*c, "BEGIN");
    insert_numbers(*c, "INSERT INTO t VALUES (?1, ?1, 'row')", kRows);
    execute(*c, "COMMIT");
    return c;
  }();
  return *c;
}

Connection& keyed() {
  static const std::shared_ptr<Connection> c = [] {
    auto c = new_database();
    execute(*c, "CREATE TABLE kr(k INTEGER PRIMARY KEY, v INTEGER, pad TEXT)");
    execute(*c, "CREATE TABLE kw(k INTEGER PRIMARY KEY, v INTEGER, pad TEXT) WITHOUT ROWID");
    execute(*c, "CREATE TABLE probe(key INTEGER)");
    execute(*c, "BEGIN");
    insert_numbers(*c, "INSERT INTO kr VALUES (?1, ?1 % 97, 'row')", kKeyRows);
    insert_numbers(*c, "INSERT INTO kw VALUES (?1, ?1 % 97, 'row')", kKeyRows);
    insert_numbers(*c, "INSERT INTO probe VALUES (?1 * 199)", 1000);
    execute(*c, "COMMIT");
    return c;
  }();
  return *c;
}

Connection& shop() {
  static const std::shared_ptr<Connection> c = [] {
    auto c = new_database();
    execute(*c, "CREATE TABLE customer(id INTEGER PRIMARY KEY, email TEXT UNIQUE, name TEXT)");
    execute(*c, "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INTEGER, total INTEGER)");
    execute(*c, "CREATE INDEX orders_customer ON orders(customer_id)");
    execute(*c, "BEGIN");
    insert_numbers(*c, "INSERT INTO customer VALUES (?1, 'c' || ?1 || '@shop', 'name' || ?1)", kCustomers);
    insert_numbers(*c, "INSERT INTO orders VALUES (?1, (?1 * 7919) % 20000 + 1, ?1 % 50)", kCustomers * 10);
    execute(*c, "COMMIT");
    return c;
  }();
  return *c;
}

Connection& deletions() {
  static const std::shared_ptr<Connection> c = [] {
    auto c = new_database();
    execute(*c, "CREATE TABLE d(id INTEGER PRIMARY KEY, x INTEGER, pad TEXT)");
    execute(*c, "CREATE INDEX d_x ON d(x)");
    execute(*c, "BEGIN");
    insert_numbers(*c, "INSERT INTO d VALUES (?1, ?1, 'row')", kKeyRows);
    execute(*c, "COMMIT");
    return c;
  }();
  return *c;
}

Connection& statistics() {
  static const std::shared_ptr<Connection> c = [] {
    auto c = new_database();
    execute(*c, "CREATE TABLE s(id INTEGER PRIMARY KEY, a INTEGER, b INTEGER, pad TEXT)");
    execute(*c, "CREATE INDEX s_a ON s(a)");
    execute(*c, "CREATE INDEX s_b ON s(b)");
    execute(*c, "CREATE TABLE tiny_customer(id INTEGER PRIMARY KEY, email TEXT UNIQUE, name TEXT)");
    execute(*c, "CREATE TABLE tiny_orders(id INTEGER PRIMARY KEY, customer_id INTEGER, total INTEGER)");
    execute(*c, "CREATE INDEX tiny_orders_customer ON tiny_orders(customer_id)");
    execute(*c, "BEGIN");
    insert_numbers(*c, "INSERT INTO s VALUES (?1, ?1 % 10000, ?1 % 2000, 'row')", kKeyRows);
    insert_numbers(*c, "INSERT INTO tiny_customer VALUES (?1, 'c' || ?1 || '@shop', 'name' || ?1)", 40);
    insert_numbers(*c, "INSERT INTO tiny_orders VALUES (?1, (?1 * 7) % 40 + 1, ?1 % 50)", 40);
    execute(*c, "COMMIT");
    execute(*c, "ANALYZE");
    return c;
  }();
  return *c;
}

// n values spread over 1 .. kRows, all of them present.
std::string spread_list(std::int64_t n) {
  std::string out = "(";
  for (std::int64_t i = 0; i < n; ++i) out += (i ? ", " : "") + std::to_string(i * (kRows / n) + 1);
  return out + ")";
}

void BM_RowidEq(benchmark::State& state) {
  auto s = must(numbers().prepare("SELECT id FROM t WHERE id = ?1"), "rowid eq");
  run_keyed(state, *s, kRows, true);
}
BENCHMARK(BM_RowidEq)->Unit(benchmark::kMicrosecond);

void BM_RowidInList(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  count_rows(state, numbers(), "SELECT count(pad) FROM t WHERE id IN " + spread_list(n), n);
}
BENCHMARK(BM_RowidInList)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_IndexInList(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  count_rows(state, numbers(), "SELECT count(pad) FROM t WHERE x IN " + spread_list(n), n);
}
BENCHMARK(BM_IndexInList)->Arg(90)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

const char* key_table(benchmark::State& state) { return state.range(0) ? "kw" : "kr"; }

void BM_KeyLookup(benchmark::State& state) {
  auto s = must(keyed().prepare(std::string("SELECT k FROM ") + key_table(state) + " WHERE k = ?1"), "lookup");
  run_keyed(state, *s, kKeyRows, true);
}
BENCHMARK(BM_KeyLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_KeyUpdate(benchmark::State& state) {
  auto s = must(keyed().prepare(std::string("UPDATE ") + key_table(state) + " SET v = v + 1 WHERE k = ?1"), "update");
  run_keyed(state, *s, kKeyRows, false);
}
BENCHMARK(BM_KeyUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_KeyRange(benchmark::State& state) {
  auto s = must(keyed().prepare(std::string("SELECT ?1, sum(v) FROM ") + key_table(state) +
                                " WHERE k BETWEEN ?1 AND ?1 + 99"),
                "range");
  run_keyed(state, *s, kKeyRows, true);
}
BENCHMARK(BM_KeyRange)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_KeyJoin(benchmark::State& state) {
  count_rows(state, keyed(),
             std::string("SELECT count(*) FROM probe JOIN ") + key_table(state) + " AS k ON k.k = probe.key", 1000);
}
BENCHMARK(BM_KeyJoin)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_JoinConstant(benchmark::State& state) {
  static const char* const where[] = {"o.customer_id = ?1", "c.email = 'c' || ?1 || '@shop'", "c.id = ?1"};
  const std::string sql = "SELECT ?1, count(o.total) FROM orders o JOIN customer c ON c.id = o.customer_id WHERE " +
                          std::string(where[state.range(0)]);
  auto s = must(shop().prepare(sql), sql.c_str());
  run_keyed(state, *s, kCustomers, true);
}
BENCHMARK(BM_JoinConstant)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Removes the rows of x = key (and key + 7, key + 13 for the list) and puts them back.
void BM_DeleteByIndex(benchmark::State& state) {
  const bool list = state.range(0) != 0;
  auto remove = must(deletions().prepare(list ? "DELETE FROM d WHERE x IN (?1, ?2, ?3)"
                                              : "DELETE FROM d WHERE x = ?1"),
                     "delete");
  auto put_back = must(deletions().prepare("INSERT INTO d VALUES (?1, ?1, 'row')"), "insert");
  const std::int64_t offsets[] = {0, 7, 13};
  const std::size_t n = list ? 3 : 1;
  std::int64_t key = 1;
  for (auto _ : state) {
    remove->reset();
    for (std::size_t i = 0; i < n; ++i) remove->bind_at(i + 1, core::Value::integer(key + offsets[i]));
    // A row the DELETE missed would make its INSERT fail on the rowid.
    if (!run_to_end(*remove).ok()) {
      state.SkipWithError("delete");
      return;
    }
    for (std::size_t i = 0; i < n; ++i) {
      put_back->reset();
      put_back->bind_at(1, core::Value::integer(key + offsets[i]));
      if (!run_to_end(*put_back).ok()) {
        state.SkipWithError("insert");
        return;
      }
    }
    key = (key + 7919) % (kKeyRows - 20) + 1;
  }
}
BENCHMARK(BM_DeleteByIndex)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_InListCost(benchmark::State& state) {
  // a = 20 j + 7: five of the values (7, 2007, ... 8007) are those of b = 7, twenty rows each.
  std::string list = "(";
  for (int j = 0; j < 500; ++j) list += (j ? ", " : "") + std::to_string(20 * j + 7);
  count_rows(state, statistics(), "SELECT count(pad) FROM s WHERE a IN " + list + ") AND b = 7", 100);
}
BENCHMARK(BM_InListCost)->Unit(benchmark::kMicrosecond);

void BM_SmallTable(benchmark::State& state) {
  if (state.range(0) == 0) {
    auto s = must(statistics().prepare("SELECT id FROM tiny_customer WHERE id = ?1"), "small lookup");
    run_keyed(state, *s, 40, true);
    return;
  }
  count_rows(state, statistics(),
             "SELECT count(*) FROM tiny_orders o JOIN tiny_customer c ON c.id = o.customer_id", 40);
}
BENCHMARK(BM_SmallTable)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorl
