// The optimizer's decisions: access paths and seek keys, when an index may stand in for a comparison,
// join order, ORDER BY and GROUP BY elimination, constant conditions, and the EXPLAIN QUERY PLAN text.
#include <gtest/gtest.h>

#include <chrono>

#include "planner_harness.hpp"
#include "schema_builder.hpp"
#include "sql/core/translate/display/explain_query_plan.hpp"
#include "sql/core/translate/display/plan_display.hpp"
#include "sql/core/translate/optimizer/optimizer.hpp"
#include "write_plans.hpp"

namespace quorl::core {
namespace {

using testing::build_schema;
using testing::plan_select;
using K = SeekKeyOperator::Kind;

Schema catalog() {
  return build_schema({
      testing::table("t", "CREATE TABLE t(id INTEGER PRIMARY KEY, a INT, b INT, c TEXT, d TEXT COLLATE NOCASE)"),
      testing::index("t_ab", "t", "CREATE INDEX t_ab ON t(a, b)"),
      testing::index("t_c", "t", "CREATE INDEX t_c ON t(c)"),
      testing::index("t_d", "t", "CREATE INDEX t_d ON t(d)"),
      testing::table("r", "CREATE TABLE r(x INT, y INT, z varchar(10))"),
      testing::index("r_zdesc", "r", "CREATE INDEX r_zdesc ON r(z DESC)"),
      testing::table("crs", "CREATE TABLE crs(auth_name TEXT NOT NULL, code INTEGER NOT NULL, name TEXT, "
                            "CONSTRAINT pk PRIMARY KEY (auth_name, code))"),
      testing::index("sqlite_autoindex_crs_1", "crs", ""),
      testing::table("w", "CREATE TABLE w(k INT, v INT)"),
      testing::index("w_k", "w", "CREATE INDEX w_k ON w(k)"),
      testing::table("uq", "CREATE TABLE uq(k INT NOT NULL UNIQUE, v INT)"),
  });
}

const JoinedTable& table_at(const Plan& p, std::size_t i) { return p.select()->table_references.joined_tables[i]; }

std::size_t consumed_count(const Plan& p) {
  std::size_t n = 0;
  for (auto& w : p.select()->where_clause) n += w.consumed ? 1 : 0;
  return n;
}

TEST(AccessPaths, RowidAndIndexSeeks) {
  Schema s = catalog();
  auto eq = plan_select(s, "SELECT * FROM t WHERE rowid = 5");
  ASSERT_TRUE(eq.ok()) << eq.error().to_string();
  auto* rowid = std::get_if<AccessOperation::RowidEq>(&table_at(*eq, 0).op.v);
  ASSERT_NE(rowid, nullptr);
  EXPECT_EQ(rowid->cmp_expr.display(), "5");
  EXPECT_EQ(consumed_count(*eq), 1u);

  auto range = plan_select(s, "SELECT * FROM t WHERE id > 5");
  ASSERT_TRUE(range.ok());
  auto* seek = std::get_if<AccessOperation::Seek>(&table_at(*range, 0).op.v);
  ASSERT_NE(seek, nullptr);
  EXPECT_EQ(seek->index, nullptr);
  EXPECT_EQ(seek->seek_def.seek, (SeekKey{1, false, {K::GT, false}}));
  EXPECT_FALSE(seek->seek_def.termination.has_value());

  struct Case {
    const char* where;
    SeekKey seek;
    std::optional<SeekKey> termination;
  } cases[] = {
      {"a = 1 AND b > 5", {2, false, {K::GT, false}}, SeekKey{1, false, {K::GT, false}}},
      {"a = 1 AND b < 5", {1, true, {K::GT, false}}, SeekKey{2, false, {K::GE, false}}},
      {"a = 1 AND b = 2", {2, false, {K::GE, true}}, SeekKey{2, false, {K::GT, false}}},
      {"1 = a", {1, false, {K::GE, true}}, SeekKey{1, false, {K::GT, false}}},
  };
  for (auto& c : cases) {
    auto p = plan_select(s, std::string("SELECT * FROM t WHERE ") + c.where);
    ASSERT_TRUE(p.ok()) << c.where;
    auto* sk = std::get_if<AccessOperation::Seek>(&table_at(*p, 0).op.v);
    ASSERT_NE(sk, nullptr) << c.where;
    ASSERT_NE(sk->index, nullptr);
    EXPECT_EQ(sk->index->name, "t_ab") << c.where;
    EXPECT_EQ(sk->seek_def.seek, c.seek) << c.where;
    EXPECT_EQ(sk->seek_def.termination, c.termination) << c.where;
  }
  // A descending index column bounded from below, scanned forwards: no start key, stop at the bound.
  auto desc = plan_select(s, "SELECT z FROM r WHERE z > 'm'");
  ASSERT_TRUE(desc.ok());
  auto* dk = std::get_if<AccessOperation::Seek>(&table_at(*desc, 0).op.v);
  ASSERT_NE(dk, nullptr);
  EXPECT_FALSE(dk->seek_def.seek.has_value());
  EXPECT_EQ(dk->seek_def.termination, (SeekKey{1, false, {K::GE, false}}));
}

TEST(AccessPaths, IndexOnlyWhenCollationAndAffinityAgree) {
  // An index stands in for a comparison only when it orders values as the comparison compares them; a
  // probe then takes the column's affinity, so code = '4326' and code = CAST('4326' AS INTEGER) both
  // seek the integer key. Otherwise the term stays a filter.
  Schema s = catalog();
  struct Case {
    const char* sql;
    const char* index;  // "" for no index seek
    std::size_t consumed;
  } cases[] = {
      {"SELECT name FROM crs WHERE auth_name = 'EPSG' AND code = '4326'", "sqlite_autoindex_crs_1", 2},
      {"SELECT name FROM crs WHERE auth_name = 'EPSG' AND code = CAST('4326' AS INTEGER)", "sqlite_autoindex_crs_1", 2},
      {"SELECT * FROM t WHERE a = '7'", "t_ab", 1},
      {"SELECT * FROM t WHERE c = 5", "t_c", 1},
      // A TEXT column compared with an INTEGER column compares numerically: the text index cannot answer.
      {"SELECT * FROM t, r WHERE t.c = r.x", "", 0},
      // A NOCASE index cannot answer a BINARY comparison, and a BINARY index not a NOCASE one.
      {"SELECT * FROM t WHERE d = 'x' COLLATE BINARY", "", 0},
      {"SELECT * FROM t WHERE c = 'x' COLLATE NOCASE", "", 0},
      {"SELECT * FROM t WHERE d = 'x'", "t_d", 1},
      // VARCHAR is TEXT whatever its case: a text probe needs no conversion and the index is usable.
      {"SELECT * FROM r WHERE z = 'q'", "r_zdesc", 1},
  };
  for (auto& c : cases) {
    auto p = plan_select(s, c.sql);
    ASSERT_TRUE(p.ok()) << c.sql << ": " << p.error().to_string();
    std::string used;
    for (auto& t : p->select()->table_references.joined_tables) {
      if (auto* sk = std::get_if<AccessOperation::Seek>(&t.op.v); sk && sk->index && !sk->index->ephemeral)
        used = sk->index->name;
    }
    EXPECT_EQ(used, c.index) << c.sql;
    EXPECT_EQ(consumed_count(*p), c.consumed) << c.sql;
  }
  auto p = plan_select(s, "SELECT name FROM crs WHERE auth_name = 'EPSG' AND code = '4326'");
  auto& def = std::get<AccessOperation::Seek>(table_at(*p, 0).op.v).seek_def;
  EXPECT_EQ(def.key_affinity, (std::vector<Affinity>{Affinity::Text, Affinity::Integer}));
}

// A seek over a range of the table's own key (its rowid, or the primary key of a WITHOUT ROWID table)
// keeps its place under an UPDATE only when the UPDATE leaves the key alone: a moved row would leave or
// re-enter the range being walked.
TEST(AccessPaths, KeyRangeSeekSurvivesOnlyUpdatesThatKeepTheKey) {
  const Schema s =
      build_schema({testing::table("wr", "CREATE TABLE wr(k INT, j INT, v, PRIMARY KEY(k, j)) WITHOUT ROWID"),
                    testing::table("t", "CREATE TABLE t(id INTEGER PRIMARY KEY, a)")});
  const struct {
    const char* sql;
    bool survives;
  } cases[] = {
      {"UPDATE wr SET v = 1", true},  {"UPDATE wr SET j = 1", false}, {"UPDATE wr SET k = k, v = 2", false},
      {"UPDATE t SET a = 1", true},   {"UPDATE t SET id = 2", false},
  };
  for (const auto& c : cases) {
    auto plan = testing::plan_write(s, c.sql);
    ASSERT_TRUE(plan.ok()) << c.sql << ": " << plan.error().to_string();
    auto& update = std::get<UpdatePlan>(plan->v);
    JoinedTable& target = update.table_references.joined_tables.front();
    target.op = AccessOperation{AccessOperation::Seek{nullptr, SeekDef{}}};
    EXPECT_EQ(access_survives_update(target, update), c.survives) << c.sql;
  }
}

TEST(AccessPaths, LeftJoinRightTableIsNotBoundedByWhereTerms) {
  Schema s = catalog();
  // b.k = 3 must also reject the NULL row of an unmatched left row, so it stays a filter of the loop.
  auto p = plan_select(s, "SELECT * FROM r LEFT JOIN w ON w.k = r.x WHERE w.k = 3");
  ASSERT_TRUE(p.ok());
  auto& where = p->select()->where_clause;
  ASSERT_EQ(where.size(), 2u);
  EXPECT_TRUE(where[0].consumed);   // the ON term drives w's index seek
  EXPECT_FALSE(where[1].consumed);  // the WHERE term is tested after the NULL row
  EXPECT_EQ(p->select()->join_order[0].original_idx, 0u);
}

TEST(JoinOrder, CheaperOrderAndLeftJoinRestriction) {
  Schema s = catalog();
  auto p = plan_select(s, "SELECT * FROM w, r WHERE w.k = r.x");
  ASSERT_TRUE(p.ok());
  // r drives, w is searched through its index for each r row.
  EXPECT_EQ(p->select()->join_order[0].original_idx, 1u);
  EXPECT_NE(std::get_if<AccessOperation::Seek>(&table_at(*p, 0).op.v), nullptr);

  auto left = plan_select(s, "SELECT * FROM w LEFT JOIN r ON w.k = r.x");
  ASSERT_TRUE(left.ok());
  EXPECT_EQ(left->select()->join_order[0].original_idx, 0u);
  // r gets an automatic index on x, built once and searched per w row; the ON term still runs.
  auto* auto_seek = std::get_if<AccessOperation::Seek>(&table_at(*left, 1).op.v);
  ASSERT_NE(auto_seek, nullptr);
  ASSERT_NE(auto_seek->index, nullptr);
  EXPECT_TRUE(auto_seek->index->ephemeral);
  EXPECT_EQ(auto_seek->index->name, "ephemeral_r_t2");
  EXPECT_EQ(auto_seek->index->columns.front().name, "x");
  EXPECT_FALSE(left->select()->where_clause[0].consumed);
}

TEST(JoinOrder, ManyTablesFinishQuicklyWithAValidOrder) {
  // Exhaustive search over subsets grows as 2^n; past a dozen tables a greedy order is used instead.
  Schema s = catalog();
  std::string sql = "SELECT * FROM w AS w0";
  for (int i = 1; i < 20; ++i) {
    sql += ", w AS w" + std::to_string(i);
  }
  sql += " WHERE w0.k = 1";
  for (int i = 1; i < 20; ++i) sql += " AND w" + std::to_string(i) + ".k = w" + std::to_string(i - 1) + ".v";
  auto start = std::chrono::steady_clock::now();
  auto p = plan_select(s, sql);
  auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(p.ok()) << p.error().to_string();
  EXPECT_LT(elapsed, std::chrono::seconds(5));
  auto& order = p->select()->join_order;
  ASSERT_EQ(order.size(), 20u);
  std::vector<bool> seen(20, false);
  for (auto& m : order) seen[m.original_idx] = true;
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));
  EXPECT_EQ(order[0].original_idx, 0u);  // the constant-bounded table drives the chain
}

TEST(OrderAnalysis, SortsDroppedOnlyWhenTheLoopsDeliverTheOrder) {
  Schema s = catalog();
  struct Case {
    const char* sql;
    bool order_by_kept;
  } cases[] = {
      {"SELECT a, b FROM t ORDER BY a, b", false},
      {"SELECT a, b FROM t ORDER BY a DESC, b DESC", false},
      {"SELECT a, b FROM t ORDER BY a, b DESC", true},
      {"SELECT id FROM t ORDER BY id DESC", false},
      // w_k is not unique: w rows with one k value reach the inner loop once each, so the inner order
      // does not carry over and the sort must stay.
      {"SELECT * FROM w, uq WHERE w.k > 0 AND uq.k > 0 ORDER BY w.k, uq.k", true},
  };
  for (auto& c : cases) {
    auto p = plan_select(s, c.sql);
    ASSERT_TRUE(p.ok()) << c.sql << ": " << p.error().to_string();
    EXPECT_EQ(p->select()->order_by.has_value(), c.order_by_kept) << c.sql << " -> " << plan_to_text(*p);
  }
  auto group = plan_select(s, "SELECT a FROM t GROUP BY a ORDER BY a, a");
  ASSERT_TRUE(group.ok()) << group.error().to_string();
  EXPECT_FALSE(group->select()->order_by.has_value());

  auto merged = plan_select(s, "SELECT b, a FROM r AS q, t GROUP BY b, a ORDER BY a DESC", false);
  ASSERT_TRUE(merged.ok());
  ASSERT_TRUE(optimize_plan(*merged, s).ok());
  auto& g = *merged->select()->group_by;
  EXPECT_EQ(g.exprs[0].display(), merged->select()->result_columns[1].expr.display());
  EXPECT_FALSE(merged->select()->order_by.has_value());
}

TEST(ConstantConditions, FalseCutsShortTrueIsDropped) {
  Schema s = catalog();
  struct Case {
    const char* where;
    bool constant_false;
    std::size_t consumed;
  } cases[] = {
      {"0", true, 1},          {"1 AND a > 5", false, 2},  {"'abc'", true, 1},   {"'1'", false, 1},
      {"2.5", false, 1},      {"NULL", false, 0},         {"a IN ()", true, 1},  {"a NOT IN ()", false, 1},
      {"NOT 0 AND a = 1", false, 2},
  };
  for (auto& c : cases) {
    auto p = plan_select(s, std::string("SELECT a FROM t WHERE ") + c.where);
    ASSERT_TRUE(p.ok()) << c.where;
    EXPECT_EQ(p->select()->contains_constant_false_condition, c.constant_false) << c.where;
    EXPECT_EQ(consumed_count(*p), c.consumed) << c.where;
  }
  auto on = plan_select(s, "SELECT * FROM t LEFT JOIN r ON 0");
  ASSERT_TRUE(on.ok());
  EXPECT_FALSE(on->select()->contains_constant_false_condition);
}

TEST(Lifting, SharedConjunctsOfAnOrBecomeTerms) {
  Schema s = catalog();
  auto p = plan_select(s, "SELECT * FROM t WHERE (a = 1 AND b = 2) OR (a = 1 AND c = 'x')", false);
  ASSERT_TRUE(p.ok());
  ASSERT_TRUE(optimize_plan(*p, s).ok());
  auto& where = p->select()->where_clause;
  ASSERT_EQ(where.size(), 2u);
  EXPECT_EQ(where[1].expr.display(),
            plan_select(s, "SELECT * FROM t WHERE a = 1", false)->select()->where_clause[0].expr.display());
  EXPECT_TRUE(where[1].consumed);  // the lifted a = 1 drives the index seek
  auto implied = plan_select(s, "SELECT * FROM t WHERE (a = 1 AND b = 2) OR a = 1");
  ASSERT_TRUE(implied.ok());
  EXPECT_TRUE(implied->select()->where_clause[0].consumed);
}

TEST(ExplainQueryPlan, TreeOfScansAndSearches) {
  Schema s = catalog();
  struct Case {
    const char* sql;
    const char* text;
  } cases[] = {
      {"SELECT * FROM r", "QUERY PLAN\n`--SCAN r\n"},
      {"SELECT * FROM t AS x WHERE rowid = 5", "QUERY PLAN\n`--SEARCH x USING INTEGER PRIMARY KEY (rowid=?)\n"},
      {"SELECT * FROM t AS x WHERE rowid > 5", "QUERY PLAN\n`--SEARCH x USING INTEGER PRIMARY KEY (rowid>?)\n"},
      // w is sought by r's x: r's loop is the outer one, whatever the FROM order.
      {"SELECT * FROM w, r WHERE w.k = r.x", "QUERY PLAN\n|--SCAN r\n   `--SEARCH w USING INDEX w_k (k=?)\n"},
      {"SELECT 1 UNION SELECT 2", "QUERY PLAN\nUNION\nQUERY PLAN\n"},
      {"SELECT a FROM t UNION ALL SELECT x FROM r ORDER BY 1 DESC LIMIT 3",
       "QUERY PLAN\n`--SCAN t\nUNION ALL\nQUERY PLAN\n`--SCAN r\nLIMIT: 3\nOFFSET: 0\nORDER BY:\n  - 1 DESC\n"},
  };
  for (auto& c : cases) {
    auto p = plan_select(s, c.sql);
    ASSERT_TRUE(p.ok()) << c.sql;
    EXPECT_EQ(explain_query_plan_text(*p), c.text) << c.sql;
  }
}

}  // namespace
}  // namespace quorl::core
