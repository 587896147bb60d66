// x IN (SELECT ...) where x is an INTEGER PRIMARY KEY or an indexed column, against the same question asked
// with the subquery's values written out as a list and as a join. Each statement is prepared once and run
// to its end per iteration, on an in-memory database the benchmark fills itself (no statistics).
//
// customer: 20,000 rows (id, name); orders: 200,000 rows (id, customer_id indexed, total), ten orders a
// customer spread over the table; item: 600,000 rows (order_id indexed, qty), three an order.
//   InSubquery/0   SELECT count(total) FROM orders WHERE id IN (SELECT order_id FROM item
//                    WHERE order_id BETWEEN 500 AND 510)                          (33 values, 11 distinct)
//   InSubquery/1   the same with the eleven ids written out: id IN (500, ..., 510)
//   InSubquery/2   SELECT count(total) FROM orders WHERE customer_id IN (SELECT id FROM customer
//                    WHERE id < 5)                                                (40 orders)
//   InSubquery/3   the same as a join: orders JOIN customer ON customer.id = customer_id WHERE customer.id < 5
//   InSubquery/4   UPDATE orders SET total = total + 1 WHERE customer_id IN (SELECT id FROM customer
//                    WHERE id < 5)
//   InSubquery/5   the same with the ids written out: customer_id IN (1, 2, 3, 4)
//
// A constant on the left, over a table of n customers (id INTEGER PRIMARY KEY, code TEXT indexed) that
// the benchmark fills itself, n = 5,000 or 100,000:
//   NotInConstant/n/0    SELECT 5 NOT IN (SELECT id FROM customers)
//   NotInConstant/n/1    SELECT NOT EXISTS (SELECT 1 FROM customers WHERE id = 5)      (the plain form)
//   NotInConstant/n/2    SELECT 'c5' NOT IN (SELECT code FROM customers)              (through the index)
// An import of m orders (m = 200 or 20,000, customer ids spread over all of them) into a table whose
// BEFORE INSERT trigger refuses an order of a customer that does not exist, over 100,000 customers; each
// iteration imports inside a transaction rolled back untimed:
//   TriggerImport/m/0    WHEN NEW.customer_id NOT IN (SELECT id FROM customers) ... RAISE(ABORT, ...)
//   TriggerImport/m/1    WHEN NOT EXISTS (SELECT 1 FROM customers WHERE id = NEW.customer_id) ...
//   TriggerImport/m/2    no trigger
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
using bench::run_to_end;

constexpr std::int64_t kCustomers = 20000;

Connection& shop() {
  static const std::shared_ptr<Connection> c = [] {
    auto c = bench::memory_database(100000);
    execute(*c, "CREATE TABLE customer(id INTEGER PRIMARY KEY, name TEXT)");
    execute(*c, "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INTEGER, total INTEGER)");
    execute(*c, "CREATE INDEX orders_customer ON orders(customer_id)");
    execute(*c, "CREATE TABLE item(order_id INTEGER, qty INTEGER)");
    execute(*c, "CREATE INDEX item_order ON item(order_id)");
    execute(*c, "BEGIN");
    insert_numbers(*c, "INSERT INTO customer VALUES (?1, 'name' || ?1)", kCustomers);
    insert_numbers(*c, "INSERT INTO orders VALUES (?1, (?1 * 7919) % 20000 + 1, ?1 % 50)", kCustomers * 10);
    insert_numbers(*c, "INSERT INTO item VALUES ((?1 * 104729) % 200000 + 1, ?1 % 7)", kCustomers * 30);
    execute(*c, "COMMIT");
    return c;
  }();
  return *c;
}

struct Case {
  const char* sql;
  std::int64_t rows;  // the count the query gives (0 for a write, which gives no row)
};

const Case kCases[] = {
    {"SELECT count(total) FROM orders WHERE id IN (SELECT order_id FROM item WHERE order_id BETWEEN 500 AND 510)",
     11},
    {"SELECT count(total) FROM orders WHERE id IN (500, 501, 502, 503, 504, 505, 506, 507, 508, 509, 510)", 11},
    {"SELECT count(total) FROM orders WHERE customer_id IN (SELECT id FROM customer WHERE id < 5)", 40},
    {"SELECT count(total) FROM orders JOIN customer ON customer.id = customer_id WHERE customer.id < 5", 40},
    {"UPDATE orders SET total = total + 1 WHERE customer_id IN (SELECT id FROM customer WHERE id < 5)", 0},
    {"UPDATE orders SET total = total + 1 WHERE customer_id IN (1, 2, 3, 4)", 0},
};

void BM_InSubquery(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  count_rows(state, shop(), c.sql, c.rows);
}
BENCHMARK(BM_InSubquery)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorl

namespace quorl {
namespace {

std::shared_ptr<Connection> make_customers(std::int64_t n) {
  auto c = bench::memory_database(100000);
  bench::execute(*c, "CREATE TABLE customers(id INTEGER PRIMARY KEY, code TEXT)");
  bench::execute(*c, "CREATE INDEX customers_code ON customers(code)");
  bench::execute(*c, "BEGIN");
  bench::insert_numbers(*c, "INSERT INTO customers VALUES (?1, 'c' || ?1)", n);
  bench::execute(*c, "COMMIT");
  const char* refusal = "BEGIN SELECT RAISE(ABORT, 'no such customer'); END";
  for (int form = 0; form < 3; ++form) {
    bench::execute(*c, "CREATE TABLE orders" + std::to_string(form) + "(id INTEGER PRIMARY KEY, customer_id INTEGER)");
  }
  bench::execute(*c, std::string("CREATE TRIGGER orders0_customer BEFORE INSERT ON orders0 "
                                 "WHEN NEW.customer_id NOT IN (SELECT id FROM customers) ") + refusal);
  bench::execute(*c, std::string("CREATE TRIGGER orders1_customer BEFORE INSERT ON orders1 WHEN NOT EXISTS "
                                 "(SELECT 1 FROM customers WHERE id = NEW.customer_id) ") + refusal);
  return c;
}

Connection& customers(std::int64_t n) {
  static const std::shared_ptr<Connection> small = make_customers(5000);
  static const std::shared_ptr<Connection> large = make_customers(100000);
  return n == 5000 ? *small : *large;
}

void BM_NotInConstant(benchmark::State& state) {
  static const char* const kForms[] = {
      "SELECT 5 NOT IN (SELECT id FROM customers)",
      "SELECT NOT EXISTS (SELECT 1 FROM customers WHERE id = 5)",
      "SELECT 'c5' NOT IN (SELECT code FROM customers)",
  };
  bench::count_rows(state, customers(state.range(0)), kForms[state.range(1)], 0);
}
BENCHMARK(BM_NotInConstant)->ArgsProduct({{5000, 100000}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

void BM_TriggerImport(benchmark::State& state) {
  const std::int64_t orders = state.range(0);
  Connection& c = customers(100000);
  auto insert = must(c.prepare("INSERT INTO orders" + std::to_string(state.range(1)) +
                               " VALUES (?1, ?1 * 7919 % 100000 + 1)"), "insert");
  auto begin = must(c.prepare("BEGIN"), "begin");
  auto rollback = must(c.prepare("ROLLBACK"), "rollback");
  for (auto _ : state) {
    state.PauseTiming();
    begin->reset();
    (void)must(run_to_end(*begin), "begin");
    state.ResumeTiming();
    for (std::int64_t i = 1; i <= orders; ++i) {
      insert->reset();
      insert->bind_at(1, core::Value::integer(i));
      auto r = run_to_end(*insert);
      if (!r.ok()) {
        state.SkipWithError(r.error().to_string().c_str());
        return;
      }
    }
    state.PauseTiming();
    rollback->reset();
    (void)must(run_to_end(*rollback), "rollback");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * orders);
}
BENCHMARK(BM_TriggerImport)
    ->ArgsProduct({{200, 20000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace quorl
