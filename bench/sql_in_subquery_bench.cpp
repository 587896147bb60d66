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
