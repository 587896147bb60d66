/*
 * Drives the compatibility layer over the engine: databases are opened from image bytes or empty
 * in memory, connections are made on them, and statements are prepared, bound and stepped, or run
 * whole by a query that returns typed rows. next_row has three outcomes, a row, an empty optional
 * at the end, and an error, and several tests turn on telling the last two apart. Handles sit
 * behind mutexes that become poisoned when a holder breaks an invariant, and threads share them.
 */
#include "sql/compat/wrapper/wrapper.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "sql/compat/compat_connection.hpp"
#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/api/statement.hpp"
#include "sql/core/error.hpp"

namespace strellum {
namespace {

// The static is filled once, on first use, and then shared by the tests. A file that cannot be
// read gives an empty vector and no error here, so a bad path shows up only in what is opened from
// the bytes.
const std::vector<std::uint8_t>& epsg_image() {
  static const std::vector<std::uint8_t> image = [] {
    std::ifstream in(MERIDRA_EPSG_SOURCE, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return image;
}

// Each call opens the image anew. The database handle is a local that ends with the call, so the
// connection has to keep the database alive by itself. An open failure is thrown because the
// return type has no place for an error, and it fails the calling test.
CompatConnection epsg() {
  auto db = open_from_bytes(epsg_image());
  if (!db.ok()) throw std::runtime_error(db.error().to_string());
  return CompatConnection("<memory:bytes>", *connect(*db));
}

TEST(Wrapper, OpenFailuresCarryTheEngineText) {
  // One byte short of the 100-byte header that starts an SQLite database file.
  std::vector<std::uint8_t> short_image(99, 0);
  auto db = open_from_bytes(short_image);
  ASSERT_FALSE(db.ok());
  EXPECT_EQ(db.error().to_string(), "SQL execution failure: `File is not a database`");
  // A schema change has a text of its own, without the "SQL execution failure" wrapping, so
  // callers can tell it apart.
  EXPECT_EQ(StrellumError::from_engine(quorl::EngineError(quorl::EngineError::Kind::SchemaChanged)).to_string(),
            "database schema has changed");
  EXPECT_EQ(StrellumError::poisoned().to_string(), "Mutex lock error: poisoned lock: another task failed inside");
}

TEST(Wrapper, BindingAndRows) {
  auto c = epsg();
  auto s = *prepare(c.connection(), "SELECT ?, ?, ?, :name");
  // The three positional values fill the first three marks and leave :name open for the bind by
  // name that follows.
  ASSERT_TRUE(bind_parameters(s, PositionalParams{WrapperValue::integer(1), WrapperValue::text(""),
                                                  WrapperValue::blob({1, 2})})
                  .ok());
  ASSERT_TRUE(bind_parameters(s, NamedParams{{":name", WrapperValue::real(0.5)}}).ok());
  // Names match by case, so :Name is unknown. The failed bind leaves the earlier values in place,
  // as the row below shows.
  auto missing = bind_parameters(s, NamedParams{{":Name", WrapperValue::null()}});
  EXPECT_EQ(missing.error().to_string(),
            "SQL execution failure: `no bind parameter named `:Name` in this prepared statement`");
  auto row = next_row(s);
  ASSERT_TRUE(row.ok() && *row);
  EXPECT_EQ((*row)->value(0), WrapperValue::integer(1));
  EXPECT_EQ((*row)->value(1), WrapperValue::text(""));  // an empty text is not NULL
  EXPECT_EQ((*row)->value(2), WrapperValue::blob({1, 2}));
  EXPECT_EQ((*row)->value(3), WrapperValue::real(0.5));
  // The end of the rows is a successful result that holds an empty optional.
  EXPECT_EQ(*next_row(s), std::nullopt);
}

TEST(Wrapper, AFailingStepIsAnErrorNotAShortResult) {
  auto c = epsg();
  // abs of the smallest 64-bit integer overflows, since 9223372036854775808 does not fit. That
  // integer is written as a subtraction because its digits alone would be read as a real. The
  // ORDER BY puts the codes below 4000 first, so good rows come out before the failing one.
  auto s = *prepare(c.connection(),
                    "SELECT CASE WHEN coord_ref_sys_code < 4000 THEN 1 ELSE abs(-9223372036854775807 - 1) END "
                    "FROM epsg_coordinatereferencesystem ORDER BY coord_ref_sys_code");
  std::size_t rows = 0;
  // The error is the one good way out: an end of the rows gives an empty optional and fails the
  // assertion below.
  for (;;) {
    auto r = next_row(s);
    if (!r.ok()) {
      EXPECT_EQ(r.error().to_string(), "SQL execution failure: `Runtime error: integer overflow`");
      break;
    }
    ASSERT_TRUE(*r) << "the rows ended without the error";
    ++rows;
  }
  // At least one row must have come before the error, or the test would not show a failure in the
  // middle of a result.
  EXPECT_GT(rows, 0u);
  auto result = c.query("SELECT abs(-9223372036854775807 - 1)");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), CompatError::Kind::Execution);
}

// A busy database and an interrupted statement end the rows with an error, never with a short result
// that looks complete; the compatibility query reports them as Execution errors.
TEST(Wrapper, BusyAndInterruptAreErrors) {
  // Both connections are made on the same database, so the write lock of one stands in the way of
  // the other.
  Database db = *quorl::Database::open_memory();
  Connection writer = *connect(db);
  Connection other = *connect(db);
  // One step runs a statement that returns no rows to its end, and the statement is gone when the
  // lambda returns.
  auto run = [](const Connection& c, const char* sql) {
    auto s = prepare(c, sql);
    ASSERT_TRUE(s.ok()) << sql << ": " << s.error().to_string();
    auto r = next_row(*s);
    ASSERT_TRUE(r.ok()) << sql << ": " << r.error().to_string();
  };
  run(writer, "CREATE TABLE t(a)");
  run(writer, "INSERT INTO t VALUES (1)");
  run(writer, "BEGIN");
  run(writer, "INSERT INTO t VALUES (2)");  // the writer now holds the write lock

  auto busy = next_row(*prepare(other, "INSERT INTO t VALUES (3)"));
  ASSERT_FALSE(busy.ok());
  const std::string busy_text = "SQL execution failure: `" + quorl::EngineError::busy().to_string() + "`";
  EXPECT_EQ(busy.error().to_string(), busy_text);
  // The query passes the text on as it is: it is wrapped once, not a second time by this layer.
  auto compat = CompatConnection("<memory>", other).query("INSERT INTO t VALUES (3)");
  ASSERT_FALSE(compat.ok());
  EXPECT_EQ(compat.error(), CompatError(CompatError::Kind::Execution, busy_text));
  run(writer, "COMMIT");

  // The table has two rows after the commit, so one step leaves the statement in the middle of its
  // result. The flag is then raised between two steps, and the next step must report it instead of
  // giving the row 2.
  Statement s = *prepare(other, "SELECT a FROM t ORDER BY a");
  auto first = next_row(s);
  ASSERT_TRUE(first.ok() && *first);
  (void)s->with([](std::unique_ptr<quorl::Statement>& st) -> StrellumResult<int> {
    st->state().interrupt_requested = true;
    return 0;
  });
  auto interrupted = next_row(s);
  ASSERT_FALSE(interrupted.ok());
  EXPECT_EQ(interrupted.error().to_string(), "SQL execution failure: `statement was interrupted`");
}

TEST(Compat, QueriesReturnTypedRows) {
  auto c = epsg();
  auto rows = c.query(
      "SELECT coord_ref_sys_code, coord_ref_sys_name AS a, datum_code AS a FROM epsg_coordinatereferencesystem "
      "WHERE coord_ref_sys_code = $1",
      std::vector<SqlValue>{SqlValue{sql_value::I64{4326}}});
  ASSERT_TRUE(rows.ok()) << rows.error().message();
  ASSERT_EQ(rows->size(), 1u);
  const CompatRow& row = (*rows)[0];
  EXPECT_EQ(row[0], SqlValue{sql_value::I64{4326}});
  EXPECT_EQ(row.position("a"), 2u);  // the later of two equal names
  // The lookup by name follows the same rule as position(): it gives the datum code, not the name
  // that is also called "a".
  EXPECT_EQ(*row.get("a"), SqlValue{sql_value::I64{6326}});
  EXPECT_EQ(row.columns(), (std::vector<std::string>{"coord_ref_sys_code", "a", "a"}));

  // The image's open records its engine version for sqlite_version().
  auto version = c.query("SELECT sqlite_version()");
  ASSERT_TRUE(version.ok()) << version.error().message();
  EXPECT_TRUE((*version)[0][0].is<sql_value::Text>());

  // No matching row is a success with an empty list, not an error.
  auto none = c.query("SELECT 1 FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code = -5");
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

TEST(Compat, Errors) {
  auto c = epsg();
  auto range = c.query("SELECT $1");
  ASSERT_FALSE(range.ok());
  // This error comes from rewriting the placeholders, not from the engine, hence the kind Other
  // and a message without the wrapping.
  EXPECT_EQ(range.error(), CompatError(CompatError::Kind::Other, "parameter $1 is out of range (have 0 params)"));
  auto syntax = c.query("SELEC 1");
  ASSERT_FALSE(syntax.ok());
  EXPECT_EQ(syntax.error().kind(), CompatError::Kind::Execution);
  // rfind from position 0 tests for a prefix; the rest of the message is the parser's wording and
  // is left open.
  EXPECT_EQ(syntax.error().message().rfind("SQL execution failure: `", 0), 0u);
  auto missing = c.query("SELECT * FROM no_such_table");
  EXPECT_EQ(missing.error().kind(), CompatError::Kind::Execution);
}

}  // namespace
}  // namespace strellum

namespace strellum {
namespace {

// A holder that stops with a broken invariant leaves the mutex poisoned: the failure goes on to the
// caller, and every later user gets MutexLock instead of a value left half-changed.
TEST(Wrapper, ABrokenInvariantPoisonsTheMutex) {
  Guarded<int> guarded(1);
  // The value is already 2 when the invariant breaks, which is the half-changed state that later
  // callers must not get to see.
  EXPECT_THROW((void)guarded.with([](int& v) -> StrellumResult<int> {
                 v = 2;
                 MERIDRA_INVARIANT(false, "broken");
                 return v;
               }),
               meridra::common::InvariantError);
  EXPECT_TRUE(guarded.poisoned());
  auto after = guarded.with([](int& v) -> StrellumResult<int> { return v; });
  ASSERT_FALSE(after.ok());
  EXPECT_EQ(after.error().to_string(), "Mutex lock error: poisoned lock: another task failed inside");
}

// Threads share the handles: a database makes connections on any thread, and two threads that prepare
// and step statements on one connection take turns behind its mutex, while the two connections run side
// by side. Every row comes back whole, and every insert that was not refused is there at the end.
TEST(Wrapper, ThreadsShareConnectionsAndStatements) {
  Database database = *quorl::Database::open_memory();
  std::vector<Connection> connections{*connect(database), *connect(database)};
  auto create = *prepare(connections[0], "CREATE TABLE t(k INTEGER PRIMARY KEY, v BLOB)");
  ASSERT_TRUE(next_row(create).ok());
  std::atomic<int> inserted{0}, bad_rows{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    // Threads 0 and 2 use the first connection, 1 and 3 the second, so there is rivalry both for
    // one connection's mutex and between connections for the write lock. The index is captured by
    // value because the loop goes on changing it.
    threads.emplace_back([&, i] {
      for (int n = 0; n < 200; ++n) {
        // One statement in four is an insert: 50 in each thread, so at most 200 rows in all.
        const bool write = n % 4 == 0;
        auto s = prepare(connections[i % 2],
                         write ? "INSERT INTO t(v) VALUES (randomblob(100))" : "SELECT count(*), max(k) FROM t");
        if (!s.ok()) continue;
        for (;;) {
          auto row = next_row(*s);
          if (!row.ok()) break;  // a write refused while the other connection writes
          if (!*row) {
            // An insert counts only once its end is reached. A refused one has left through the
            // break above, so the counter matches the rows in the table.
            if (write) ++inserted;
            break;
          }
          if ((*row)->value(0).kind() != WrapperValue::Kind::Integer) ++bad_rows;
        }
      }
    });
  }
  // The counters and the table are read only after every thread has finished; before that the two
  // could disagree.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(bad_rows.load(), 0);
  auto count = *prepare(connections[1], "SELECT count(*) FROM t");
  auto row = next_row(count);
  ASSERT_TRUE(row.ok() && *row);
  EXPECT_EQ((*row)->value(0), WrapperValue::integer(inserted.load()));
  // Had every insert been refused, the comparison above would hold as 0 = 0.
  EXPECT_GT(inserted.load(), 0);
}

}  // namespace
}  // namespace strellum
