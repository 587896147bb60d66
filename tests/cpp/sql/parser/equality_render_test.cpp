// Structural equality of expressions and queries, and the plan-display rendering with a context.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "parse_helpers.hpp"
#include "sql/parser/ast/equality.hpp"
#include "sql/parser/ast/render.hpp"

namespace quorl::parser {
namespace {

using testing::parse_one;

// The reader takes whole statements, so the expression is parsed as the first result column of a
// SELECT and moved out of the tree. `text` must parse as one statement, since EXPECT_TRUE records
// a failure without leaving the function and the result is dereferenced next.
Expr expr_of(const std::string& text) {
  auto s = parse_one("SELECT " + text);
  EXPECT_TRUE(s) << text;
  auto& sel = *s->get<ParsedStatement::Select>()->select;
  auto& inner = *std::get<std::unique_ptr<SelectInner>>(sel.body.select.v);
  return std::move(std::get<SelectColumn::ExprColumn>(inner.columns[0].v).expr);
}

// For texts that are a SELECT already, with the same precondition as expr_of: one statement that
// parses.
Select select_of(const std::string& text) {
  auto s = parse_one(text);
  EXPECT_TRUE(s) << text;
  return std::move(*s->get<ParsedStatement::Select>()->select);
}

// Qualified column references compare as names, without regard to quotes or case, so "t"."a"
// equals "T"."A". Lone identifiers, function names, collations and type names are compared as
// spelled, so count(x) differs from COUNT(x).
TEST(SqlEquality, Expressions) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"\"t\".\"a\"", "\"T\".\"A\"", true},
      {"t.a", "[T].`A`", true},
      {"count(x)", "COUNT(x)", false},
      {"a", "A", false},  // identifiers of expressions compare byte for byte
      {"x COLLATE nocase", "x COLLATE NOCASE", false},
      {"CAST(x AS INT)", "CAST(x AS int)", false},
      {"'a'", "'A'", false},
      {"1", "1.0", false},
      {"NULL", "NULL", true},
      {"CURRENT_DATE", "CURRENT_TIME", false},
      {"x IN ()", "x IN ()", true},
      {"count(*) OVER w", "count(*) OVER (w)", false},
      {"f(DISTINCT a ORDER BY b) FILTER (WHERE c) OVER w", "f(DISTINCT a ORDER BY b) FILTER (WHERE c) OVER w", true},
      {"a BETWEEN 1 AND 2", "a NOT BETWEEN 1 AND 2", false},
      {"(SELECT 1)", "(SELECT 1)", true},
  };
  for (auto& [a, b, equal] : cases) {
    EXPECT_EQ(expr_eq(expr_of(a), expr_of(b)), equal) << a << " vs " << b;
    // Both orders are tried, because a comparison that looks at the optional parts of one side
    // alone could pass in one direction.
    EXPECT_EQ(expr_eq(expr_of(b), expr_of(a)), equal) << b << " vs " << a;
  }
  // An empty IN list is not the same as an absent one.
  Expr absent = Expr::in_list(Expr::id("x"), false, std::nullopt);
  // The parser stores `x IN ()` with no list at all (nullopt), so it equals `absent` and differs
  // from a node that holds an empty ExprList.
  EXPECT_FALSE(expr_eq(expr_of("x IN ()"), Expr::in_list(Expr::id("x"), false, ExprList{})));
  EXPECT_TRUE(expr_eq(expr_of("x IN ()"), absent));
  // Bound column references differ by is_rowid_alias.
  Expr c1{Expr::Column{std::nullopt, TableReferenceId{1}, 2, false}};
  Expr c2{Expr::Column{std::nullopt, TableReferenceId{1}, 2, true}};
  EXPECT_FALSE(expr_eq(c1, c2));
}

// The way an alias is written counts, so `a AS b` differs from `a b`. USING columns compare as a
// set of names: (a, b) equals (B, "a"), while (a) and (a, b) differ in size.
TEST(SqlEquality, Queries) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"SELECT a AS b FROM t", "SELECT a b FROM t", false},
      {"SELECT * FROM a JOIN b USING (a, b)", "SELECT * FROM a JOIN b USING (B, \"a\")", true},
      {"SELECT * FROM a JOIN b USING (a)", "SELECT * FROM a JOIN b USING (a, b)", false},
      {"SELECT a UNION SELECT b", "SELECT a UNION ALL SELECT b", false},
      {"SELECT a FROM t ORDER BY a", "SELECT a FROM t", false},
      {"SELECT a FROM main.t AS x", "SELECT a FROM MAIN.T AS X", true},
  };
  for (auto& [a, b, equal] : cases) EXPECT_EQ(select_eq(select_of(a), select_of(b)), equal) << a << " vs " << b;
}

// Resolves bound references from a map keyed by the reference's id, holding the table name and its
// columns in order. An unknown table or a column past the end gives an empty string, which lets
// the tests see what the renderer writes around a missing name.
class MapContext : public RenderContext {
 public:
  std::map<size_t, std::pair<std::string, std::vector<std::string>>> tables;
  std::string table_identifier(TableReferenceId id) const override {
    auto it = tables.find(id.value);
    return it == tables.end() ? "" : it->second.first;
  }
  std::string column_name(TableReferenceId id, size_t column) const override {
    auto it = tables.find(id.value);
    // `column` counts from zero: with id, name and email, 2 gives email and 7 is out of range.
    if (it == tables.end() || column >= it->second.second.size()) return "";
    return it->second.second[column];
  }
};

TEST(SqlRender, BoundReferencesAndSpacing) {
  MapContext ctx;
  ctx.tables[1] = {"users", {"id", "name", "email"}};
  EXPECT_EQ(render_sql(Expr{Expr::Column{std::nullopt, TableReferenceId{1}, 2, false}}, ctx), "users.email");
  // Id 9 is not in the map, so both names come back empty and the separating dot is all that
  // remains.
  EXPECT_EQ(render_sql(Expr{Expr::Column{std::nullopt, TableReferenceId{9}, 2, false}}, ctx), ".");
  // The table resolves but column 7 does not, so the text ends at the dot.
  EXPECT_EQ(render_sql(Expr{Expr::Column{std::nullopt, TableReferenceId{1}, 7, false}}, ctx), "users.");
  EXPECT_EQ(render_sql(Expr{Expr::RowId{std::nullopt, TableReferenceId{1}}}, ctx), "users.rowid");
  // The word rowid does not come from the context, so it appears even when the table is unknown.
  EXPECT_EQ(render_sql(Expr{Expr::RowId{std::nullopt, TableReferenceId{4}}}, ctx), ".rowid");
  Expr reg = Expr::binary(Expr{Expr::Register{3}}, TokenKind::PLUS, Expr::literal(Literal::Kind::Numeric, "1"));
  // A register has no SQL text and renders as nothing, which leaves the operator with its spaces
  // and the right operand.
  EXPECT_EQ(render_sql(reg, ctx), " + 1");

  // SQL on the left, expected rendering on the right. Most texts come back unchanged; the others
  // show the normal form: `<>` becomes `!=`, keywords go to upper case, and PARTITION BY joins its
  // items with a bare comma where an IN list uses a comma and a space.
  const std::pair<const char*, const char*> exprs[] = {
      {"CASE WHEN a THEN b WHEN c THEN d ELSE e END", "CASE WHEN a THEN b WHEN c THEN d ELSE e END"},
      {"x NOT IN (1, 2)", "x NOT IN (1, 2)"},
      {"x IN ()", "x IN ()"},
      {"x NOT IN t", "x NOT IN t"},
      {"x IN f(1)", "x IN f(1)"},
      {"a <> b", "a != b"},
      {"x NOT NULL", "x NOT NULL"},
      {"x'0aff'", "x'0aff'"},
      {"CAST(x AS INTEGER)", "CAST(x AS INTEGER)"},
      {"?3 + ? + :name", "?3 + ? + :name"},
      {"count(*) over (partition by a, b order by c desc rows between unbounded preceding and current row)",
       "count(*) OVER (PARTITION BY a,b ORDER BY c DESC ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW)"},
      {"count(*) OVER ()", "count(*) OVER ()"},
      {"raise(abort, 'm')", "RAISE(ABORT, 'm')"},
      {"- a", "- a"},
  };
  for (auto& [sql, text] : exprs) EXPECT_EQ(render_sql(expr_of(sql), ctx), text) << sql;

  // Spacing depends on the construct: a comma join has a space on both sides (`a , b`), GROUP BY,
  // USING and WINDOW lists have none, and VALUES rows and function arguments have one after the
  // comma. A CTE's column list is set off from its name, so c(n) becomes `c (n)`, while f(1, 2)
  // stays closed up.
  const std::pair<const char*, const char*> selects[] = {
      {"SELECT * FROM a, b", "SELECT * FROM a , b"},
      {"SELECT * FROM a INNER JOIN b ON a.x = b.y", "SELECT * FROM a INNER JOIN b ON a.x = b.y"},
      {"select a from t group by a, b having count(*) > 1", "SELECT a FROM t GROUP BY a,b HAVING count(*) > 1"},
      {"WITH RECURSIVE c(n) AS (SELECT 1) SELECT n FROM c", "WITH RECURSIVE c (n) AS (SELECT 1) SELECT n FROM c"},
      {"SELECT * FROM f(1, 2) AS t", "SELECT * FROM f(1, 2) AS t"},
      {"SELECT * FROM (a INNER JOIN b ON a.x = b.y) j", "SELECT * FROM (a INNER JOIN b ON a.x = b.y) j"},
      {"SELECT * FROM main.t AS u", "SELECT * FROM main.t AS u"},
      {"SELECT a FROM t WHERE a > 1 WINDOW w AS (), v AS (w) ORDER BY a LIMIT 1 OFFSET 2",
       "SELECT a FROM t WHERE a > 1 WINDOW w AS (),v AS (w) ORDER BY a LIMIT 1 OFFSET 2"},
      {"SELECT * FROM a JOIN b USING (x, y)", "SELECT * FROM a JOIN b USING (x,y)"},
      {"VALUES (1, 2), (3, 4) UNION SELECT 5, 6", "VALUES (1, 2), (3, 4) UNION SELECT 5, 6"},
  };
  for (auto& [sql, text] : selects) EXPECT_EQ(render_sql(select_of(sql), ctx), text) << sql;
}

// Rendering without a context has its own spacing: a call prints as `max (a, b)`, with a space
// that render_sql does not put after count.
TEST(SqlDisplay, FormatterSinkStopsOnFailure) {
  std::ostringstream ok;
  EXPECT_TRUE(write_expr(expr_of("max(a, b) > 1"), ok));
  EXPECT_EQ(ok.str(), "max (a, b) > 1");
  std::ostringstream failing;
  // With badbit set beforehand, each write to the stream fails, so write_expr has to report false.
  failing.setstate(std::ios::badbit);
  EXPECT_FALSE(write_expr(expr_of("a + b"), failing));
  EXPECT_EQ(expr_of("c").display(), "c");
  // The blob prefix comes out in upper case and no space follows the closing quote, unlike
  // render_sql, which gives x'0aff' for the same kind of literal.
  EXPECT_EQ(expr_of("x'00' AND y").display(), "X'00'AND y");
  // An empty quoted identifier keeps its quotes; without them the operand would vanish from the
  // text.
  EXPECT_EQ(expr_of("\"\" + 1").display(), "\"\" + 1");
}

}  // namespace
}  // namespace quorl::parser
