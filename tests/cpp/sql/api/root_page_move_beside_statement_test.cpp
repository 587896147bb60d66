// With auto-vacuum every root page lies before the other pages, so a new tree (CREATE TABLE, CREATE INDEX,
// the table of CREATE TABLE AS) takes the page after the last root and moves whatever page was there to the
// end of the file. Here that page is one of the pages of the table that an open statement of the same
// connection is walking, rows half read: the move must leave the walk on the same rows, so that stepping on
// gives exactly the rows it gives alone. The same for a CREATE that is refused after it moved the page (a
// UNIQUE index over duplicates, a CREATE TABLE AS whose SELECT fails), whose statement rollback moves the
// page back; in autocommit, inside BEGIN ... COMMIT and inside SAVEPOINT ... RELEASE; with auto_vacuum
// FULL and INCREMENTAL. Every case ends with integrity_check and the table read again whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_fixture.hpp"

namespace quorl {
namespace {

using testing::query_text;
using testing::rest_of;
using testing::step_text;

// Tables a and w, then t last: t's own pages follow its root, and the first of them is the one the next
// new root takes. t has 1,200 rows of some 130 bytes, over a few levels of pages; w's index is the tree a
// CREATE INDEX on t passes by.
void make_tables(Connection& c, const char* vacuum_mode) {
  for (const std::string& sql : {
           std::string("PRAGMA auto_vacuum = ") + vacuum_mode,
           std::string("CREATE TABLE a(x)"),
           std::string("CREATE TABLE w(id INTEGER PRIMARY KEY, k INTEGER)"),
           std::string("CREATE INDEX w_k ON w(k)"),
           std::string("CREATE TABLE t(id INTEGER PRIMARY KEY, g INTEGER, k INTEGER, v TEXT)"),
       }) {
    ASSERT_EQ(query_text(c, sql), "") << sql;
  }
  std::string values;
  for (int id = 1; id <= 1200; ++id) {
    const int k = static_cast<int>((static_cast<long long>(id) * 7919) % 10007);
    values += std::string(values.empty() ? "" : ", ") + "(" + std::to_string(id) + ", " + std::to_string(id % 7) +
              ", " + std::to_string(k) + ", printf('%d-', " + std::to_string(id) + ") || " +
              "hex(zeroblob(60)))";
  }
  ASSERT_EQ(query_text(c, "INSERT INTO t VALUES " + values), "");
  ASSERT_EQ(query_text(c, "INSERT INTO w SELECT id, k FROM t WHERE id % 5 = 0"), "");
}

// The open statements, each stepped part of the way before the change.
struct Open {
  const char* name;
  const char* sql;
};

const Open kOpens[] = {
    {"walk of t", "SELECT id, g, k, v FROM t"},
    {"walk of t backwards", "SELECT id, k FROM t ORDER BY id DESC"},
    {"range of t", "SELECT id, v FROM t WHERE id BETWEEN 200 AND 1100"},
    {"walk of t joined to w", "SELECT t.id, w.k FROM t LEFT JOIN w ON w.id = t.id"},
};

// The changes: each takes a new root, the refused ones after the page moved.
struct Change {
  const char* name;
  std::vector<const char*> statements;
  bool refused;  // the last statement is refused
};

const Change kChanges[] = {
    {"CREATE TABLE", {"CREATE TABLE n(x, y)"}, false},
    {"CREATE INDEX on the table read", {"CREATE INDEX t_k ON t(k)"}, false},
    {"several roots", {"CREATE TABLE n(x)", "CREATE INDEX t_g ON t(g, k)", "CREATE TABLE n2(y)"}, false},
    {"CREATE TABLE AS", {"CREATE TABLE n AS SELECT id, v FROM t WHERE id % 3 = 0"}, false},
    {"refused UNIQUE index", {"CREATE UNIQUE INDEX t_g ON t(g)"}, true},
    {"refused CREATE TABLE AS",
     {"CREATE TABLE n AS SELECT id, CASE WHEN id = 900 THEN abs(-9223372036854775807 - 1) END FROM t"},
     true},
    {"made, then refused", {"CREATE TABLE n(x)", "CREATE UNIQUE INDEX t_g ON t(g)"}, true},
};

// How the changes are wrapped: before them, and at the end.
struct Wrapping {
  const char* name;
  const char* begin;
  const char* end;
};

const Wrapping kWrappings[] = {
    {"autocommit", nullptr, nullptr},
    {"BEGIN ... COMMIT", "BEGIN", "COMMIT"},
    {"SAVEPOINT ... RELEASE", "SAVEPOINT s", "RELEASE s"},
    {"BEGIN, SAVEPOINT ... RELEASE, COMMIT", "BEGIN; SAVEPOINT s", "RELEASE s; COMMIT"},
};

// Runs each statement of `sql` (separated by "; ") and gives its result, "" for none.
std::string run_all(Connection& c, const std::string& sql) {
  std::string out;
  std::size_t from = 0;
  while (from <= sql.size()) {
    const std::size_t to = std::min(sql.find("; ", from), sql.size());
    const std::string got = query_text(c, sql.substr(from, to - from));
    if (!got.empty()) out += got;
    from = to + 2;
  }
  return out;
}

// `before`: the rows read before the change; a few leave the walk on the first page of t, the one the
// first new root takes.
void move_beside(const char* vacuum_mode, const Open& open, const Change& change, const Wrapping& wrapping,
                 int before) {
  SCOPED_TRACE(std::string(change.name) + " beside the " + open.name + " after " + std::to_string(before) +
               " rows, " + wrapping.name + ", auto_vacuum " + vacuum_mode);
  auto c = testing::memory_connection();
  ASSERT_NO_FATAL_FAILURE(make_tables(*c, vacuum_mode));
  std::vector<std::string> expected;
  {
    auto plain = c->prepare(open.sql);
    ASSERT_TRUE(plain.ok());
    expected = rest_of(**plain);
  }
  ASSERT_GT(expected.size(), 600u);
  const std::string largest_root_before = query_text(*c, "SELECT max(rootpage) FROM sqlite_schema");

  auto s = c->prepare(open.sql);
  ASSERT_TRUE(s.ok());
  std::vector<std::string> seen;
  for (int i = 0; i < before; ++i) seen.push_back(step_text(**s));
  if (wrapping.begin) ASSERT_EQ(run_all(*c, wrapping.begin), "");
  for (std::size_t i = 0; i < change.statements.size(); ++i) {
    const std::string got = query_text(*c, change.statements[i]);
    const bool refused = change.refused && i + 1 == change.statements.size();
    if (refused) {
      EXPECT_TRUE(got.starts_with("error: ")) << change.statements[i] << ": " << got;
    } else {
      EXPECT_EQ(got, "") << change.statements[i];
    }
    // Some more rows between the statements, over the moved page.
    for (int j = 0; j < 100; ++j) seen.push_back(step_text(**s));
  }
  EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
  if (wrapping.end) ASSERT_EQ(run_all(*c, wrapping.end), "");
  EXPECT_EQ(rest_of(**s, seen), expected);
  s->reset();
  EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
  // The new root did take a page of t, unless every CREATE was refused (then no root is left).
  if (!(change.refused && change.statements.size() == 1)) {
    EXPECT_NE(query_text(*c, "SELECT max(rootpage) FROM sqlite_schema"), largest_root_before);
  }
  auto again = c->prepare(open.sql);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(rest_of(**again), expected);
}

TEST(RootPageMoveBesideStatement, AnOpenWalkReadsOnTheSameRowsAfterItsPageMovedForANewRoot) {
  for (const char* vacuum_mode : {"FULL", "INCREMENTAL"}) {
    for (const Open& open : kOpens) {
      for (const Change& change : kChanges) {
        for (const Wrapping& wrapping : kWrappings) {
          for (int before : {3, 250}) move_beside(vacuum_mode, open, change, wrapping, before);
        }
      }
    }
  }
}

}  // namespace
}  // namespace quorl
