// Every kind of statement, parsed and written back as canonical text; the canonical text parses again to
// the same text (and to an equal tree where equality is defined).
#include <gtest/gtest.h>

#include "parse_helpers.hpp"
#include "sql/parser/ast/equality.hpp"

namespace quorl::parser {
namespace {

using testing::parse_one;

// Parses each corpus statement, writes it back with write_tokens and compares the result with a
// hand-written canonical form, then parses that output and requires the second writing to be
// identical. The two comparisons cover different mistakes: the table pins what the text should be,
// and the second pass shows that the writer's output is valid input and a fixed point. SELECT
// statements are also compared as trees through select_eq. Rows are independent of one another, so
// a new statement form needs just one more entry in the table.
struct Case {
  // Input as a user might type it, holding exactly one statement, since parse_one is what reads
  // it. Spacing, keyword case and optional words can differ from the canonical form on purpose.
  const char* sql;
  // The exact text write_tokens must give, spaces and line breaks included. Keywords come out in
  // upper case, while names keep their spelling and quotes, as "my col", [x y] and `z` do. A space
  // goes before an argument list, so f(x) becomes f (x), and trigger commands are set on lines of
  // their own.
  const char* canonical;
};

// Where SQL has several spellings for one meaning, the rows pin the one the writer picks: ==
// becomes =, != becomes <>, IS DISTINCT FROM becomes IS NOT, END becomes COMMIT, and INSERT OR
// REPLACE becomes REPLACE. Defaults may be spelled out, as in CROSS INNER JOIN or ADD COLUMN, or
// left out, as in RELEASE sp. LIMIT 5, 10 turns into LIMIT 10 OFFSET 5, because the comma form
// puts the offset first. A changed writer rule needs the matching rows changed too.
const Case kCorpus[] = {
    // SELECT: joins, compound, CTE, windows
    {"select a, b as c, d e from t where x = 1", "SELECT a, b AS c, d e FROM t WHERE x = 1"},
    {"SELECT * FROM a, b JOIN c USING (k) LEFT OUTER JOIN d ON d.k = a.k",
     "SELECT * FROM a, b JOIN c USING (k) LEFT OUTER JOIN d ON d.k = a.k"},
    {"SELECT * FROM a CROSS JOIN b", "SELECT * FROM a CROSS INNER JOIN b"},
    {"SELECT * FROM a NATURAL FULL JOIN b", "SELECT * FROM a NATURAL FULL OUTER JOIN b"},
    {"SELECT t.* FROM main.t AS x INDEXED BY i, u NOT INDEXED",
     "SELECT t.* FROM main.t AS x INDEXED BY i, u NOT INDEXED"},
    {"SELECT * FROM f(1, 2) AS x, (SELECT 1) y, (a JOIN b) z",
     "SELECT * FROM f (1, 2) AS x, (SELECT 1) y, (a JOIN b) z"},
    {"SELECT 1 UNION ALL SELECT 2 EXCEPT SELECT 3 INTERSECT SELECT 4 UNION SELECT 5 ORDER BY 1 DESC NULLS LAST LIMIT "
     "5, 10",
     "SELECT 1 UNION ALL SELECT 2 EXCEPT SELECT 3 INTERSECT SELECT 4 UNION SELECT 5 ORDER BY 1 DESC NULLS LAST LIMIT "
     "10 OFFSET 5"},
    {"VALUES (1, 2), (3, 4)", "VALUES (1, 2), (3, 4)"},
    {"WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 10) SELECT n FROM c",
     "WITH RECURSIVE c (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 10) SELECT n FROM c"},
    {"WITH t AS NOT MATERIALIZED (SELECT 1), u AS MATERIALIZED (SELECT 2) SELECT * FROM t",
     "WITH t AS NOT MATERIALIZED (SELECT 1), u AS MATERIALIZED (SELECT 2) SELECT * FROM t"},
    {"SELECT count(*) FILTER (WHERE y > 0) OVER w FROM t WINDOW w AS (PARTITION BY a ORDER BY b)",
     "SELECT count (*) FILTER (WHERE y > 0) OVER w FROM t WINDOW w AS (PARTITION BY a ORDER BY b)"},
    {"SELECT sum(x) OVER (PARTITION BY a ORDER BY b DESC NULLS LAST ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW "
     "EXCLUDE NO OTHERS) FROM t",
     "SELECT sum (x) OVER (PARTITION BY a ORDER BY b DESC NULLS LAST ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW "
     "EXCLUDE NO OTHERS) FROM t"},
    {"SELECT f(x) OVER (), g(DISTINCT a ORDER BY b) FROM t GROUP BY a HAVING count(*) > 1",
     "SELECT f (x) OVER (), g (DISTINCT a ORDER BY b) FROM t GROUP BY a HAVING count (*) > 1"},
    {"SELECT DISTINCT CAST(x AS INTEGER), CAST(y AS), x COLLATE nocase, - a, NOT b, ~c, +d FROM t",
     "SELECT DISTINCT CAST (x AS INTEGER), CAST (y AS), x COLLATE nocase, - a, NOT b, ~ c, + d FROM t"},
    {"SELECT a IS NOT b, a IS DISTINCT FROM b, a IS NOT DISTINCT FROM b, a <> b, a != b, a == b",
     "SELECT a IS NOT b, a IS NOT b, a IS b, a <> b, a <> b, a = b"},
    {"SELECT x NOT BETWEEN 1 AND 2, x ISNULL, x NOTNULL, x NOT NULL, a not like b escape c, a glob b, a regexp b, a "
     "match b",
     "SELECT x NOT BETWEEN 1 AND 2, x ISNULL, x NOTNULL, x NOTNULL, a NOT LIKE b ESCAPE c, a GLOB b, a REGEXP b, a "
     "MATCH b"},
    {"SELECT x IN (), x IN (1, 2), x NOT IN (SELECT 1), x IN t, x NOT IN s.t(1, 2), EXISTS (SELECT 1), (SELECT 2)",
     "SELECT x IN (), x IN (1, 2), x NOT IN (SELECT 1), x IN t, x NOT IN s.t (1, 2), EXISTS (SELECT 1), (SELECT 2)"},
    {"SELECT CASE a WHEN 1 THEN 'x' ELSE 'y' END, CASE WHEN b THEN c END, (a, b, c), (a)",
     "SELECT CASE a WHEN 1 THEN 'x' ELSE 'y' END, CASE WHEN b THEN c END, (a, b, c), (a)"},
    {"SELECT x'0AFF', x'', 1.5e3, 0x1F, NULL, current_date, CURRENT_TIME, Current_Timestamp, ?, ?7, :a, @b, $c, #d",
     "SELECT X'0AFF', X'', 1.5e3, 0x1F, NULL, CURRENT_DATE, CURRENT_TIME, CURRENT_TIMESTAMP, ?, ?7, :a, @b, $c, #d"},
    {"SELECT a -> '$.x', a ->> '$.y', a || b, a & b | c << 1 >> 2, a * b / c % d - e + f",
     "SELECT a -> '$.x', a ->> '$.y', a || b, a & b | c << 1 >> 2, a * b / c % d - e + f"},
    {"SELECT \"my col\", [x y], `z`, s.t.c FROM \"t\"", "SELECT \"my col\", [x y], `z`, s.t.c FROM \"t\""},
    {"SELECT raise(ignore), RAISE(ABORT, 'm')", "SELECT RAISE (IGNORE), RAISE (ABORT, 'm')"},
    // DML
    {"DELETE FROM main.t AS x INDEXED BY i WHERE a = 1 RETURNING a, b",
     "DELETE FROM main.t AS x INDEXED BY i WHERE a = 1 RETURNING a, b"},
    {"WITH c AS (SELECT 1) DELETE FROM t WHERE a IN c ORDER BY a LIMIT 1",
     "WITH c AS (SELECT 1) DELETE FROM t WHERE a IN c ORDER BY a LIMIT 1"},
    {"UPDATE OR IGNORE t SET a = 1, (b, c) = (2, 3) FROM s WHERE t.k = s.k RETURNING *",
     "UPDATE OR IGNORE t SET a = 1, (b, c) = (2, 3) FROM s WHERE t.k = s.k RETURNING *"},
    {"UPDATE OR REPLACE t NOT INDEXED SET a = 1 ORDER BY a LIMIT 2 OFFSET 1",
     "UPDATE OR REPLACE t NOT INDEXED SET a = 1 ORDER BY a LIMIT 2 OFFSET 1"},
    {"INSERT OR REPLACE INTO t VALUES (1)", "REPLACE INTO t VALUES (1)"},
    {"insert or rollback into t(a, b) select 1, 2", "INSERT OR ROLLBACK INTO t (a, b) SELECT 1, 2"},
    {"INSERT INTO t DEFAULT VALUES RETURNING *", "INSERT INTO t DEFAULT VALUES RETURNING *"},
    {"INSERT INTO t(a, b) VALUES (1, 2) ON CONFLICT (a) WHERE a > 0 DO UPDATE SET b = excluded.b WHERE b < 5 ON "
     "CONFLICT DO NOTHING RETURNING a",
     "INSERT INTO t (a, b) VALUES (1, 2) ON CONFLICT (a) WHERE a > 0 DO UPDATE SET b = excluded.b WHERE b < 5 ON "
     "CONFLICT DO NOTHING RETURNING a"},
    {"INSERT INTO t SELECT a FROM s WHERE 1 ON CONFLICT DO UPDATE SET a = 2",
     "INSERT INTO t SELECT a FROM s WHERE 1 ON CONFLICT DO UPDATE SET a = 2"},
    // CREATE / DROP / ALTER
    {"CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT NOT NULL DEFAULT 'x', CONSTRAINT u UNIQUE (b)) WITHOUT ROWID, "
     "STRICT",
     "CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT NOT NULL DEFAULT 'x', CONSTRAINT u UNIQUE (b)) WITHOUT ROWID, "
     "STRICT"},
    {"create temporary table if not exists temp.t(a varchar(10) collate nocase, b unsigned big int check (b > 0), c "
     "decimal(10, -2) default -1)",
     "CREATE TEMP TABLE IF NOT EXISTS temp.t (a varchar (10) COLLATE nocase, b unsigned big int CHECK (b > 0), c "
     "decimal (10, - 2) DEFAULT -1)"},
    {"CREATE TABLE t(a INTEGER PRIMARY KEY DESC ON CONFLICT ABORT AUTOINCREMENT, b NULL UNIQUE ON CONFLICT IGNORE)",
     "CREATE TABLE t (a INTEGER PRIMARY KEY DESC ON CONFLICT ABORT AUTOINCREMENT, b NULL UNIQUE ON CONFLICT IGNORE)"},
    {"CREATE TABLE t(a REFERENCES p(x) ON DELETE CASCADE ON UPDATE SET NULL MATCH full NOT DEFERRABLE INITIALLY "
     "DEFERRED, b DEFAULT (1 + 2), c AS (a * 2) STORED, d INT GENERATED ALWAYS AS (1), FOREIGN KEY (a, b) REFERENCES p "
     "ON INSERT NO ACTION DEFERRABLE, PRIMARY KEY (a AUTOINCREMENT) ON CONFLICT FAIL, CHECK (a > 0))",
     "CREATE TABLE t (a REFERENCES p (x) ON DELETE CASCADE ON UPDATE SET NULL MATCH full NOT DEFERRABLE INITIALLY "
     "DEFERRED, b DEFAULT (1 + 2), c AS (a * 2) STORED, d INT AS (1), FOREIGN KEY (a, b) REFERENCES p ON INSERT NO "
     "ACTION DEFERRABLE, PRIMARY KEY (a AUTOINCREMENT) ON CONFLICT FAIL, CHECK (a > 0))"},
    // A constraint name with no constraint after it names nothing and is dropped.
    {"CREATE TABLE t(a, CONSTRAINT c)", "CREATE TABLE t (a)"},
    {"CREATE TABLE t(a INT, CONSTRAINT c, CONSTRAINT d) STRICT", "CREATE TABLE t (a INT) STRICT"},
    {"CREATE TABLE t(a CONSTRAINT c, b CONSTRAINT d NOT NULL CONSTRAINT e)",
     "CREATE TABLE t (a, b CONSTRAINT d NOT NULL)"},
    {"CREATE TABLE t(a, CONSTRAINT c, UNIQUE (a) CONSTRAINT d)", "CREATE TABLE t (a, UNIQUE (a))"},
    {"CREATE TABLE t(a, CONSTRAINT c CONSTRAINT d CHECK (a))", "CREATE TABLE t (a, CONSTRAINT d CHECK (a))"},
    {"ALTER TABLE t ADD COLUMN c CONSTRAINT x", "ALTER TABLE t ADD COLUMN c"},
    {"CREATE TABLE t AS SELECT 1", "CREATE TABLE t AS SELECT 1"},
    {"CREATE UNIQUE INDEX IF NOT EXISTS main.i ON t(a COLLATE nocase DESC, b) WHERE a NOTNULL",
     "CREATE UNIQUE INDEX IF NOT EXISTS main.i ON t (a COLLATE nocase DESC, b) WHERE a NOTNULL"},
    {"CREATE TEMP VIEW IF NOT EXISTS v(a, b COLLATE x DESC) AS SELECT 1, 2",
     "CREATE TEMP VIEW IF NOT EXISTS v (a, b COLLATE x DESC) AS SELECT 1, 2"},
    {"CREATE VIRTUAL TABLE v USING m", "CREATE VIRTUAL TABLE v USING m ()"},
    {"CREATE VIRTUAL TABLE IF NOT EXISTS s.v USING m(a, 'b c' , f(x, y))",
     "CREATE VIRTUAL TABLE IF NOT EXISTS s.v USING m (a, 'b c', f(x, y))"},
    {"DROP TABLE IF EXISTS main.t", "DROP TABLE IF EXISTS main.t"},
    {"DROP VIEW v", "DROP VIEW v"},
    {"DROP INDEX IF EXISTS i", "DROP INDEX IF EXISTS i"},
    {"DROP TRIGGER IF EXISTS s.t", "DROP TRIGGER IF EXISTS s.t"},
    {"ALTER TABLE t RENAME TO u", "ALTER TABLE t RENAME TO u"},
    {"ALTER TABLE t RENAME COLUMN a TO b", "ALTER TABLE t RENAME a TO b"},
    {"ALTER TABLE t ADD c INTEGER NOT NULL", "ALTER TABLE t ADD COLUMN c INTEGER NOT NULL"},
    {"ALTER TABLE main.t DROP COLUMN c", "ALTER TABLE main.t DROP COLUMN c"},
    // Triggers
    {"CREATE TEMP TRIGGER IF NOT EXISTS t BEFORE UPDATE OF a, b ON x FOR EACH ROW WHEN new.a > 0 BEGIN UPDATE y SET c "
     "= 1; DELETE FROM z; END",
     "CREATE TEMP TRIGGER IF NOT EXISTS t BEFORE UPDATE OF a, b ON x FOR EACH ROW WHEN new.a > 0 BEGIN\nUPDATE y SET c "
     "= 1;\nDELETE FROM z;\nEND"},
    {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO log VALUES (new.id); SELECT 1; END",
     "CREATE TRIGGER tr AFTER INSERT ON t BEGIN\nINSERT INTO log VALUES (new.id);\nSELECT 1;\nEND"},
    {"CREATE TRIGGER tr INSTEAD OF DELETE ON v BEGIN REPLACE INTO y SELECT 1 ON CONFLICT DO NOTHING; END",
     "CREATE TRIGGER tr INSTEAD OF DELETE ON v BEGIN\nREPLACE INTO y SELECT 1 ON CONFLICT DO NOTHING;\nEND"},
    // Transactions, maintenance, PRAGMA
    {"BEGIN", "BEGIN"},
    {"BEGIN IMMEDIATE TRANSACTION", "BEGIN IMMEDIATE"},
    {"BEGIN EXCLUSIVE TRANSACTION t1", "BEGIN EXCLUSIVE TRANSACTION t1"},
    {"END TRANSACTION", "COMMIT"},
    {"COMMIT TRANSACTION x", "COMMIT TRANSACTION x"},
    {"ROLLBACK TRANSACTION TO SAVEPOINT sp", "ROLLBACK TO sp"},
    {"ROLLBACK TRANSACTION tx TO sp", "ROLLBACK TRANSACTION tx TO sp"},
    {"SAVEPOINT sp", "SAVEPOINT sp"},
    {"RELEASE SAVEPOINT sp", "RELEASE sp"},
    {"VACUUM", "VACUUM"},
    {"VACUUM main INTO 'f.db'", "VACUUM main INTO 'f.db'"},
    {"ATTACH DATABASE 'f.db' AS x KEY 'k'", "ATTACH DATABASE 'f.db' AS x KEY 'k'"},
    {"ATTACH 'f.db' AS x", "ATTACH 'f.db' AS x"},
    {"DETACH DATABASE x", "DETACH x"},
    {"REINDEX", "REINDEX"},
    {"REINDEX main.i", "REINDEX main.i"},
    {"ANALYZE t", "ANALYZE t"},
    {"PRAGMA p", "PRAGMA p"},
    {"PRAGMA main.p = ON", "PRAGMA main.p = ON"},
    {"PRAGMA p('x')", "PRAGMA p ('x')"},
    {"PRAGMA p = -5", "PRAGMA p = - 5"},
    {"PRAGMA p = +5", "PRAGMA p = + 5"},
    {"PRAGMA p(delete)", "PRAGMA p (delete)"},
    // Keywords standing as names
    {"SELECT a FROM left", "SELECT a FROM left"},
    {"CREATE TABLE indexed(key, action)", "CREATE TABLE indexed (key, action)"},
    {"SELECT a offset FROM t", "SELECT a offset FROM t"},
    {"SELECT window, over, filter FROM t", "SELECT window, over, filter FROM t"},
    {"SELECT like(a, b), replace(a, b, c)", "SELECT like (a, b), replace (a, b, c)"},
};

// Runs both passes over the table. Failing to parse ends the test, because the steps after it need
// a statement, whereas a wrong text is recorded and the loop goes on, so one run can show several
// mismatches.
TEST(SqlRoundTrip, CorpusWritesCanonicalTextAndReparses) {
  for (const auto& c : kCorpus) {
    // Declared inside the loop, so a message left by one row cannot show up in the report for
    // another. Both parses of a row write to it.
    std::string error;
    // Passing the address asks parse_one for the reason of a failure; the returned optional alone
    // says just that there was one.
    auto stmt = parse_one(c.sql, &error);
    // ASSERT leaves the whole test function, so rows after a statement that fails to parse are not
    // tried in that run.
    ASSERT_TRUE(stmt.has_value()) << c.sql << ": " << error;
    // Kept in a variable because it serves three times: checked against the table, parsed again,
    // and compared with the second writing.
    std::string text = stmt->write_tokens();
    // Catches a writer that is consistent but wrong. If it swapped the two numbers of LIMIT 5, 10
    // and wrote LIMIT 5 OFFSET 10, that text would parse and be written back unchanged, so the
    // second pass alone would accept it. The left side is a std::string, so the comparison is by
    // content and not by pointer.
    EXPECT_EQ(text, c.canonical) << c.sql;
    // Parses the writer's own output rather than c.canonical, so a row whose text differs from the
    // table still tells whether that output is valid SQL. The first statement stays alive next to
    // the new one, because the tree comparison below needs both.
    auto again = parse_one(text, &error);
    // The message prints the written text instead of the original input, since that is what the
    // parser refused here.
    ASSERT_TRUE(again.has_value()) << text << ": " << error;
    // Shows that canonical text is stable. For example "CREATE VIRTUAL TABLE v USING m" is written
    // with an empty pair of parentheses, and reading those back must not add or lose an argument,
    // so the second text matches the first.
    EXPECT_EQ(again->write_tokens(), text);
    // Queries also compare as trees (names with quotes and case ignored).
    if (auto* q = stmt->get<ParsedStatement::Select>()) {
      // Compares meaning beyond the text: a detail lost by the writer would be missing from both
      // texts, but it is still present in the first tree. In the LIMIT 5, 10 row both trees must
      // hold limit 10 and offset 5, although the two inputs spell it differently.
      EXPECT_TRUE(select_eq(*q->select, *again->get<ParsedStatement::Select>()->select)) << c.sql;
    }
  }
}

}  // namespace
}  // namespace quorl::parser
