// A statement that writes is atomic under ABORT: when an error stops it part way (in its WHERE, SET,
// VALUES, SELECT or RETURNING, on the third row, after two rows were written), nothing of it stays,
// while the transaction or savepoint around it goes on with the statements before and after it. Each
// case runs the failing statement between two statements of its own in a transaction, and the database
// must then hold exactly what the same transaction without the failing statement leaves.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "sql/core/types/value_limits.hpp"

namespace quorl {
namespace {

using testing::query_text;

// t, s and w hold the rows 1..4; g does too, with triggers that log every change of it.
constexpr const char* kSchema[] = {
    "CREATE TABLE t(k INTEGER PRIMARY KEY, a, u UNIQUE)",
    "INSERT INTO t VALUES (1, 1, 1), (2, 2, 2), (3, 3, 3), (4, 4, 4)",
    "CREATE TABLE s(k INTEGER PRIMARY KEY, a)",
    "INSERT INTO s VALUES (1, 1), (2, 2), (3, 3), (4, 4)",
    "CREATE TABLE w(k PRIMARY KEY, a) WITHOUT ROWID",
    "INSERT INTO w VALUES (1, 1), (2, 2), (3, 3), (4, 4)",
    "CREATE TABLE g(k INTEGER PRIMARY KEY, a, u UNIQUE)",
    "INSERT INTO g SELECT * FROM t",
    "CREATE TABLE log(x)",
    "CREATE TRIGGER g_i AFTER INSERT ON g BEGIN INSERT INTO log VALUES ('i' || NEW.a); END",
    "CREATE TRIGGER g_u AFTER UPDATE ON g BEGIN INSERT INTO log VALUES ('u' || NEW.a); END",
    "CREATE TRIGGER g_d AFTER DELETE ON g BEGIN INSERT INTO log VALUES ('d' || OLD.a); END",
};

// Fails with "integer overflow" where `value` is 3, else 1.
std::string overflow_at_3(const std::string& value) {
  return "CASE WHEN " + value + " = 3 THEN abs(-9223372036854775807 - 1) ELSE 1 END";
}
// Fails with "malformed JSON" where `value` is 3, else NULL.
std::string bad_json_at_3(const std::string& value) { return "CASE WHEN " + value + " = 3 THEN json('x{') END"; }

const std::string kOverflow = "error: Runtime error: integer overflow";
const std::string kBadJson = "error: Parse error: malformed JSON";

struct Case {
  const char* name;
  std::string sql;
  std::string error;
};

std::vector<Case> cases() {
  const std::string o = overflow_at_3("a");
  return {
      {"DELETE, WHERE", "DELETE FROM t WHERE " + o, kOverflow},
      {"DELETE, RETURNING", "DELETE FROM t RETURNING " + bad_json_at_3("k"), kBadJson},
      {"DELETE with triggers, WHERE", "DELETE FROM g WHERE " + o, kOverflow},
      {"DELETE with triggers, RETURNING", "DELETE FROM g RETURNING " + bad_json_at_3("k"), kBadJson},
      {"DELETE without rowid, WHERE", "DELETE FROM w WHERE " + o, kOverflow},
      {"UPDATE, WHERE", "UPDATE t SET a = a + 10 WHERE " + o, kOverflow},
      {"UPDATE, SET", "UPDATE t SET a = a + " + o, kOverflow},
      {"UPDATE, RETURNING", "UPDATE t SET a = a + 10 RETURNING " + overflow_at_3("a - 10"), kOverflow},
      {"UPDATE with triggers, SET", "UPDATE g SET a = a + " + o, kOverflow},
      {"UPDATE without rowid, SET", "UPDATE w SET a = a + " + o, kOverflow},
      {"INSERT, VALUES", "INSERT INTO t(a) VALUES (10), (11), (abs(-9223372036854775807 - 1)), (12)", kOverflow},
      {"INSERT one row, RETURNING", "INSERT INTO s(a) VALUES (3) RETURNING " + o, kOverflow},
      {"INSERT rows, RETURNING", "INSERT INTO t(a) VALUES (10), (11), (3) RETURNING " + o, kOverflow},
      {"INSERT with triggers, VALUES", "INSERT INTO g(a) VALUES (10), (11), (json('x{'))", kBadJson},
      {"INSERT with triggers one row, RETURNING", "INSERT INTO g(a) VALUES (3) RETURNING " + o, kOverflow},
      {"INSERT without rowid, VALUES", "INSERT INTO w VALUES (10, 1), (11, 1), (12, json('x{'))", kBadJson},
      {"INSERT ... SELECT, SELECT", "INSERT INTO t(a) SELECT a + " + o + " FROM s", kOverflow},
      {"INSERT ... SELECT, WHERE", "INSERT INTO t(a) SELECT a + 10 FROM s WHERE " + o, kOverflow},
      {"INSERT ... SELECT, RETURNING", "INSERT INTO t(a) SELECT a FROM s RETURNING " + o, kOverflow},
      {"INSERT ... SELECT without rowid, SELECT", "INSERT INTO w SELECT k + 10, " + o + " FROM s", kOverflow},
      {"REPLACE, VALUES", "REPLACE INTO t VALUES (1, 10, 10), (2, 11, 11), (3, json('x{'), 12)", kBadJson},
      {"REPLACE one row, RETURNING", "REPLACE INTO t VALUES (1, 3, 10) RETURNING " + o, kOverflow},
      {"UPSERT, SET", "INSERT INTO t VALUES (1, 1, 9), (2, 3, 8) ON CONFLICT(k) DO UPDATE SET a = " +
                          overflow_at_3("excluded.a"), kOverflow},
      {"UPSERT, WHERE", "INSERT INTO t VALUES (1, 1, 9), (2, 3, 8) ON CONFLICT(k) DO UPDATE SET a = 50 WHERE " +
                            overflow_at_3("excluded.a"), kOverflow},
      {"UPSERT one row, RETURNING",
       "INSERT INTO t VALUES (1, 5, 9) ON CONFLICT(k) DO UPDATE SET a = 3 RETURNING " + o, kOverflow},
      {"UPSERT with triggers, SET", "INSERT INTO g VALUES (1, 1, 9), (2, 3, 8) ON CONFLICT(k) DO UPDATE SET a = " +
                                        overflow_at_3("excluded.a"), kOverflow},
      {"CREATE TABLE AS, SELECT", "CREATE TABLE c AS SELECT k, " + o + " AS x FROM s", kOverflow},
  };
}

// Every statement's rows (or its error) in order, one line each.
std::string run_all(Connection& c, const std::vector<std::string>& statements) {
  std::string out;
  for (const std::string& sql : statements) {
    const std::string rows = query_text(c, sql);
    if (!rows.empty()) out += rows + "\n";
  }
  return out;
}

// What the database holds: every table's rows, the schema's names, and the integrity check.
std::string contents(Connection& c) {
  return run_all(c, {"SELECT 't', * FROM t", "SELECT 's', * FROM s", "SELECT 'w', * FROM w",
                     "SELECT 'g', * FROM g", "SELECT 'log', * FROM log", "SELECT name FROM sqlite_schema",
                     "PRAGMA integrity_check"});
}

// The transaction around the statement: BEGIN ... COMMIT, or SAVEPOINT ... RELEASE.
struct Wrapper {
  const char* open;
  const char* close;
};

// The database a case starts from, how to show it, and the longest value its connection builds.
struct Setting {
  std::vector<std::string> schema;
  std::string (*contents)(Connection&);
  std::size_t value_length_limit = core::kMaxValueLength;
};

Setting default_setting() { return {std::vector<std::string>(std::begin(kSchema), std::end(kSchema)), contents}; }

// The database after `open; INSERT; statement; INSERT; close`, and what the statement gave.
std::pair<std::string, std::string> after(const Wrapper& wrapper, const std::string* statement,
                                          const Setting& setting = default_setting()) {
  auto c = testing::memory_connection();
  c->value_length_limit = setting.value_length_limit;
  for (const std::string& sql : setting.schema) EXPECT_EQ(query_text(*c, sql), "") << sql;
  EXPECT_EQ(run_all(*c, {wrapper.open, "INSERT INTO log VALUES ('before')"}), "");
  const std::string result = statement ? query_text(*c, *statement) : "";
  EXPECT_EQ(run_all(*c, {"INSERT INTO log VALUES ('after')", wrapper.close}), "");
  return {setting.contents(*c), result};
}

// Every case of `cases` run in BEGIN ... COMMIT and in SAVEPOINT ... RELEASE must fail with its error and
// leave the database as the transaction without it leaves it.
void expect_atomic(const std::vector<Case>& cases, const Setting& setting) {
  for (const Wrapper& wrapper : {Wrapper{"BEGIN", "COMMIT"}, Wrapper{"SAVEPOINT sp", "RELEASE sp"}}) {
    const std::string untouched = after(wrapper, nullptr, setting).first;
    ASSERT_NE(untouched.find("log|before\nlog|after\n"), std::string::npos) << untouched;
    ASSERT_NE(untouched.find("\nok\n"), std::string::npos) << untouched;
    for (const Case& k : cases) {
      const auto [held, result] = after(wrapper, &k.sql, setting);
      // The error ends the statement's output (RETURNING rows before it may come first).
      EXPECT_TRUE(result.size() >= k.error.size() && result.ends_with(k.error))
          << wrapper.open << ", " << k.name << ": " << result;
      EXPECT_EQ(held, untouched) << wrapper.open << ", " << k.name;
    }
  }
}

TEST(StatementAtomicity, AFailingStatementLeavesNothingInsideATransaction) {
  expect_atomic(cases(), default_setting());
}

// A value too long to build stops a statement as any other error does. The connection's longest value is
// narrowed to 1000 bytes so that row 3's text of 600 bytes meets it: v || v and the functions that build
// longer text (printf, replace, zeroblob, the JSON builders) fail there, after rows 1 and 2 were done.
// A || between the writes of a DELETE or after a one-row INSERT, REPLACE or UPSERT must open the
// statement's savepoint as a function call there does.
constexpr std::size_t kNarrowLimit = 1000;
const std::string kLongText(600, 'x');
const std::string kTooBig = "error: Runtime error: string or blob too big";

std::string long_value_contents(Connection& c) {
  return run_all(c, {"SELECT 't', k, length(v), u FROM t", "SELECT 'log', * FROM log",
                     "SELECT name FROM sqlite_schema", "PRAGMA integrity_check"});
}

Setting long_value_setting() {
  return {{"CREATE TABLE t(k INTEGER PRIMARY KEY, v, u UNIQUE)",
           "INSERT INTO t VALUES (1, 'a', 1), (2, 'b', 2), (3, '" + kLongText + "', 3), (4, 'd', 4)",
           "CREATE TABLE log(x)"},
          long_value_contents, kNarrowLimit};
}

std::vector<Case> too_long_cases() {
  const std::string lit = "'" + kLongText + "'";
  return {
      {"DELETE, WHERE ||", "DELETE FROM t WHERE v || v IS NOT NULL", kTooBig},
      {"DELETE, WHERE || of a column and a literal", "DELETE FROM t WHERE v || " + lit + " || 'y' > ''", kTooBig},
      {"DELETE, RETURNING ||", "DELETE FROM t RETURNING k, v || v", kTooBig},
      {"DELETE, WHERE printf", "DELETE FROM t WHERE printf('%s%s', v, v) IS NOT NULL", kTooBig},
      {"DELETE, WHERE replace", "DELETE FROM t WHERE replace(v, 'x', 'xx') IS NOT NULL", kTooBig},
      {"DELETE, WHERE zeroblob", "DELETE FROM t WHERE zeroblob(length(v) * 2) IS NOT NULL", kTooBig},
      {"DELETE, RETURNING json_array", "DELETE FROM t RETURNING json_array(v, v)", kTooBig},
      {"DELETE, RETURNING upper of ||", "DELETE FROM t RETURNING upper(v || v)", kTooBig},
      {"UPDATE, RETURNING ||", "UPDATE t SET u = u + 10 RETURNING v || v", kTooBig},
      {"INSERT one row, RETURNING ||", "INSERT INTO t(v) VALUES (" + lit + ") RETURNING v || v", kTooBig},
      {"INSERT one row, RETURNING printf", "INSERT INTO t(v) VALUES (" + lit + ") RETURNING printf('%s%s', v, v)",
       kTooBig},
      {"INSERT ... SELECT, RETURNING ||", "INSERT INTO t(v) SELECT v FROM t RETURNING v || v", kTooBig},
      {"REPLACE one row, RETURNING ||", "REPLACE INTO t VALUES (1, " + lit + ", 1) RETURNING v || v", kTooBig},
      {"REPLACE one row, RETURNING json_object",
       "REPLACE INTO t VALUES (1, " + lit + ", 1) RETURNING json_object('a', v, 'b', v)", kTooBig},
      {"UPSERT one row, RETURNING ||",
       "INSERT INTO t VALUES (1, 'z', 9) ON CONFLICT(k) DO UPDATE SET v = " + lit + " RETURNING v || v", kTooBig},
      {"UPSERT one row, WHERE ||",
       "INSERT INTO t VALUES (3, 'z', 9) ON CONFLICT(k) DO UPDATE SET v = 'n' WHERE v || v IS NOT NULL", kTooBig},
      {"UPSERT, WHERE ||",
       "INSERT INTO t VALUES (1, 'z', 9), (3, 'z', 8) ON CONFLICT(k) DO UPDATE SET v = 'n' WHERE v || v > ''",
       kTooBig},
  };
}

TEST(StatementAtomicity, AValueTooLongToBuildLeavesNothingInsideATransaction) {
  expect_atomic(too_long_cases(), long_value_setting());
}

// The narrowed limit is the connection's alone, and values up to it are built.
TEST(StatementAtomicity, TheLongestValueIsTheConnections) {
  auto narrow = testing::memory_connection();
  narrow->value_length_limit = 10;
  EXPECT_EQ(query_text(*narrow, "SELECT '12345' || '12345', length(printf('%s%s', '12345', '12345'))"),
            "1234512345|10");
  EXPECT_EQ(query_text(*narrow, "SELECT '12345' || '123456'"), kTooBig);
  EXPECT_EQ(query_text(*narrow, "SELECT zeroblob(11)"), kTooBig);
  EXPECT_EQ(query_text(*testing::memory_connection(), "SELECT length('12345' || '123456')"), "11");
}

}  // namespace
}  // namespace quorl
