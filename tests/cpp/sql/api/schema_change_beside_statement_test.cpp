// A schema change made on a connection while another statement of the same connection is open (a caller's
// cursor loop, a result read lazily). A change that frees a tree the open statement reads (DROP TABLE,
// DROP INDEX), moves its root (with auto-vacuum, a dropped tree's place is taken by the last root), or
// rewrites its rows in another layout (DROP COLUMN) is refused with "database table is locked" (naming the
// tree) until the open statement is reset or finalized, and changes nothing; a change that leaves the
// statement's trees where they are is made, and the statement goes on. Either way the open statement
// returns exactly the rows it returns with nothing beside it: never another table's rows, rows shifted by
// a column, or a false report of a corrupt file, also after the freed pages are written again. Every
// change meets every kind of open statement, with and without auto-vacuum, and each case ends with
// integrity_check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_fixture.hpp"

namespace quorl {
namespace {

using testing::query_text;
using testing::rest_of;

// The refusal names the tree and what to do.
bool locked(const std::string& result) {
  return result.starts_with("error: Locking error: database table is locked: ") &&
         result.ends_with(" is being read by another statement of this connection; finish or reset that "
                          "statement, then try again");
}

// Tables made in this order, so that with auto-vacuum the root of the last one (l) takes the place of a
// tree dropped before it.
void make_tables(Connection& c, bool auto_vacuum) {
  std::vector<std::string> statements;
  if (auto_vacuum) statements.push_back("PRAGMA auto_vacuum = FULL");
  for (const char* sql : {
           "CREATE TABLE a(id INTEGER PRIMARY KEY, k INTEGER, v TEXT)",
           "CREATE TABLE b(id INTEGER PRIMARY KEY, k INTEGER, v TEXT, w INTEGER)",
           "CREATE INDEX b_k ON b(k)",
           "CREATE TABLE c(id INTEGER PRIMARY KEY, k INTEGER)",
           "CREATE TABLE z(id INTEGER PRIMARY KEY, k INTEGER, v TEXT)",
           "CREATE INDEX z_k ON z(k)",
           "CREATE TABLE l(id INTEGER PRIMARY KEY, k INTEGER, v TEXT)",
       }) {
    statements.push_back(sql);
  }
  for (const std::string& sql : statements) ASSERT_EQ(query_text(c, sql), "") << sql;
  // 1000 rows of about 60 bytes: some 17 pages for each table, more for the index.
  std::string values;
  for (int id = 1; id <= 1000; ++id) {
    const int k = static_cast<int>((static_cast<long long>(id) * 7919) % 10007);
    values += std::string(values.empty() ? "" : ", ") + "(" + std::to_string(id) + ", " + std::to_string(k) +
              ", printf('%d-', " + std::to_string(id) + ") || hex(zeroblob(24)), " + std::to_string(id * 10) + ")";
  }
  ASSERT_EQ(query_text(c, "INSERT INTO b VALUES " + values), "");
  for (const char* table : {"a", "z", "l"}) {
    ASSERT_EQ(query_text(c, std::string("INSERT INTO ") + table + " SELECT id, -k, 'other ' || v FROM b"), "");
  }
  ASSERT_EQ(query_text(c, "INSERT INTO c SELECT id, k FROM b WHERE id % 3 = 0"), "");
}

// The open statements: each is stepped part of the way, then meets the change.
struct Open {
  const char* name;
  const char* sql;
  int steps;  // rows read before the change
};

const Open kOpens[] = {
    {"table walk", "SELECT id, k, v, w FROM b", 300},
    {"index walk", "SELECT id, k FROM b INDEXED BY b_k WHERE k >= 0", 300},
    {"index walk to the rows", "SELECT id, v, w FROM b INDEXED BY b_k WHERE k >= 0", 300},
    {"walk of another table", "SELECT id, k FROM c", 100},
    {"walk of the last table", "SELECT id, k, v FROM l", 300},
    {"aggregate half-stepped", "SELECT id / 100, count(*), sum(w), max(v) FROM b GROUP BY id / 100", 7},
    {"aggregate over the index", "SELECT k / 1000, count(*), min(id) FROM b INDEXED BY b_k WHERE k >= 0 GROUP BY 1", 4},
    {"compound reaching b later", "SELECT id, k FROM c UNION ALL SELECT id, k FROM b", 100},
    {"subquery of b per row", "SELECT id, (SELECT count(*) FROM b WHERE b.id < c.id) FROM c", 100},
};

// The changes, each of a kind that frees, moves or rewrites a tree.
const char* const kChanges[] = {
    "DROP TABLE b",
    "DROP INDEX b_k",
    "DROP TABLE a",
    "DROP TABLE z",
    "DROP TABLE c",
    "ALTER TABLE b DROP COLUMN v",
    "ALTER TABLE c DROP COLUMN k",
    // With auto-vacuum, a new root takes the page after the last root and moves what was there.
    "CREATE TABLE n(x)",
    "CREATE INDEX b_w ON b(w)",
};

// Writes that take pages again: freed ones, and with auto-vacuum the roots given back.
void write_over_freed_pages(Connection& c) {
  ASSERT_EQ(query_text(c, "CREATE TABLE later(id INTEGER PRIMARY KEY, v TEXT)"), "");
  ASSERT_EQ(query_text(c, "CREATE INDEX later_v ON later(v)"), "");
  std::string values;
  for (int id = 100; id < 1600; ++id) values += std::string(values.empty() ? "" : ", ") + "(" + std::to_string(id) +
                                                ", 'later row " + std::to_string(id) + "')";
  ASSERT_EQ(query_text(c, "INSERT INTO later VALUES " + values), "");
}

void change_beside(const Open& open, const std::string& change, bool auto_vacuum) {
  SCOPED_TRACE(std::string(change) + " beside the " + open.name + (auto_vacuum ? ", auto-vacuum" : ""));
  auto c = testing::memory_connection();
  ASSERT_NO_FATAL_FAILURE(make_tables(*c, auto_vacuum));
  auto plain = c->prepare(open.sql);
  ASSERT_TRUE(plain.ok());
  const std::vector<std::string> expected = rest_of(**plain);
  ASSERT_GT(expected.size(), static_cast<std::size_t>(open.steps));
  plain->reset();

  auto s = c->prepare(open.sql);
  ASSERT_TRUE(s.ok());
  std::vector<std::string> seen;
  for (int i = 0; i < open.steps; ++i) seen.push_back(testing::step_text(**s));
  const std::string made = query_text(*c, change);
  if (locked(made)) {
    // Refused: nothing changed; the statement reads on, and once it is reset the change is made.
    EXPECT_EQ(rest_of(**s, seen), expected);
    EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
    (*s)->reset();
    EXPECT_EQ(query_text(*c, change), "");
  } else {
    ASSERT_EQ(made, "");
    ASSERT_NO_FATAL_FAILURE(write_over_freed_pages(*c));
    EXPECT_EQ(rest_of(**s, seen), expected);
  }
  EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
}

TEST(SchemaChangeBesideStatement, AChangeUnderAnOpenStatementIsRefusedOrLeavesItsRowsRight) {
  for (bool auto_vacuum : {false, true}) {
    for (const Open& open : kOpens) {
      for (const char* change : kChanges) change_beside(open, change, auto_vacuum);
    }
  }
}

// The plain cases by name: a drop of the tree a walk reads, the move of its root, and DROP COLUMN of its
// table are refused while it is open and made once it is reset; a finalized statement lets them through
// too, and so does one stepped to its end.
TEST(SchemaChangeBesideStatement, TheChangeIsRefusedUntilTheStatementIsResetOrFinalized) {
  struct Case {
    const char* open;
    const char* change;
    bool auto_vacuum;
  };
  const Case kCases[] = {
      {"SELECT id FROM b", "DROP TABLE b", false},
      {"SELECT id FROM b INDEXED BY b_k WHERE k >= 0", "DROP INDEX b_k", false},
      {"SELECT id FROM b", "ALTER TABLE b DROP COLUMN v", false},
      // l's root is the last: dropping a or z moves it into their place.
      {"SELECT id FROM l", "DROP TABLE a", true},
      {"SELECT id FROM l", "DROP TABLE z", true},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(std::string(k.change) + " beside " + k.open);
    for (const char* ending : {"reset", "finalized", "stepped to its end"}) {
      auto c = testing::memory_connection();
      ASSERT_NO_FATAL_FAILURE(make_tables(*c, k.auto_vacuum));
      auto s = c->prepare(k.open);
      ASSERT_TRUE(s.ok());
      ASSERT_FALSE(testing::step_text(**s).starts_with("error"));
      EXPECT_TRUE(locked(query_text(*c, k.change)));
      EXPECT_TRUE(locked(query_text(*c, k.change)));
      if (std::string(ending) == "reset") (*s)->reset();
      if (std::string(ending) == "finalized") (*s).reset();
      if (std::string(ending) == "stepped to its end") {
        const std::vector<std::string> rest = rest_of(**s);
        ASSERT_TRUE(rest.empty() || !rest.back().starts_with("error")) << rest.back();
      }
      EXPECT_EQ(query_text(*c, k.change), "") << ending;
      EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
    }
  }
}

}  // namespace
}  // namespace quorl
