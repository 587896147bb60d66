// Each firing of a trigger is a run of the trigger's program of its own: what its WHEN clause or body keeps
// "once" (an uncorrelated scalar, IN or EXISTS subquery; the rows of a view, a common table expression or
// a FROM-clause subquery; an automatic index; the values of an IN list) is kept for that firing, and the
// next firing reads it again, with its own NEW and OLD and the writes of the firings before it. So a
// statement that fires a trigger for three rows leaves what three statements of one row each leave.
// Every form below is read in a trigger's body, in its WHEN clause, and in the body of a trigger that the
// first one fires, for INSERT, UPDATE and DELETE, BEFORE and AFTER; each statement of three rows runs in
// one database and its three one-row statements in another built alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz_db.hpp"
#include "row_compare.hpp"
#include "write_twins.hpp"

namespace quorl::metamorphic {
namespace {

// Values a firing reads, written for the firing's row {R} (NEW or OLD). The first ones read log, which
// every firing before them wrote; the others read the row that fired the trigger.
const char* const kForms[] = {
    "(SELECT count(*) FROM log)",
    "(SELECT count(*) FROM vlog)",
    "(SELECT count(*) FROM (SELECT n FROM log) s)",
    "(WITH c AS (SELECT n FROM log) SELECT count(*) FROM c)",
    "EXISTS (SELECT 1 FROM log)",
    "1 IN (SELECT id FROM log)",
    "(SELECT count(*) FROM one JOIN log ON log.id = one.n)",
    "(SELECT count(*) FROM u WHERE u.k = {R}.a)",
    "(SELECT count(*) FROM (SELECT k FROM u WHERE k = {R}.a) s)",
    "EXISTS (SELECT 1 FROM u WHERE k = {R}.b + 1)",
    "{R}.a IN (SELECT k FROM u WHERE k > 1)",
    "(SELECT count(*) FROM u WHERE k IN ({R}.a, {R}.b))",
    "(SELECT count(*) FROM one WHERE n IN ({R}.a, {R}.b, 20, 21, 22, 23, 24, 25, 26, 27, 28))",
    "(SELECT count(*) FROM one JOIN w ON w.k = one.n WHERE one.n = {R}.b)",
};

// Where the form is read; {E} is the event and table the trigger is on, {F} the form.
const char* const kPlaces[] = {
    "CREATE TRIGGER tr {E} BEGIN INSERT INTO log(n) SELECT {F}; END",
    "CREATE TRIGGER tr {E} WHEN coalesce({F}, 0) % 2 = 0 BEGIN INSERT INTO log(n) VALUES ('w'); END",
    "CREATE TRIGGER tr {E} BEGIN INSERT INTO mid(a, b) SELECT {R}.a, {R}.b; END; "
    "CREATE TRIGGER tm AFTER INSERT ON mid BEGIN INSERT INTO log(n) SELECT {F}; END",
};

struct Event {
  const char* trigger;  // {E}
  const char* row;      // {R}
  const char* statement;
  std::vector<const char*> one_row_statements;
};

const Event kEvents[] = {
    {"BEFORE INSERT ON t", "NEW", "INSERT INTO t VALUES (11, 2, 1), (12, 1, 2), (13, 2, 2)",
     {"INSERT INTO t VALUES (11, 2, 1)", "INSERT INTO t VALUES (12, 1, 2)", "INSERT INTO t VALUES (13, 2, 2)"}},
    {"AFTER INSERT ON t", "NEW", "INSERT INTO t SELECT id + 10, b, a FROM t",
     {"INSERT INTO t VALUES (11, 1, 1)", "INSERT INTO t VALUES (12, 2, 2)", "INSERT INTO t VALUES (13, 2, 1)"}},
    {"BEFORE UPDATE ON t", "OLD", "UPDATE t SET b = b + 1",
     {"UPDATE t SET b = b + 1 WHERE id = 1", "UPDATE t SET b = b + 1 WHERE id = 2",
      "UPDATE t SET b = b + 1 WHERE id = 3"}},
    {"AFTER UPDATE OF a ON t", "NEW", "UPDATE t SET a = 3 - a WHERE id > 0",
     {"UPDATE t SET a = 3 - a WHERE id = 1", "UPDATE t SET a = 3 - a WHERE id = 2",
      "UPDATE t SET a = 3 - a WHERE id = 3"}},
    {"BEFORE DELETE ON t", "OLD", "DELETE FROM t",
     {"DELETE FROM t WHERE id = 1", "DELETE FROM t WHERE id = 2", "DELETE FROM t WHERE id = 3"}},
    {"AFTER DELETE ON t", "OLD", "DELETE FROM t WHERE a > 0",
     {"DELETE FROM t WHERE id = 1", "DELETE FROM t WHERE id = 2", "DELETE FROM t WHERE id = 3"}},
};

const char* const kSetup[] = {
    "CREATE TABLE t(id INTEGER PRIMARY KEY, a INTEGER, b INTEGER)",
    "INSERT INTO t VALUES (1, 1, 1), (2, 2, 2), (3, 1, 2)",
    "CREATE TABLE u(k INTEGER)",
    "CREATE INDEX u_k ON u(k)",
    "INSERT INTO u VALUES (1), (2), (2)",
    "CREATE TABLE w(k INTEGER)",
    "INSERT INTO w VALUES (1), (2), (2), (3)",
    "CREATE TABLE one(n INTEGER)",
    "INSERT INTO one VALUES (1), (2), (3), (4), (5), (6), (7), (8)",
    "CREATE TABLE log(id INTEGER PRIMARY KEY, n)",
    "CREATE VIEW vlog AS SELECT n FROM log",
    "CREATE TABLE mid(id INTEGER PRIMARY KEY, a INTEGER, b INTEGER)",
};

// The statements of the setup with the trigger of `place` reading `form` on `event`.
std::vector<std::string> setup_with(const std::string& place, const std::string& form, const Event& event) {
  std::vector<std::string> out(std::begin(kSetup), std::end(kSetup));
  std::string triggers = replace_all(replace_all(place, "{F}", form), "{E}", event.trigger);
  triggers = replace_all(triggers, "{R}", event.row);
  // The nested trigger on mid reads its own NEW row, which holds the first one's a and b.
  for (std::size_t at = 0, end; at < triggers.size(); at = end + 2) {
    end = triggers.find("; CREATE TRIGGER", at);
    if (end == std::string::npos) end = triggers.size();
    std::string one = triggers.substr(at, end - at);
    if (one.find(" ON mid ") != std::string::npos) one = replace_all(one, std::string(event.row) + ".", "NEW.");
    out.push_back(one);
  }
  return out;
}

std::string rows_of(FuzzDb& db, const std::string& sql) {
  const Outcome o = db.run(sql);
  return o.ok ? rows_text(o.rows, 100) : "error: " + o.error;
}

TEST(TriggerFiringTwins, EachFiringReadsAgainWhatItsProgramKeepsOnce) {
  for (const Event& event : kEvents) {
    for (const char* place : kPlaces) {
      for (const char* form : kForms) {
        const std::vector<std::string> setup = setup_with(place, form, event);
        const std::string label = std::string(event.statement) + " with " + setup.back();
        FuzzDb rows_at_once;
        FuzzDb row_by_row;
        for (const std::string& s : setup) {
          ASSERT_TRUE(rows_at_once.run(s).ok) << s;
          ASSERT_TRUE(row_by_row.run(s).ok) << s;
        }
        const Outcome all = rows_at_once.run(event.statement);
        ASSERT_TRUE(all.ok) << label << ": " << all.error;
        for (const char* one : event.one_row_statements) {
          const Outcome o = row_by_row.run(one);
          ASSERT_TRUE(o.ok) << label << ": " << one << ": " << o.error;
        }
        // The rows are read without an index, and both databases pass integrity_check.
        for (const char* read : {"SELECT id, n FROM log NOT INDEXED", "SELECT id, a, b FROM t NOT INDEXED",
                                 "SELECT id, a, b FROM mid NOT INDEXED"}) {
          EXPECT_EQ(rows_of(rows_at_once, read), rows_of(row_by_row, read)) << label << "\n" << read;
        }
        EXPECT_EQ(rows_of(rows_at_once, "PRAGMA integrity_check"), "    'ok'\n") << label;
        EXPECT_EQ(rows_of(row_by_row, "PRAGMA integrity_check"), "    'ok'\n") << label;
      }
    }
  }
}

}  // namespace
}  // namespace quorl::metamorphic
