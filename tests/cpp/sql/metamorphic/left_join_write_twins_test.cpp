// A LEFT JOIN read inside a write gives the rows the same SELECT gives when run before the write, where the
// write (or a trigger it fires) may write the joined table without changing what the join reads: the
// statement inserts into the joined table itself, or a trigger updates it to the values it holds. The
// optional side is read through an automatic index (built again for each outer row, as the write may
// change the table), a real index, a WITHOUT ROWID table's own key or through an automatic index over
// one, and a view; the join sits in INSERT ... SELECT, UPDATE ... SET, RETURNING of UPDATE and DELETE,
// and in trigger bodies. The outer rows alternate between keys with matches and keys without, so that a
// row of NULLs the join made for one outer row must not outlive it. The twin runs the write in a second
// database built alike, reading the rows the SELECT gave before the write from a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "write_twins.hpp"

namespace quorl::metamorphic {
namespace {

struct RightSide {
  const char* what;
  std::vector<const char*> made;  // makes r(k, id, v) (and the view read, if any)
  const char* read;               // the name the join reads: r or a view of it
  const char* plan;               // what the plan of the SELECT shows of the join's road to r
};

const RightSide kRightSides[] = {
    {"automatic index", {"CREATE TABLE r(k INTEGER, id INTEGER, v TEXT)"}, "r", "USING INDEX ephemeral_r"},
    {"index", {"CREATE TABLE r(k INTEGER, id INTEGER, v TEXT)", "CREATE INDEX r_k ON r(k)"}, "r", "INDEX r_k"},
    {"WITHOUT ROWID key", {"CREATE TABLE r(k INTEGER, id INTEGER, v TEXT, PRIMARY KEY(k, id)) WITHOUT ROWID"}, "r",
     "PRIMARY KEY"},
    {"automatic index over WITHOUT ROWID",
     {"CREATE TABLE r(k INTEGER, id INTEGER PRIMARY KEY, v TEXT) WITHOUT ROWID"},
     "r",
     "USING INDEX ephemeral_r"},
    {"view", {"CREATE TABLE r(k INTEGER, id INTEGER, v TEXT)", "CREATE VIEW rv AS SELECT k, id, v FROM r"}, "rv",
     "USING INDEX ephemeral_x"},
};

// l's keys, in the order it is read: matched, unmatched, repeated, NULL (x is the right side read as {R}).
const char* const kTables[] = {
    "CREATE TABLE l(k INTEGER, id INTEGER, v TEXT)",
    "INSERT INTO l VALUES (1, 101, 'a'), (2, 102, 'b'), (3, 103, 'c'), (2, 104, 'd'), (NULL, 105, 'e'), "
    "(5, 106, 'f'), (6, 107, 'g'), (4, 108, 'h')",
    "INSERT INTO r(k, id, v) VALUES (2, 201, 'a'), (2, 202, 'b'), (4, 203, 'c'), (5, 204, 'd'), (7, 205, 'e')",
    "CREATE TABLE u(id INTEGER PRIMARY KEY, k INTEGER, n INTEGER)",
    "INSERT INTO u VALUES (1, 1, NULL), (2, 2, NULL), (3, 3, NULL), (4, 4, NULL), (5, NULL, NULL), (6, 6, NULL)",
    "CREATE TABLE sink(a, b, c)",
    "CREATE TABLE ev(id INTEGER PRIMARY KEY, x INTEGER)",
    "INSERT INTO ev VALUES (1, 0), (2, 0)",
};

// A write of r that leaves it as it is.
const char* const kTouches[] = {"UPDATE r SET v = v WHERE 0", "UPDATE r SET v = v"};

// Queries of rows (three columns) and correlated scalars over u.k.
const char* const kRowQueries[] = {
    "SELECT l.k, l.id, l.v FROM l LEFT JOIN {R} AS x ON x.k = l.k WHERE x.k IS NULL AND l.k IS NOT NULL",
    "SELECT l.id, x.id, x.v FROM l LEFT JOIN {R} AS x ON x.k = l.k",
    "SELECT l.id, x.id, l.v FROM l LEFT JOIN {R} AS x ON x.k = l.k AND x.v <> 'b'",
    "SELECT l.id, count(x.id), sum(x.id) FROM l LEFT JOIN {R} AS x ON x.k = l.k GROUP BY l.id",
    "SELECT l.id, x.id, y.id FROM l LEFT JOIN {R} AS x ON x.k = l.k LEFT JOIN {R} AS y ON y.k = l.k + 1",
};
const char* const kScalars[] = {
    "(SELECT count(x.id) FROM l LEFT JOIN {R} AS x ON x.k = l.k WHERE l.k = u.k)",
    "(SELECT count(*) FROM l LEFT JOIN {R} AS x ON x.k = l.k WHERE l.k <= u.k AND x.k IS NULL)",
    "(SELECT sum(x.id) FROM l LEFT JOIN {R} AS x ON x.k = l.k WHERE l.k <= u.k)",
};

// A write around the query {q}: the statement, a trigger it needs ("" when none), and the query's plain
// form for the twin. Row queries are read before the write into want(a, b, c); scalars into want(id, n)
// by u's id.
struct Shape {
  const char* what;
  bool scalar;
  const char* trigger;
  const char* statement;
};

const Shape kShapes[] = {
    {"INSERT ... SELECT into the joined table", false, "", "INSERT INTO r(k, id, v) {q}"},
    {"INSERT ... SELECT whose trigger writes the joined table", false, "", "INSERT INTO sink(a, b, c) {q}"},
    {"a trigger body's INSERT ... SELECT", false,
     "CREATE TRIGGER ev_au AFTER UPDATE ON ev BEGIN INSERT INTO sink(a, b, c) {q}; END", "UPDATE ev SET x = x + 1"},
    {"UPDATE ... SET", true, "", "UPDATE u SET n = {q}"},
    {"UPDATE ... RETURNING", true, "", "UPDATE u SET n = id WHERE id > 1 RETURNING id, {q}"},
    {"DELETE ... RETURNING", true, "", "DELETE FROM u WHERE id <> 3 RETURNING id, k, {q}"},
    {"a trigger body's UPDATE ... SET", true,
     "CREATE TRIGGER ev_ai AFTER INSERT ON ev BEGIN UPDATE u SET n = coalesce(n, 0) + {q}; END",
     "INSERT INTO ev VALUES (3, 0), (4, 0)"},
};

// The query's plain form: the rows it gave before the write.
const char* plain_query(const Shape& s) {
  return s.scalar ? "(SELECT n FROM want WHERE want.id = u.id)" : "SELECT a, b, c FROM want";
}

std::vector<std::string> want_table(const Shape& s, const std::string& query) {
  if (s.scalar) return {"CREATE TABLE want(id, n)", "INSERT INTO want SELECT u.id, " + query + " FROM u"};
  return {"CREATE TABLE want(a, b, c)", "INSERT INTO want " + query};
}

// Every write of u and sink writes r as well.
const char* const kTouchTriggers[][2] = {
    {"touch_sink", "AFTER INSERT ON sink"}, {"touch_u_up", "AFTER UPDATE ON u"}, {"touch_u_del", "AFTER DELETE ON u"}};

std::vector<std::string> setup(const RightSide& side, const char* touch, const Shape& s, const std::string& q,
                               bool twin) {
  std::vector<std::string> out;
  for (const char* made : side.made) out.emplace_back(made);
  for (const char* made : kTables) out.emplace_back(made);
  // The plain form reads the query's rows as the SELECT gave them before any write.
  if (twin) {
    for (std::string& made : want_table(s, q)) out.push_back(std::move(made));
  }
  for (const auto& [name, on] : kTouchTriggers) {
    out.push_back(std::string("CREATE TRIGGER ") + name + " " + on + " BEGIN " + touch + "; END");
  }
  if (*s.trigger) out.push_back(replace_all(s.trigger, "{q}", twin ? plain_query(s) : q));
  return out;
}

TEST(LeftJoinWriteTwins, EveryWriteReadsTheRowsTheSelectGaveBeforeIt) {
  int cases = 0, on_road = 0;
  for (const RightSide& side : kRightSides) {
    for (const char* touch : kTouches) {
      for (const Shape& s : kShapes) {
        std::vector<std::string> queries;
        if (s.scalar) queries.assign(std::begin(kScalars), std::end(kScalars));
        else queries.assign(std::begin(kRowQueries), std::end(kRowQueries));
        // Only the first query's rows are missing keys of r with ids of their own.
        if (std::string(s.statement).find("INTO r(") != std::string::npos) queries.resize(1);
        for (const std::string& query : queries) {
          const std::string q = replace_all(query, "{R}", side.read);
          const std::vector<std::string> made = setup(side, touch, s, q, false);
          TwinWrite w{std::string(side.what) + ", " + touch + ", " + s.what, made,
                      replace_all(s.statement, "{q}", q), replace_all(s.statement, "{q}", plain_query(s)),
                      {{"SELECT k, id, v FROM r NOT INDEXED", "SELECT k, id, v FROM r NOT INDEXED"},
                       {"SELECT id, k, n FROM u NOT INDEXED", "SELECT id, k, n FROM u NOT INDEXED"},
                       {"SELECT a, b, c FROM sink NOT INDEXED", "SELECT a, b, c FROM sink NOT INDEXED"}},
                      true, setup(side, touch, s, q, true)};
          ++cases;
          EXPECT_EQ(twin_difference(w), "");
          // The sweep is about the join's road to r: the SELECT takes it (a scalar's for one key of u).
          FuzzDb db;
          ASSERT_EQ(db.run_all(made), "");
          const std::string select = s.scalar ? replace_all(q.substr(1, q.size() - 2), "u.k", "3") : q;
          if (db.query_plan(select).find(side.plan) != std::string::npos) ++on_road;
        }
      }
    }
  }
  EXPECT_EQ(on_road, cases) << on_road << " of " << cases << " reads take the road of their right side";
}

}  // namespace
}  // namespace quorl::metamorphic
