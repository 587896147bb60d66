// An expression compares and sorts the same whichever form reads it: in parentheses, as a column of a
// view, of a common table expression or of a FROM-clause subquery (and of those nested, with a column
// list, or as the arms of a compound). Such a column has the affinity and the collation its expression has
// inline, so `k = '5'` over a column made of `CAST(n AS INTEGER)` is `CAST(n AS INTEGER) = '5'`. Each form
// is checked against the expression written inline over the table read without its indexes.
#include <gtest/gtest.h>

#include <algorithm>

#include "api_fixture.hpp"

namespace quorl {
namespace {

using testing::memory_connection;
using testing::query_text;

// The table's columns: a INTEGER, n TEXT, r REAL, s TEXT, b without a type, c TEXT COLLATE NOCASE; indexes
// on a, n, s and c so that the inline forms may seek where the truth scans.
const char* const kSchema[] = {
    "CREATE TABLE t(id INTEGER PRIMARY KEY, a INTEGER, n TEXT, r REAL, s TEXT, b, c TEXT COLLATE NOCASE)",
    "INSERT INTO t VALUES (1, 5, '5', 5.0, 'abc', 5, 'abc'), (2, 6, '05', 6.5, 'ABC', '5', 'ABC'),"
    " (3, 4, 'x', 4, 'Abd', x'35', 'Abd'), (4, NULL, '5.0', NULL, 'abc  ', 5.0, 'abc  '),"
    " (5, 50, ' 5', 50, 'abd', 'abc', '5'), (6, 5, NULL, 5, NULL, NULL, NULL)",
    "CREATE INDEX t_c ON t(c)",
    "CREATE INDEX t_a ON t(a)",
    "CREATE INDEX t_n ON t(n)",
    "CREATE INDEX t_s ON t(s)",
    "CREATE TABLE o(oid INTEGER PRIMARY KEY, ot TEXT, oi INTEGER, ob)",
    "INSERT INTO o VALUES (1, '5', 5, '5'), (2, 'abc', 6, 5), (3, 'ABC', NULL, 'ABC')",
};

// The expressions a column may be made of: columns of each affinity and one with a collation, CAST,
// COLLATE, and expressions of no affinity (unary plus, which keeps the collation; arithmetic). The rowid is
// named with its table: inside a subquery of o a bare rowid would be o's.
const char* const kExpressions[] = {
    "a", "n", "r", "s", "b", "c", "id", "t.rowid", "CAST(n AS INTEGER)", "CAST(a AS TEXT)", "CAST(b AS REAL)",
    "CAST(b AS NUMERIC)", "CAST(c AS TEXT)", "a COLLATE NOCASE", "s COLLATE NOCASE", "s COLLATE RTRIM",
    "n COLLATE NOCASE", "c COLLATE BINARY", "+a", "+c", "a + 0",
};

// Comparisons of x ({}): every operator, IN and NOT IN, BETWEEN, IS, and each with a column of another table.
const char* const kComparisons[] = {
    "{} = '5'", "'5' = {}", "{} <> '5'", "{} < '6'", "{} <= '5'", "{} > '5'", "{} >= '5'", "{} = 5", "5 = {}",
    "{} = 5.0", "{} = '05'", "{} IS '5'", "{} IS NOT '5'", "{} IN ('5', '6')", "{} NOT IN ('5', '6')",
    "{} IN ('5')", "{} BETWEEN '4' AND '6'", "{} NOT BETWEEN '4' AND '6'", "{} = 'abc'", "{} = 'ABC'",
    "{} > 'ABC'", "{} IN ('ABC', 'abd')", "{} = 'abc '", "{} = x'35'", "{} IN (SELECT '5')",
    "{} = (SELECT '5')", "EXISTS (SELECT 1 FROM o WHERE o.ot = {})", "EXISTS (SELECT 1 FROM o WHERE {} = o.oi)",
    "EXISTS (SELECT 1 FROM o WHERE {} = o.ob)", "{} IN (SELECT ot FROM o)", "{} IN (SELECT oi FROM o)",
};

// What the query asks of x over rows holding id and x: the comparison's value for each row, the rows it
// holds for, and the orders and groupings that follow x's collation.
std::vector<std::string> questions(const std::string& comparison, const std::string& x, const std::string& from) {
  std::string c = comparison;
  for (std::size_t at = c.find("{}"); at != std::string::npos; at = c.find("{}", at + x.size())) c.replace(at, 2, x);
  return {"SELECT id, " + c + " FROM " + from + " ORDER BY id",
          "SELECT id FROM " + from + " WHERE " + c + " ORDER BY id"};
}

std::vector<std::string> orders(const std::string& x, const std::string& from) {
  return {"SELECT id FROM " + from + " ORDER BY " + x + ", id",
          "SELECT id FROM " + from + " ORDER BY " + x + " DESC, id",
          "SELECT min(id), count(*) FROM " + from + " GROUP BY " + x + " ORDER BY 1",
          "SELECT count(*) FROM (SELECT DISTINCT " + x + " FROM " + from + ")",
          "SELECT count(DISTINCT " + x + ") FROM " + from};
}

// The forms of one expression e: what stands for x and what the rows are read from.
struct Form {
  std::string name;
  std::string x;
  std::string from;
};

std::vector<Form> forms(const std::string& e, const std::string& view) {
  const std::string body = "SELECT id, " + e + " AS k FROM t";
  return {
      {"inline", e, "t"},
      {"parenthesized", "(" + e + ")", "t"},
      {"twice parenthesized", "((" + e + "))", "t"},
      {"view", "k", view},
      {"view of a parenthesized column", "k", view + "p"},
      {"view with a column list", "k", view + "l"},
      {"view read through a subquery", "k", "(SELECT * FROM " + view + ")"},
      {"common table expression", "k", "(WITH w AS (" + body + ") SELECT * FROM w)"},
      {"FROM-clause subquery", "k", "(" + body + ")"},
      {"FROM-clause subquery of a parenthesized column", "k", "(SELECT id, (" + e + ") AS k FROM t)"},
      {"compound", "k", "(" + body + " WHERE id < 4 UNION ALL SELECT id, " + e + " FROM t WHERE id >= 4)"},
  };
}

// One line: the form, the query, its rows and the rows of the truth (rows joined by ';').
std::string mismatch(const Form& f, const std::string& query, std::string got, std::string want) {
  std::replace(got.begin(), got.end(), '\n', ';');
  std::replace(want.begin(), want.end(), '\n', ';');
  return f.name + ": " + query + " gave " + got + " want " + want + "\n";
}

TEST(ExpressionForms, ColumnsOfViewsAndSubqueriesCompareAsTheirExpressions) {
  auto c = memory_connection();
  for (const char* sql : kSchema) ASSERT_EQ(query_text(*c, sql), "") << sql;
  std::string mismatches;
  std::size_t compared = 0;
  for (std::size_t i = 0; i < std::size(kExpressions); ++i) {
    const std::string e = kExpressions[i];
    const std::string view = "v" + std::to_string(i);
    ASSERT_EQ(query_text(*c, "CREATE VIEW " + view + " AS SELECT id, " + e + " AS k FROM t"), "") << e;
    ASSERT_EQ(query_text(*c, "CREATE VIEW " + view + "p AS SELECT id, (" + e + ") AS k FROM t"), "") << e;
    ASSERT_EQ(query_text(*c, "CREATE VIEW " + view + "l(id, k) AS SELECT id, " + e + " FROM t"), "") << e;
    std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> asked;  // truth, then each form
    for (const char* comparison : kComparisons) {
      const std::vector<std::string> truth = questions(comparison, e, "t NOT INDEXED");
      for (const Form& f : forms(e, view)) {
        const std::vector<std::string> q = questions(comparison, f.x, f.from);
        for (std::size_t k = 0; k < q.size(); ++k) {
          const std::string want = query_text(*c, truth[k]);
          const std::string got = query_text(*c, q[k]);
          ++compared;
          if (got != want) mismatches += mismatch(f, q[k], got, want);
        }
      }
    }
    const std::vector<std::string> truth = orders(e, "t NOT INDEXED");
    for (const Form& f : forms(e, view)) {
      const std::vector<std::string> q = orders(f.x, f.from);
      for (std::size_t k = 0; k < q.size(); ++k) {
        const std::string want = query_text(*c, truth[k]);
        const std::string got = query_text(*c, q[k]);
        ++compared;
        if (got != want) mismatches += mismatch(f, q[k], got, want);
      }
    }
  }
  EXPECT_EQ(mismatches, "") << compared << " comparisons";
  EXPECT_GT(compared, 10000u);
}

}  // namespace
}  // namespace quorl
