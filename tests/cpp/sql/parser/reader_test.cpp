// The statement reader: command framing, EXPLAIN, the front-end error texts and positions, the contextual
// keywords WINDOW, OVER and FILTER, and stopping after a failure.
#include <gtest/gtest.h>

#include "parse_helpers.hpp"

namespace quorl::parser {
namespace {

using testing::first_error;
using testing::parse_all;
using testing::parse_one;

// Feeds SQL text to the statement reader and checks what comes back: the kinds of the framed
// commands, the exact error message with its line and column, or a normal end. Many checks go
// through parse_all, which gathers the commands and an optional error, or first_error, which
// yields the rendered error text. StopsAfterFailures calls next() directly, because it looks at
// what follows a failure: next() returns either a SqlFrontEndError or an optional command, and an
// empty optional means there is nothing more to read. The contextual keyword test looks inside the
// tree from parse_one.
TEST(SqlReader, FramesCommands) {
  struct Case {
    const char* sql;
    // Expected kinds in source order; an empty list means the text holds no statement, which is
    // not an error.
    std::vector<ParsedCommand::Kind> kinds;
  };
  using C = ParsedCommand::Kind;
  // A semicolon ends a statement but makes no command of its own: "SELECT 1;" gives one command
  // and ";;" gives none. EXPLAIN covers just the statement it precedes, so the second SELECT in
  // "EXPLAIN SELECT 1; SELECT 2" is Plain again.
  const Case cases[] = {
      {"", {}},
      {"  -- only a comment\n /* and another */ ", {}},
      {";;", {}},
      {"SELECT 1", {C::Plain}},
      {"SELECT 1;", {C::Plain}},
      {"SELECT 1; SELECT 2", {C::Plain, C::Plain}},
      {"EXPLAIN SELECT 1", {C::Explain}},
      {"EXPLAIN QUERY PLAN SELECT 1", {C::ExplainQueryPlan}},
      {"EXPLAIN SELECT 1; SELECT 2", {C::Explain, C::Plain}},
      {"BEGIN; COMMIT", {C::Plain, C::Plain}},
  };
  for (auto& c : cases) {
    auto out = parse_all(c.sql);
    // display() runs on failure alone, since gtest evaluates the streamed operands in the failing
    // branch, so an empty error is not dereferenced.
    ASSERT_FALSE(out.error) << c.sql << ": " << out.error->display();
    // Has to stop the test on a mismatch: the next loop indexes commands by the expected count.
    ASSERT_EQ(out.commands.size(), c.kinds.size()) << c.sql;
    for (size_t i = 0; i < c.kinds.size(); ++i) EXPECT_EQ(out.commands[i].kind, c.kinds[i]) << c.sql;
  }
  // BEGIN and COMMIT are both Plain, so the kinds above cannot tell them apart or show their
  // order; the statement types can.
  auto two = parse_all("BEGIN; COMMIT");
  EXPECT_NE(two.commands[0].statement.get<ParsedStatement::Begin>(), nullptr);
  EXPECT_NE(two.commands[1].statement.get<ParsedStatement::Commit>(), nullptr);
}

TEST(SqlReader, ErrorTextsAndPositions) {
  // Columns count from 1, and a grammar error points just past the last token read: in "SELECT
  // FROM" the word FROM fills columns 8 to 11, so the error is at 12. That token may be a
  // lookahead: the duplicate X in the WITH row is reported at column 45, after the SELECT that
  // follows the list. Unterminated text is reported at its start instead, column 8 for "SELECT
  // 'abc". A newline resets the column, hence (2, 7) after the six characters of the second line.
  const std::pair<const char*, const char*> cases[] = {
      {"SELECT FROM", "near \"FROM\": syntax error at (1, 12)"},
      {"SELECT 1 +", "unexpected end of input at (1, 11)"},
      {"SELECT ^", "unrecognized token at (1, 9)"},
      {"SELECT 'abc", "non-terminated literal at (1, 8)"},
      {"SELECT [abc", "non-terminated bracket at (1, 8)"},
      {"SELECT /* x", "non-terminated block comment at (1, 8)"},
      {"SELECT ?00", "bad variable name at (1, 8)"},
      {"SELECT 1 ! 2", "expected = sign at (1, 10)"},
      {"SELECT 0x", "malformed hex integer at (1, 8)"},
      {"SELECT x'ABC'", "unrecognized token at (1, 14)"},
      {"CREATE TABLE t(a);\nSELECT", "unexpected end of input at (2, 7)"},
      {"CREATE TABLE select (a)", "near \"select\": syntax error at (1, 20)"},
      {"SELECT 1 UNION SELECT 1, 2",
       "SELECTs to the left and right of UNION do not have the same number of result columns at (1, 27)"},
      {"SELECT * FROM a ON x = 1", "a JOIN clause is required before ON at (1, 25)"},
      {"SELECT * FROM a USING (x)", "a JOIN clause is required before ON at (1, 26)"},
      {"SELECT * FROM a NATURAL JOIN b USING (x)", "a NATURAL join may not have an ON or USING clause at (1, 41)"},
      {"SELECT * FROM a INNER OUTER JOIN b",
       "unsupported JOIN type: Ok(\"INNER\") Some(Name(\"OUTER\")) None at (1, 35)"},
      {"SELECT * FROM a LEFT foo JOIN b", "unsupported JOIN type: Ok(\"foo\") at (1, 32)"},
      {"SELECT * FROM a OUTER JOIN b", "unsupported JOIN type: Ok(\"OUTER\") None None at (1, 29)"},
      {"SELECT * FROM a INNER LEFT JOIN b",
       "unsupported JOIN type: Ok(\"INNER\") Some(Name(\"LEFT\")) None at (1, 34)"},
      {"SELECT * FROM a LEFT \"outer\" JOIN b", "unsupported JOIN type: Ok(\"\\\"outer\\\"\") at (1, 36)"},
      {"VALUES (1, 2), (3)", "all VALUES must have the same number of terms at (1, 19)"},
      {"WITH x AS (SELECT 1), X AS (SELECT 2) SELECT 1", "duplicate WITH table name: X at (1, 45)"},
      {"WITH a AS (SELECT 1), \"A\" AS (SELECT 2) DELETE FROM t", "duplicate WITH table name: \"A\" at (1, 47)"},
      {"UPDATE t SET (a, A) = (1, 2)", "column \"A\" specified more than once at (1, 20)"},
      {"INSERT INTO t(a, \"A\") VALUES (1, 2)", "column \"\"A\"\" specified more than once at (1, 22)"},
      {"SELECT * FROM a JOIN b USING (k, K)", "column \"K\" specified more than once at (1, 36)"},
      {"INSERT INTO t(a, b) VALUES (1)", "1 values for 2 columns at (1, 31)"},
      {"INSERT INTO t(a) DEFAULT VALUES", "0 values for 1 columns at (1, 32)"},
      {"CREATE VIEW v(a, A) AS SELECT 1, 2", "duplicate column name: a at (1, 35)"},
      {"CREATE VIEW v(a, b) AS SELECT 1", "expected 2 columns for v but got 1 at (1, 32)"},
      {"DELETE FROM t ORDER BY a", "ORDER BY without LIMIT on DELETE at (1, 25)"},
      {"UPDATE t SET a = 1 ORDER BY a", "ORDER BY without LIMIT on UPDATE at (1, 30)"},
      {"CREATE TEMP TABLE main.t(a)", "temporary table name must be unqualified at (1, 28)"},
      {"CREATE TABLE t(rowid INT)", "cannot use reserved word: ROWID at (1, 26)"},
      {"CREATE TABLE t(\"ROWID\" INT)", "cannot use reserved word: ROWID at (1, 28)"},
      {"CREATE TABLE t(a INT GENERATED ALWAYS AS (1))", "must have at least one non-generated column at (1, 46)"},
      {"CREATE TABLE t(a varchar(10)) STRICT", "unknown datatype for t.a: \"varchar\" at (1, 37)"},
      {"CREATE TABLE t(a) STRICT", "missing datatype for t.a at (1, 25)"},
      {"CREATE TABLE t(a INT) WITHOUT ROWID", "PRIMARY KEY missing on table t at (1, 36)"},
      {"CREATE TABLE t(a, A)", "duplicate column name: A at (1, 21)"},
      {"CREATE TABLE t(a, \"a\")", "duplicate column name: a at (1, 23)"},
      {"CREATE TABLE t(a REFERENCES u(x, y))",
       "foreign key on a should reference only one column of table u at (1, 37)"},
      {"CREATE TABLE t(a) fast", "unknown table option: fast at (1, 23)"},
      {"CREATE TABLE t(a) WITHOUT \"oid\"", "unknown table option: \"oid\" at (1, 32)"},
      {"ALTER TABLE t ADD COLUMN c INT UNIQUE", "Cannot add a UNIQUE column at (1, 38)"},
      {"ALTER TABLE t ADD c INT PRIMARY KEY UNIQUE", "Cannot add a PRIMARY KEY column at (1, 43)"},
      {"CREATE TRIGGER t AFTER INSERT ON x BEGIN INSERT INTO main.y VALUES (1); END",
       "qualified table names are not allowed on INSERT, UPDATE, and DELETE statements within triggers at (1, 67)"},
      {"CREATE TRIGGER t AFTER INSERT ON x BEGIN UPDATE y INDEXED BY i SET c = 1; END",
       "the INDEXED BY clause is not allowed on UPDATE or DELETE statements within triggers at (1, 67)"},
      {"CREATE TRIGGER t AFTER INSERT ON x BEGIN DELETE FROM y NOT INDEXED; END",
       "the NOT INDEXED clause is not allowed on UPDATE or DELETE statements within triggers at (1, 68)"},
      {"CREATE TRIGGER t BEFORE UPDATE OF a, A ON x BEGIN SELECT 1; END",
       "column \"A\" specified more than once at (1, 42)"},
      {"SELECT count(*) OVER (ROWS BETWEEN UNBOUNDED FOLLOWING AND CURRENT ROW)",
       "near \"FOLLOWING\": syntax error at (1, 55)"},
      // After a FROM clause, ON starts a join condition (CONFLICT reads as a column name).
      {"INSERT INTO t SELECT a FROM s ON CONFLICT DO NOTHING", "a JOIN clause is required before ON at (1, 45)"},
  };
  for (auto& [sql, text] : cases) EXPECT_EQ(first_error(sql), text) << sql;
}

// Counterparts of the count and name checks above. A star hides the number of result columns, so
// the INSERT, UNION and CREATE VIEW checks have nothing to compare and must let the statement
// through. The temp qualifier is accepted on a TEMP table in any case or quoting, while main is
// refused there. Repeated window names pass, unlike repeated WITH names.
TEST(SqlReader, ChecksPassWhereCountsAreUnknownOrRight) {
  for (const char* sql : {
           "INSERT INTO t(a) SELECT * FROM u",
           "SELECT * FROM t UNION SELECT 1, 2",
           "SELECT 1 UNION ALL SELECT * FROM t",
           "DELETE FROM t ORDER BY a LIMIT 1",
           "CREATE TEMP TABLE temp.t(a)",
           "CREATE TEMP TABLE \"TEMP\".t(a)",
           "CREATE TABLE main.t(a)",
           "CREATE TABLE t(a INT GENERATED ALWAYS AS (1), b)",
           "CREATE TABLE t(a text, b Integer) STRICT",
           "CREATE TABLE t(a INT PRIMARY KEY) WITHOUT ROWID",
           "CREATE TABLE t(a INT, PRIMARY KEY (a)) WITHOUT ROWID",
           "CREATE VIEW v(a, b) AS SELECT * FROM t",
           "VALUES (1), (2), (3)",
           "SELECT * FROM a CROSS JOIN b",
           "SELECT 1 WINDOW w AS (), w AS ()",
       }) {
    auto out = parse_all(sql);
    EXPECT_FALSE(out.error) << sql << ": " << out.error->display();
  }
  // The first two arms agree on two columns, so the error belongs to the third and comes at the
  // end of the text: 44 characters, column 45.
  EXPECT_EQ(first_error("SELECT 1, 2 UNION SELECT 3, 4 UNION SELECT 5"),
            "SELECTs to the left and right of UNION do not have the same number of result columns at (1, 45)");
  // The message names the operator beside the mismatch, here EXCEPT, not the first operator of the
  // chain.
  EXPECT_EQ(first_error("SELECT 1 UNION ALL SELECT 2 EXCEPT SELECT 3, 4"),
            "SELECTs to the left and right of EXCEPT do not have the same number of result columns at (1, 47)");
}

TEST(SqlReader, StopsAfterFailures) {
  // Syntax errors, unrecognized text, check failures and action failures all stop the reader.
  for (const char* sql : {"SELECT 1 +; SELECT 2", "SELECT ^; SELECT 2", "DELETE FROM t ORDER BY a; SELECT 2",
                          "VALUES (1), (1, 2); SELECT 2", "SELECT 1 UNION SELECT 1, 2; SELECT 2"}) {
    SqlStatementReader reader(sql);
    auto first = reader.next();
    ASSERT_TRUE(std::holds_alternative<SqlFrontEndError>(first)) << sql;
    // Asking twice shows that the end state lasts: the valid SELECT 2 after the semicolon is not
    // picked up by a later call either.
    for (int i = 0; i < 2; ++i) {
      auto again = reader.next();
      ASSERT_TRUE(std::holds_alternative<std::optional<ParsedCommand>>(again)) << sql;
      EXPECT_FALSE(std::get<std::optional<ParsedCommand>>(again).has_value()) << sql;
    }
  }
  // A lexer error leaves the scanner before the failing text: the same error again.
  SqlStatementReader reader("SELECT 'abc");
  // Unlike "SELECT ^" above, which is followed by a plain end, this input keeps failing, so a
  // caller that loops until the empty optional has to stop on the error itself.
  auto a = std::get<SqlFrontEndError>(reader.next());
  auto b = std::get<SqlFrontEndError>(reader.next());
  EXPECT_EQ(a.display(), b.display());
}

TEST(SqlReader, ContextualWindowOverFilter) {
  // Moves the SELECT core out of the parsed statement, so it outlives the local s; a unique_ptr
  // could not be copied out. EXPECT is used because ASSERT contains a bare return, which does not
  // compile in a lambda that returns a value.
  auto columns_of = [](const char* sql) {
    auto s = parse_one(sql);
    EXPECT_TRUE(s) << sql;
    auto& core = std::get<std::unique_ptr<SelectInner>>(s->get<ParsedStatement::Select>()->select->body.select.v);
    return std::move(core);
  };
  auto w = columns_of("SELECT window FROM t");
  EXPECT_EQ(std::get<SelectColumn::ExprColumn>(w->columns[0].v).expr.as<Expr::Id>().id.text, "window");
  // Here WINDOW has to open a clause and not become an alias of t; the name and AS after it are
  // what set it apart from the plain column above.
  auto wc = columns_of("SELECT a FROM t WINDOW w AS (ORDER BY a)");
  ASSERT_TRUE(wc->window_clause);
  EXPECT_EQ((*wc->window_clause)[0].name.text, "w");
  auto f = columns_of("SELECT count(*) FILTER (WHERE a > 0) FROM t");
  // A reference into the tree owned by f, which must stay alive while star is used.
  auto& star = std::get<SelectColumn::ExprColumn>(f->columns[0].v).expr.as<Expr::FunctionCallStar>();
  ASSERT_TRUE(star.filter_over);
  EXPECT_TRUE(star.filter_over->filter_clause);
  EXPECT_FALSE(star.filter_over->over_clause);
  auto o = columns_of("SELECT count(*) OVER w FROM t");
  auto& over = std::get<SelectColumn::ExprColumn>(o->columns[0].v).expr.as<Expr::FunctionCallStar>();
  ASSERT_TRUE(over.filter_over && over.filter_over->over_clause);
  // OVER w refers to a named window; a parenthesised definition would not be a name.
  EXPECT_TRUE(over.filter_over->over_clause->is_name());
  // With no parenthesis or window name after them, over and filter are ordinary column names.
  auto names = columns_of("SELECT over, filter FROM t");
  EXPECT_EQ(names->columns.size(), 2u);
}

TEST(SqlReader, DeepNestingIsAnOrdinaryError) {
  // Nesting past 128 stack entries grows the stack and parses normally.
  std::string ok = "SELECT " + std::string(200, '(') + "1" + std::string(200, ')');
  EXPECT_TRUE(parse_one(ok));
  // Far deeper nesting is refused instead of overflowing the C stack while walking the tree.
  std::string deep = "SELECT " + std::string(100000, '(') + "1" + std::string(100000, ')');
  // Seven characters precede the parentheses, so stopping at column 4005 means 4004 characters
  // were read, 3997 of them parentheses.
  EXPECT_EQ(first_error(deep), "parser stack overflow at (1, 4005)");
  std::string subqueries;
  for (int i = 0; i < 5000; ++i) subqueries += "SELECT (";
  // Each level is 8 characters long, so column 8001 is reached after 1000 levels. A subquery level
  // therefore fills the parser stack about four times as fast as a bare parenthesis.
  EXPECT_EQ(first_error(subqueries + "1"), "parser stack overflow at (1, 8001)");
  // Long operator chains are flat in the parser stack but deep as trees.
  std::string chain = "SELECT 1";
  for (int i = 0; i < 200000; ++i) chain += "+1";
  // The limit is applied while the tree grows, not after the whole text is read. The 8 leading
  // characters, 1000 additions of 2 characters and one more plus sign make 2009, hence column
  // 2010; 1000 left-nested additions form a tree 1001 levels deep.
  EXPECT_EQ(first_error(chain), "Expression tree is too large (maximum depth 1000) at (1, 2010)");
  std::string collates = "SELECT a";
  for (int i = 0; i < 5000; ++i) collates += " COLLATE x";
  // Each COLLATE wraps the expression before it, so this chain deepens the tree as well; the
  // position is left out of the check.
  EXPECT_NE(first_error(collates).find("Expression tree is too large"), std::string::npos);
}

}  // namespace
}  // namespace quorl::parser
