// A write with RETURNING is done whole at its first step and its rows are handed out after it: a caller that
// reads the first row and resets or drops the statement (as most wrappers do) keeps the write, committed
// in auto-commit mode, also across a reopening of the file; a statement run on the same connection between
// its rows is a statement of its own; and the write's failure comes at the first step, before any row,
// undoing that statement alone. Each write is held to its plain form: the same write one row at a time,
// without RETURNING, on a database made the same way, read back NOT INDEXED with the integrity check.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "child_process.hpp"

namespace quorl {
namespace {

using testing::open_connection;
using testing::query_text;

const std::vector<std::string> kSchema = {
    "CREATE TABLE t(id INTEGER PRIMARY KEY, u UNIQUE, v)",
    "CREATE INDEX t_v ON t(v)",
    "INSERT INTO t VALUES (1, 10, 'a'), (2, 20, 'b'), (3, 30, 'c'), (4, 40, 'd')",
    "CREATE TABLE w(k PRIMARY KEY, v) WITHOUT ROWID",
    "INSERT INTO w VALUES (1, 'a'), (2, 'b')",
    "CREATE TABLE g(id INTEGER PRIMARY KEY, v)",
    "INSERT INTO g VALUES (1, 'a'), (2, 'b'), (3, 'c')",
    "CREATE TABLE log(x)",
    "CREATE TRIGGER g_i AFTER INSERT ON g BEGIN INSERT INTO log VALUES ('i' || NEW.id); END",
    "CREATE TRIGGER g_u AFTER UPDATE ON g BEGIN INSERT INTO log VALUES ('u' || NEW.id || NEW.v); END",
    "CREATE TRIGGER g_d BEFORE DELETE ON g BEGIN INSERT INTO log VALUES ('d' || OLD.id); END",
};

// Every table read NOT INDEXED, in a fixed order, and the integrity check.
std::string contents(Connection& c) {
  std::string out;
  for (const char* sql : {"SELECT 't', * FROM t NOT INDEXED ORDER BY id", "SELECT 'w', * FROM w NOT INDEXED ORDER BY k",
                          "SELECT 'g', * FROM g NOT INDEXED ORDER BY id", "SELECT 'log', * FROM log",
                          "PRAGMA integrity_check"}) {
    out += query_text(c, sql) + "\n";
  }
  return out;
}

// A new database file in `dir` made by the schema.
std::shared_ptr<Connection> made(const testing::TempDir& dir, const std::string& name) {
  auto c = open_connection(dir.file(name));
  // What is kept is what a reopening reads; whether it outlives a power failure is not asked here.
  EXPECT_EQ(query_text(*c, "PRAGMA synchronous = OFF"), "");
  for (const std::string& sql : kSchema) EXPECT_EQ(query_text(*c, sql), "") << sql;
  return c;
}

StepResult step_past_io(Statement& s, std::string* error = nullptr) {
  for (;;) {
    auto r = s.step();
    if (!r.ok()) {
      if (error) *error = r.error().to_string();
      else ADD_FAILURE() << r.error().to_string();
      return StepResult::Done;
    }
    if (*r != StepResult::IO) return *r;
    EXPECT_TRUE(s.run_once().ok());
  }
}

struct Case {
  const char* name;
  const char* statement;           // with RETURNING
  std::vector<const char*> plain;  // the same write, one row at a time
  std::size_t rows;                // what RETURNING gives
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"INSERT of one row",
       "INSERT INTO t(u, v) VALUES (50, 'e') RETURNING id",
       {"INSERT INTO t(u, v) VALUES (50, 'e')"},
       1},
      {"INSERT of rows",
       "INSERT INTO t(u, v) VALUES (50, 'e'), (60, 'f'), (70, 'g') RETURNING id, u",
       {"INSERT INTO t(u, v) VALUES (50, 'e')", "INSERT INTO t(u, v) VALUES (60, 'f')",
        "INSERT INTO t(u, v) VALUES (70, 'g')"},
       3},
      {"INSERT ... SELECT of its own table",
       "INSERT INTO t(u, v) SELECT u + 100, v FROM t RETURNING id",
       {"INSERT INTO t(u, v) VALUES (110, 'a')", "INSERT INTO t(u, v) VALUES (120, 'b')",
        "INSERT INTO t(u, v) VALUES (130, 'c')", "INSERT INTO t(u, v) VALUES (140, 'd')"},
       4},
      {"UPDATE by rowid",
       "UPDATE t SET v = v || '!' WHERE id > 1 RETURNING id",
       {"UPDATE t SET v = v || '!' WHERE id = 2", "UPDATE t SET v = v || '!' WHERE id = 3",
        "UPDATE t SET v = v || '!' WHERE id = 4"},
       3},
      {"UPDATE through an index of a UNIQUE column",
       "UPDATE t SET u = u + 1 WHERE v >= 'b' RETURNING u",
       {"UPDATE t SET u = 21 WHERE id = 2", "UPDATE t SET u = 31 WHERE id = 3", "UPDATE t SET u = 41 WHERE id = 4"},
       3},
      {"DELETE",
       "DELETE FROM t WHERE id >= 2 RETURNING v",
       {"DELETE FROM t WHERE id = 2", "DELETE FROM t WHERE id = 3", "DELETE FROM t WHERE id = 4"},
       3},
      {"UPSERT DO UPDATE",
       "INSERT INTO t(id, u, v) VALUES (1, 11, 'x'), (9, 90, 'y') ON CONFLICT(id) DO UPDATE SET v = excluded.v "
       "RETURNING id, v",
       {"UPDATE t SET v = 'x' WHERE id = 1", "INSERT INTO t VALUES (9, 90, 'y')"},
       2},
      {"UPSERT DO NOTHING",
       "INSERT INTO t(u, v) VALUES (10, 'x'), (80, 'y'), (90, 'z') ON CONFLICT DO NOTHING RETURNING id",
       {"INSERT INTO t(u, v) VALUES (80, 'y')", "INSERT INTO t(u, v) VALUES (90, 'z')"},
       2},
      {"REPLACE deleting two rows",
       "REPLACE INTO t(id, u, v) VALUES (2, 30, 'r') RETURNING id",
       {"DELETE FROM t WHERE id = 2", "DELETE FROM t WHERE id = 3", "INSERT INTO t VALUES (2, 30, 'r')"},
       1},
      {"INSERT without rowid",
       "INSERT INTO w VALUES (3, 'c'), (4, 'd') RETURNING k",
       {"INSERT INTO w VALUES (3, 'c')", "INSERT INTO w VALUES (4, 'd')"},
       2},
      {"UPDATE without rowid",
       "UPDATE w SET v = v || '!' RETURNING k",
       {"UPDATE w SET v = 'a!' WHERE k = 1", "UPDATE w SET v = 'b!' WHERE k = 2"},
       2},
      {"DELETE without rowid",
       "DELETE FROM w RETURNING k",
       {"DELETE FROM w WHERE k = 1", "DELETE FROM w WHERE k = 2"},
       2},
      {"INSERT into a table whose trigger writes another",
       "INSERT INTO g(v) VALUES ('x'), ('y') RETURNING id",
       {"INSERT INTO g(v) VALUES ('x')", "INSERT INTO g(v) VALUES ('y')"},
       2},
      {"UPDATE of a table whose trigger writes another",
       "UPDATE g SET v = v || '!' RETURNING id",
       {"UPDATE g SET v = 'a!' WHERE id = 1", "UPDATE g SET v = 'b!' WHERE id = 2",
        "UPDATE g SET v = 'c!' WHERE id = 3"},
       3},
      {"DELETE from a table whose trigger writes another",
       "DELETE FROM g WHERE id < 3 RETURNING id",
       {"DELETE FROM g WHERE id = 1", "DELETE FROM g WHERE id = 2"},
       2},
  };
  return all;
}

// The plain form's database, read back.
std::string plain_contents(const testing::TempDir& dir, const Case& k) {
  auto c = made(dir, "plain.db");
  for (const char* sql : k.plain) EXPECT_EQ(query_text(*c, sql), "") << sql;
  return contents(*c);
}

// Stepped once (its first row read), then reset or dropped, in auto-commit mode or inside BEGIN ...
// COMMIT: the file, opened anew, holds what the plain form leaves.
TEST(ReturningWriteWhole, AResetOrDropAfterTheFirstRowKeepsTheWrite) {
  for (const Case& k : cases()) {
    testing::TempDir dir;
    const std::string expected = plain_contents(dir, k);
    for (const bool drop : {false, true}) {
      for (const bool in_transaction : {false, true}) {
        SCOPED_TRACE(std::string(k.name) + (drop ? ", dropped" : ", reset") + (in_transaction ? ", in BEGIN" : ""));
        const std::string name = std::string("w") + (drop ? "d" : "r") + (in_transaction ? "t" : "a") + ".db";
        {
          auto c = made(dir, name);
          if (in_transaction) {
            ASSERT_EQ(query_text(*c, "BEGIN"), "");
          }
          auto prepared = c->prepare(k.statement);
          ASSERT_TRUE(prepared.ok()) << prepared.error().to_string();
          std::unique_ptr<Statement> s = std::move(*prepared);
          ASSERT_EQ(step_past_io(*s), StepResult::Row);
          if (drop) s.reset();
          else s->reset();
          EXPECT_EQ(c->auto_commit, !in_transaction);
          if (in_transaction) {
            ASSERT_EQ(query_text(*c, "COMMIT"), "");
          }
        }
        auto reopened = open_connection(dir.file(name));
        EXPECT_EQ(contents(*reopened), expected);
      }
    }
  }
}

// Read to its end, the statement hands out every row once, and the write is the plain form's.
TEST(ReturningWriteWhole, EveryRowIsHandedOutOnce) {
  for (const Case& k : cases()) {
    SCOPED_TRACE(k.name);
    testing::TempDir dir;
    const std::string expected = plain_contents(dir, k);
    auto c = made(dir, "w.db");
    auto rows = testing::query_rows(*c, k.statement);
    ASSERT_TRUE(rows.ok()) << rows.error().to_string();
    EXPECT_EQ(rows->size(), k.rows);
    EXPECT_EQ(contents(*c), expected);
  }
}

// A statement run between the rows on the same connection in auto-commit mode is one of its own: reset
// after it, the RETURNING write keeps it, and a failing RETURNING write fails at its first step, before
// that statement runs, leaving nothing of itself.
TEST(ReturningWriteWhole, AStatementBetweenItsRowsIsOneOfItsOwn) {
  testing::TempDir dir;
  {
    auto c = made(dir, "w.db");
    auto s = c->prepare("UPDATE t SET v = v || '!' RETURNING id");
    ASSERT_TRUE(s.ok());
    ASSERT_EQ(step_past_io(**s), StepResult::Row);
    EXPECT_EQ(query_text(*c, "INSERT INTO log VALUES ('between')"), "");
    EXPECT_EQ(query_text(*c, "SELECT changes()"), "1");
    (*s)->reset();

    auto failing = c->prepare("INSERT INTO t(u, v) VALUES (50, 'e'), (60, 'f'), (10, 'again') RETURNING id");
    ASSERT_TRUE(failing.ok());
    std::string error;
    EXPECT_EQ(step_past_io(**failing, &error), StepResult::Done);
    EXPECT_NE(error.find("UNIQUE constraint failed: t.u"), std::string::npos) << error;
    EXPECT_FALSE((*failing)->has_row());
    EXPECT_EQ(query_text(*c, "INSERT INTO log VALUES ('after the failure')"), "");
    EXPECT_EQ(query_text(*c, "SELECT changes()"), "1");
    (*failing)->reset();
    EXPECT_TRUE(c->auto_commit);
  }
  auto reopened = open_connection(dir.file("w.db"));
  EXPECT_EQ(query_text(*reopened, "SELECT group_concat(v, ',') FROM (SELECT v FROM t NOT INDEXED ORDER BY id)"),
            "a!,b!,c!,d!");
  EXPECT_EQ(query_text(*reopened, "SELECT group_concat(x, ',') FROM log"), "between,after the failure");
  EXPECT_EQ(query_text(*reopened, "SELECT count(*) FROM t NOT INDEXED WHERE u >= 50"), "0");
  EXPECT_EQ(query_text(*reopened, "PRAGMA integrity_check"), "ok");
}

// An interruption while the rows are handed out stops the handing out: the write is done and stays.
TEST(ReturningWriteWhole, AnInterruptionAfterTheWriteKeepsIt) {
  testing::TempDir dir;
  {
    auto c = made(dir, "w.db");
    auto s = c->prepare("DELETE FROM t WHERE id > 1 RETURNING id");
    ASSERT_TRUE(s.ok());
    ASSERT_EQ(step_past_io(**s), StepResult::Row);
    (*s)->state().interrupt_requested.store(true);
    EXPECT_EQ(step_past_io(**s), StepResult::Interrupt);
    EXPECT_EQ(step_past_io(**s), StepResult::Interrupt);
    EXPECT_TRUE(c->auto_commit);
  }
  auto reopened = open_connection(dir.file("w.db"));
  EXPECT_EQ(query_text(*reopened, "SELECT id FROM t NOT INDEXED"), "1");
  EXPECT_EQ(query_text(*reopened, "PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace quorl
