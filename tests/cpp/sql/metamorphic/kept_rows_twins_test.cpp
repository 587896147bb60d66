// A view, a common table expression, a FROM-clause subquery or a join with an automatic index read inside
// a write gives, at each read, the rows its table holds at that moment, as the direct read of the table
// does: the statement's own writes (a trigger that fills the table read, a chain of triggers, the
// statement writing the table it reads) are seen by every form alike. Each form of a counting subquery
// runs in one database and the direct form in another built alike; both end with the same rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "write_twins.hpp"

namespace quorl::metamorphic {
namespace {

// Forms of "how many rows of table {r} hold k = {key}"; the first is the direct read. {vr} is a view of
// {r}, {vvr} a view of that view.
const char* const kForms[] = {
    "(SELECT count(*) FROM {r} s WHERE s.k = {key})",
    "(SELECT count(*) FROM {vr} s WHERE s.k = {key})",
    "(SELECT count(*) FROM {vvr} s WHERE s.k = {key})",
    "(WITH c AS (SELECT k FROM {r}) SELECT count(*) FROM c s WHERE s.k = {key})",
    "(SELECT count(*) FROM (SELECT k FROM {r}) s WHERE s.k = {key})",
    "(SELECT count(*) FROM (SELECT k FROM {r} UNION ALL SELECT k FROM {r} WHERE 0) s WHERE s.k = {key})",
    "(SELECT count(*) FROM one, {r} s WHERE one.n = {key} AND s.k = one.n)",
    "(SELECT count(*) FROM one JOIN (SELECT k FROM {vr}) s ON s.k = one.n WHERE one.n = {key})",
};

struct Writer {
  const char* what;
  std::vector<const char*> triggers;
  const char* statement;  // {f:KEY} stands for the form with {key} = KEY
};

// The table read is u (r = u) unless the writer reads its own target t2 (r = t2).
const Writer kWriters[] = {
    {"AFTER UPDATE fills the table read",
     {"CREATE TRIGGER tr AFTER UPDATE ON t BEGIN INSERT INTO u VALUES (new.y); END"},
     "UPDATE t SET x = {f:t.y}"},
    {"BEFORE UPDATE fills the table read",
     {"CREATE TRIGGER tr BEFORE UPDATE ON t BEGIN INSERT INTO u VALUES (old.y); END"},
     "UPDATE t SET x = {f:t.y} WHERE id > 1"},
    {"a chain of triggers fills the table read",
     {"CREATE TRIGGER tr AFTER UPDATE ON t BEGIN INSERT INTO mid VALUES (new.y); END",
      "CREATE TRIGGER tm AFTER INSERT ON mid BEGIN INSERT INTO u VALUES (new.k), (new.k + 1); END"},
     "UPDATE t SET x = {f:t.y} + {f:t.y + 1}"},
    {"DELETE ... RETURNING with AFTER DELETE filling the table read",
     {"CREATE TRIGGER tr AFTER DELETE ON t BEGIN INSERT INTO u VALUES (old.y); END"},
     "DELETE FROM t WHERE id > 0 RETURNING id, {f:t.y}"},
    {"INSERT ... SELECT with AFTER INSERT filling the table read",
     {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO u VALUES (new.y); END"},
     "INSERT INTO t(id, x, y) SELECT id + 10, {f:src.y}, y FROM src"},
    {"a trigger's body reads the table its statement fills",
     {"CREATE TRIGGER tr AFTER UPDATE ON t BEGIN INSERT INTO u VALUES (new.y); "
      "INSERT INTO log SELECT new.id, {f:new.y}; END"},
     "UPDATE t SET x = x + 1"},
    {"UPDATE reading its own target",
     {},
     "UPDATE t2 SET k = 10 + {f:t2.y + 3}"},
    {"DELETE ... RETURNING reading its own target",
     {},
     "DELETE FROM t2 WHERE id < 4 RETURNING id, {f:t2.k}"},
    {"AFTER UPDATE rewrites a row of the table read with the values it holds",
     {"CREATE TRIGGER tr AFTER UPDATE ON t BEGIN UPDATE u SET k = k WHERE k = new.y; END"},
     "UPDATE t SET x = {f:t.y}"},
    {"AFTER UPDATE moves and adds rows of the table read",
     {"CREATE TRIGGER tr AFTER UPDATE ON t BEGIN UPDATE u SET k = k + 1 WHERE k = new.y; "
      "INSERT INTO u VALUES (new.y); END"},
     "UPDATE t SET x = {f:t.y} + {f:t.y + 1}"},
    {"AFTER UPDATE matches no row of the table read",
     {"CREATE TRIGGER tr AFTER UPDATE ON t BEGIN UPDATE u SET k = k WHERE k = -1; DELETE FROM u WHERE k < 0; END"},
     "UPDATE t SET x = {f:t.y}"},
    {"INSERT ... SELECT whose AFTER INSERT removes rows of the table read",
     {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO u VALUES (new.y), (new.y); "
      "DELETE FROM u WHERE rowid = (SELECT min(rowid) FROM u); END"},
     "INSERT INTO t(id, x, y) SELECT id + 10, {f:src.y}, y FROM src"},
    {"a WHERE read before any write",
     {"CREATE TRIGGER tr AFTER UPDATE ON t BEGIN INSERT INTO u VALUES (new.y); END"},
     "UPDATE t SET x = x + 1 WHERE {f:t.y} < 2"},
};

const char* const kSetup[] = {
    "CREATE TABLE t(id INTEGER PRIMARY KEY, x INTEGER, y INTEGER)",
    "INSERT INTO t VALUES (1, 0, 1), (2, 0, 1), (3, 0, 2), (4, 0, 1), (5, 0, 2)",
    "CREATE TABLE u(k INTEGER)",
    "INSERT INTO u VALUES (2)",
    "CREATE TABLE mid(k INTEGER)",
    "CREATE TABLE log(id INTEGER, n INTEGER)",
    "CREATE TABLE one(n INTEGER)",
    "INSERT INTO one VALUES (1), (2), (3), (4), (5), (6), (7), (8), (9), (10), (11), (12), (13)",
    "CREATE TABLE src(id INTEGER PRIMARY KEY, y INTEGER)",
    "INSERT INTO src VALUES (1, 1), (2, 2), (3, 1), (10, 1), (11, 2)",
    "CREATE TABLE t2(id INTEGER PRIMARY KEY, k INTEGER, y INTEGER)",
    "INSERT INTO t2 VALUES (1, 5, 7), (2, 5, 7), (3, 5, 7), (4, 4, 9)",
    "CREATE VIEW vu AS SELECT k FROM u",
    "CREATE VIEW vvu AS SELECT k FROM vu",
    "CREATE VIEW vt2 AS SELECT k FROM t2",
    "CREATE VIEW vvt2 AS SELECT k FROM vt2",
};

// The statement with each {f:KEY} written in the form.
std::string with_form(std::string statement, const std::string& form, const std::string& table) {
  for (std::size_t at = statement.find("{f:"); at != std::string::npos; at = statement.find("{f:")) {
    const std::size_t end = statement.find('}', at);
    const std::string key = statement.substr(at + 3, end - at - 3);
    std::string f = replace_all(form, "{key}", key);
    f = replace_all(replace_all(replace_all(f, "{vvr}", "vv" + table), "{vr}", "v" + table), "{r}", table);
    statement.replace(at, end + 1 - at, f);
  }
  return statement;
}

TEST(KeptRowsTwins, EveryFormReadInsideAWriteSeesTheStatementsOwnWrites) {
  for (const Writer& w : kWriters) {
    const std::string statement = w.statement;
    const std::string table = statement.find("t2") != std::string::npos ? "t2" : "u";
    // A trigger's body reads in the form as well.
    auto setup = [&](const char* form) {
      std::vector<std::string> out(std::begin(kSetup), std::end(kSetup));
      for (const char* trigger : w.triggers) out.push_back(with_form(trigger, form, table));
      return out;
    };
    for (const char* form : kForms) {
      TwinWrite c{std::string(w.what) + " read as " + form, setup(form), with_form(statement, form, table),
                  with_form(statement, kForms[0], table),
                  {{"SELECT * FROM t", "SELECT * FROM t"}, {"SELECT * FROM t2", "SELECT * FROM t2"},
                   {"SELECT * FROM u", "SELECT * FROM u"}, {"SELECT * FROM log", "SELECT * FROM log"}},
                  true, setup(kForms[0])};
      EXPECT_EQ(twin_difference(c), "");
    }
  }
}

}  // namespace
}  // namespace quorl::metamorphic
