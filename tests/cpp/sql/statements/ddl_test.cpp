// DDL run end to end: the schema rows each statement writes, the schema the connection then holds, the
// same schema loaded afresh from the file's rows, and the refusals.
#include "statement_fixture.hpp"

namespace quorl::core::testing {
namespace {

// Runs DDL statements through StatementDb and compares what they leave behind with literal text:
// schema rows, the schema object the connection holds, index entries and error messages. exec_ok
// takes statements that must succeed, while exec_error yields the error text, or "ok" when the
// statement succeeds, so one table of cases can mix both outcomes. rows_text joins columns with |
// and rows with "; ", and a schema row reads type, name, table name, root page, SQL text. Calling
// reopen() between two looks at the schema separates what a statement changed in memory from what
// can be rebuilt from the stored rows, and this helper supplies the index count compared on both
// sides.
std::size_t index_count(const Schema& schema, std::string_view table) { return schema.get_indices(table).size(); }

// The INTEGER PRIMARY KEY column is the rowid itself and gets no index, so the two automatic
// indexes belong to b and to (c, b), numbered in that order. Their SQL column is NULL, which means
// a reload has only the table's own text from which to recover their columns.
TEST(CreateTable, WritesTableAndAutomaticIndexRowsThatReloadAlike) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT UNIQUE, c, UNIQUE(c, b))");
  EXPECT_EQ(rows_text(db.schema_rows()),
            "'table'|'t'|'t'|2|'CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT UNIQUE, c, UNIQUE (c, b))'; "
            "'index'|'sqlite_autoindex_t_1'|'t'|3|NULL; 'index'|'sqlite_autoindex_t_2'|'t'|4|NULL");
  ASSERT_EQ(index_count(*db.schema(), "t"), 2u);
  db.reopen();
  // ASSERT stops the test here if an index is missing, because the next line reads element 1. That
  // element must be the two-column (c, b) index, which shows that the reload kept the order of the
  // constraints.
  ASSERT_EQ(index_count(*db.schema(), "t"), 2u);
  EXPECT_EQ(db.schema()->get_indices("t")[1]->columns.size(), 2u);
  EXPECT_EQ(db.check_integrity(), "ok");
}

// The number of automatic-index rows CREATE TABLE writes is the number the loader pairs with the table's
// constraints: a disagreement would make the file unreadable.
TEST(CreateTable, AutomaticIndexCountAgreesWithTheLoader) {
  // The counts follow from which constraints need a tree of their own. INTEGER as the key type
  // makes the column the rowid (0), but INT does not (1). Constraints over the same columns share
  // one index even in another order, so PRIMARY KEY(a, b) with UNIQUE(b, a) gives 1, while
  // UNIQUE(a) beside it gives 2. A repeated UNIQUE(a, b) adds nothing, hence 3 for the four
  // constraints. A WITHOUT ROWID table is stored in its primary key's order and needs no separate
  // index for it.
  const struct {
    const char* body;
    std::size_t indexes;
  } cases[] = {
      {"(a INTEGER PRIMARY KEY, b UNIQUE)", 1},
      {"(a INT PRIMARY KEY)", 1},
      {"(a INTEGER, PRIMARY KEY(a DESC))", 0},
      {"(a INTEGER PRIMARY KEY DESC)", 0},
      {"(a integer primary key)", 0},
      {"(a, b, PRIMARY KEY(a, b), UNIQUE(b, a))", 1},
      {"(a, b, PRIMARY KEY(a, b), UNIQUE(a))", 2},
      {"(a UNIQUE, b UNIQUE, UNIQUE(a, b), UNIQUE(a, b))", 3},
      {"(a TEXT PRIMARY KEY UNIQUE)", 1},
      {"(a, b, PRIMARY KEY(a)) WITHOUT ROWID", 0},
      {"(a, b)", 0},
  };
  for (const auto& c : cases) {
    // A new database for each case, since every case creates a table named t.
    StatementDb db;
    db.exec_ok(std::string("CREATE TABLE t") + c.body);
    EXPECT_EQ(index_count(*db.schema(), "t"), c.indexes) << c.body;
    // The line above counts in the schema the connection updated itself; this one counts in a
    // schema read anew from the rows. Both must match, or the table would change its indexes on
    // the next open.
    EXPECT_EQ(index_count(*db.load_schema(), "t"), c.indexes) << c.body;
    EXPECT_EQ(db.check_integrity(), "ok") << c.body;
  }
}

// Besides its message, each refusal must leave the schema rows as they were. Table x is created
// first so that the duplicate-name case and the ALTER TABLE cases have something to act on.
TEST(CreateTable, Refusals) {
  // Messages are compared whole, positions included: in the (1, 35) case the statement is 34
  // characters long, so column 35 is just past its end, where the missing PRIMARY KEY is noticed.
  const struct {
    const char* sql;
    const char* error;
  } cases[] = {
      {"CREATE TABLE t(a, PRIMARY KEY(z))", "Parse error: No such column: z"},
      {"CREATE TABLE t(a PRIMARY KEY, b PRIMARY KEY)", "Parse error: table t has more than one primary key"},
      {"CREATE TABLE t(a, PRIMARY KEY(a), PRIMARY KEY(a))", "Parse error: table t has more than one primary key"},
      {"CREATE TABLE t(a, UNIQUE(a + 1))", "Parse error: expressions prohibited in PRIMARY KEY and UNIQUE constraints"},
      {"CREATE TABLE t(a, b) WITHOUT ROWID", "Parse error: PRIMARY KEY missing on table t at (1, 35)"},
      {"CREATE TABLE t(a, b, PRIMARY KEY(b, a, b)) WITHOUT ROWID",
       "Parse error: WITHOUT ROWID table 't': PRIMARY KEY column 'b' is named twice"},
      {"CREATE TABLE t(a PRIMARY KEY, b UNIQUE) WITHOUT ROWID",
       "Parse error: WITHOUT ROWID table 't': UNIQUE constraints are not supported"},
      {"CREATE TABLE t(a TEXT COLLATE klingon)", "Parse error: no such collation sequence: klingon"},
      {"CREATE TABLE x(a)", "Parse error: Table x already exists"},
      {"CREATE TABLE aux.t(a)", "Parse error: unknown database aux"},
      {"CREATE TABLE t(a, b AS (a * 2))",
       "Parse error: cannot create generated column b of table t: generated columns are not supported"},
      {"ALTER TABLE x ADD COLUMN b INTEGER GENERATED ALWAYS AS (a + 1) STORED",
       "Parse error: cannot create generated column b of table x: generated columns are not supported"},
  };
  for (const auto& c : cases) {
    StatementDb db;
    db.exec_ok("CREATE TABLE x(a)");
    // Taken after x exists and before the refused statement, so the comparison below covers that
    // statement alone.
    const Rows before = db.schema_rows();
    EXPECT_EQ(db.exec_error(c.sql), c.error) << c.sql;
    EXPECT_EQ(rows_text(db.schema_rows()), rows_text(before)) << c.sql;
  }
}

TEST(CreateTable, IfNotExistsAndQualifiedNames) {
  StatementDb db;
  db.exec_ok("CREATE TABLE main.t(a)");
  db.exec_ok("CREATE TABLE IF NOT EXISTS t(b, c)");
  // The stored text has no database prefix; the name and tbl_name are the bare name.
  EXPECT_EQ(rows_text(db.schema_rows()), "'table'|'t'|'t'|2|'CREATE TABLE t (a)'");
  // One column means the table is still t(a): the IF NOT EXISTS statement succeeded without
  // replacing it by t(b, c).
  EXPECT_EQ(db.schema()->get_btree_table("t")->columns.size(), 1u);
}

// A quoted, mixed-case name is stored without its quotes and in its own case; every later statement finds
// the table and its rows however it spells the name.
TEST(CreateTable, QuotedNamesAreStoredAsDeclaredAndFoundAnyWay) {
  StatementDb db;
  db.exec_ok("CREATE TABLE \"My Tab\"(x INTEGER PRIMARY KEY, y UNIQUE)");
  // The quotes vanish from the name columns but stay in the SQL text, where a name with a space
  // could not be parsed without them. The automatic index name is built from the declared name,
  // space and capitals included.
  EXPECT_EQ(rows_text(db.schema_rows()),
            "'table'|'My Tab'|'My Tab'|2|'CREATE TABLE \"My Tab\" (x INTEGER PRIMARY KEY, y UNIQUE)'; "
            "'index'|'sqlite_autoindex_My Tab_1'|'My Tab'|3|NULL");
  db.reopen();
  ASSERT_NE(db.schema()->get_btree_table("my tab"), nullptr);
  EXPECT_EQ(index_count(*db.schema(), "my tab"), 1u);
  // Brackets and capitals are a third spelling of the same name. The empty schema below shows that
  // the automatic index row was matched and removed too, although its table name column holds My
  // Tab.
  db.exec_ok("DROP TABLE [MY TAB]");
  EXPECT_EQ(rows_text(db.schema_rows()), "");
  EXPECT_EQ(db.schema()->get_table("my tab"), nullptr);
  EXPECT_EQ(db.check_integrity(), "ok");
}

TEST(DropTable, RemovesRowsTreesIndexesAndSchemaEntries) {
  StatementDb db;
  // Table keep comes first and takes root page 2, so the check after the drop also shows that a
  // neighbour's row and root page are untouched.
  db.exec_ok("CREATE TABLE keep(k); CREATE TABLE t(a UNIQUE, b); CREATE INDEX tb ON t(b)");
  // put_row writes to the table's tree alone and adds no index entries. That does no harm here,
  // because t and both its indexes are dropped before integrity is checked.
  db.put_row("t", 1, {T("x"), I(1)});
  db.exec_ok("DROP TABLE t");
  EXPECT_EQ(rows_text(db.schema_rows()), "'table'|'keep'|'keep'|2|'CREATE TABLE keep (k)'");
  EXPECT_EQ(db.schema()->get_table("t"), nullptr);
  EXPECT_EQ(index_count(*db.schema(), "t"), 0u);
  db.reopen();
  EXPECT_EQ(db.schema()->get_table("t"), nullptr);
  EXPECT_EQ(db.check_integrity(), "ok");
  // The freed pages serve the next table.
  db.exec_ok("CREATE TABLE u(x)");
  db.put_row("u", 1, {I(7)});
  EXPECT_EQ(rows_text(db.table_rows("u")), "1|7");
  EXPECT_EQ(db.check_integrity(), "ok");
}

TEST(DropTable, Refusals) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(a); CREATE VIEW v AS SELECT a FROM t");
  EXPECT_EQ(db.exec_error("DROP TABLE nosuch"), "Parse error: No such table: nosuch");
  // With IF EXISTS a missing table is no error, so exec_error yields "ok".
  EXPECT_EQ(db.exec_error("DROP TABLE IF EXISTS nosuch"), "ok");
  EXPECT_EQ(db.exec_error("DROP TABLE v"), "Parse error: use DROP VIEW to delete view v");
  // The schema table is protected under both of its names, and the message repeats the one the
  // statement used.
  EXPECT_EQ(db.exec_error("DROP TABLE sqlite_schema"), "Parse error: table sqlite_schema may not be dropped");
  EXPECT_EQ(db.exec_error("DROP TABLE sqlite_master"), "Parse error: table sqlite_master may not be dropped");
  EXPECT_EQ(db.exec_error("DROP VIEW t"), "Parse error: use DROP TABLE to delete table t");
  EXPECT_EQ(db.exec_error("DROP VIEW nosuch"), "Parse error: no such view: nosuch");
  EXPECT_EQ(db.exec_error("DROP VIEW IF EXISTS nosuch"), "ok");
  // The rows of t and v are both still there after all the refused and skipped drops.
  EXPECT_EQ(db.schema_rows().size(), 2u);
}

TEST(CreateIndex, FillsFromTheTableInKeyOrderWithRowidAliasValues) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT, b)");
  // The first value is NULL because id is the rowid alias: its value is the rowid given as the
  // second argument, here 5.
  db.put_row("t", 5, {N(), T("m"), I(2)});
  db.put_row("t", 7, {N(), T("c"), I(1)});
  db.put_row("t", 9, {N(), T("m"), I(1)});
  // UNIQUE holds over the pair (a, b), so the two 'm' rows are allowed. With a descending, 'm'
  // comes before 'c', and within 'm' the ascending b puts 1 (rowid 9) before 2 (rowid 5). Each
  // entry ends with the rowid.
  db.exec_ok("CREATE UNIQUE INDEX [TA] ON T(a DESC, b); CREATE INDEX tid ON t(b, id)");
  EXPECT_EQ(rows_text(db.index_entries("t", "ta")), "'m'|1|9; 'm'|2|5; 'c'|1|7");
  // The rowid alias is stored as NULL in the row; the index holds its value, the rowid.
  EXPECT_EQ(rows_text(db.index_entries("t", "tid")), "1|7|7; 1|9|9; 2|5|5");
  const Rows rows = db.schema_rows();
  ASSERT_EQ(rows.size(), 3u);
  // The names as declared: the index's and its statement's in the row and its text, the table's own in
  // tbl_name; lookups fold the letters.
  EXPECT_EQ(rows_text({rows[1]}), "'index'|'TA'|'t'|3|'CREATE UNIQUE INDEX TA ON T (a DESC, b)'");
  db.reopen();
  EXPECT_EQ(index_count(*db.schema(), "t"), 2u);
  EXPECT_EQ(db.check_integrity(), "ok");
  db.exec_ok("DROP INDEX [Ta]");
  // Table t and index tid remain; the index stored as TA was found under the spelling Ta.
  EXPECT_EQ(db.schema_rows().size(), 2u);
  db.reopen();
  EXPECT_EQ(index_count(*db.schema(), "t"), 1u);
}

TEST(CreateIndex, UniqueOverDuplicatesFailsAndLeavesNothing) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(a, b)");
  // Only rows 1 and 4 collide on (a, b). Rows 2 and 3 are both (1, NULL), and a NULL in the key
  // keeps them distinct.
  db.put_row("t", 1, {I(1), T("x")});
  db.put_row("t", 2, {I(1), N()});
  db.put_row("t", 3, {I(1), N()});
  db.put_row("t", 4, {I(1), T("x")});
  const Rows before = db.schema_rows();
  EXPECT_EQ(db.exec_error("CREATE UNIQUE INDEX u ON t(a, b)"),
            "Runtime error: UNIQUE constraint failed: t.a, t.b (19)");
  EXPECT_EQ(rows_text(db.schema_rows()), rows_text(before));
  // The failed index must be missing from the connection's schema as well as from the rows. That
  // also lets the next statement use the name u again, this time over a alone, where all four rows
  // hold 1.
  EXPECT_EQ(index_count(*db.schema(), "t"), 0u);
  EXPECT_EQ(db.exec_error("CREATE UNIQUE INDEX u ON t(a)"), "Runtime error: UNIQUE constraint failed: t.a (19)");
  // NULLs never conflict.
  db.exec_ok("CREATE TABLE n(a); CREATE UNIQUE INDEX un ON n(a)");
  db.put_row("n", 1, {N()});
  db.put_row("n", 2, {N()});
  db.put_row("n", 3, {I(3)});
  // The rows went in past the index, so it is built again. This makes the filling step itself, and
  // not an INSERT, meet the two NULLs.
  db.exec_ok("DROP INDEX un; CREATE UNIQUE INDEX un ON n(a)");
  EXPECT_EQ(rows_text(db.index_entries("n", "un")), "NULL|1; NULL|2; 3|3");
  EXPECT_EQ(db.check_integrity(), "ok");
}

// A COLLATE on an index column (or a PRIMARY KEY / UNIQUE term) orders the index and decides which keys
// are equal under that collation, whatever the table column declares; the loader reads it back.
TEST(CreateIndex, CollatedColumnsOrderAndCompareTheirKeys) {
  StatementDb db;
  // The data makes the collations tell apart. Index ta folds case and descends, giving c, B, a,
  // where byte order would give c, a, B. Index tb overrides the column's NOCASE with binary,
  // giving A, B, a, where NOCASE would put both letters a before B.
  db.exec_ok("CREATE TABLE t(a, b COLLATE NOCASE); CREATE INDEX ta ON t(a COLLATE NOCASE DESC);"
             "CREATE INDEX tb ON t(b COLLATE binary);"
             "INSERT INTO t VALUES ('a', 'a'), ('B', 'B'), ('c', 'A')");
  EXPECT_EQ(rows_text(db.index_entries("t", "ta")), "'c'|3; 'B'|2; 'a'|1");
  EXPECT_EQ(rows_text(db.index_entries("t", "tb")), "'A'|3; 'B'|2; 'a'|1");
  EXPECT_EQ(rows_text({db.schema_rows()[1]}),
            "'index'|'ta'|'t'|3|'CREATE INDEX ta ON t (a COLLATE NOCASE DESC)'");
  db.exec_ok("CREATE UNIQUE INDEX ua ON t(a COLLATE NOCASE);"
             "CREATE TABLE k(x, y, PRIMARY KEY (x COLLATE NOCASE), UNIQUE (y COLLATE RTRIM));"
             "INSERT INTO k VALUES ('p', 'q')");
  // Reopening first means that the cases below are checked with the collations read back from the
  // stored text.
  db.reopen();
  // The cases share one database and run in order. 'A' meets 'a' and 'C' meets 'c' under NOCASE,
  // and 'q  ' equals 'q' under RTRIM. The row ('Q', 'Q') is accepted because RTRIM ignores
  // trailing spaces but not case. The OR IGNORE row 'b' meets 'B', so "ok" there means it was
  // skipped, as the query after the loop confirms.
  const struct {
    const char* sql;
    const char* error;
  } cases[] = {
      {"INSERT INTO t VALUES ('A', 'z')", "Runtime error: UNIQUE constraint failed: t.a (19)"},
      {"UPDATE t SET a = 'C' WHERE a = 'a'", "Runtime error: UNIQUE constraint failed: t.a (19)"},
      {"INSERT INTO k VALUES ('P', 'r')", "Runtime error: UNIQUE constraint failed: k.x (19)"},
      {"INSERT INTO k VALUES ('s', 'q  ')", "Runtime error: UNIQUE constraint failed: k.y (19)"},
      {"INSERT INTO k VALUES ('Q', 'Q')", "ok"},
      {"INSERT OR IGNORE INTO t VALUES ('b', 'y')", "ok"},
      {"CREATE INDEX tx ON t(a COLLATE nosuch)", "Parse error: no such collation sequence: nosuch"},
      {"CREATE TABLE bad(x, UNIQUE (x COLLATE nosuch))", "Parse error: no such collation sequence: nosuch"},
      {"CREATE INDEX tx ON t((a || 'x') COLLATE NOCASE)", "Parse error: cannot use expressions in CREATE INDEX"},
  };
  for (const auto& c : cases) EXPECT_EQ(db.exec_error(c.sql), c.error) << c.sql;
  EXPECT_EQ(db.query("SELECT a FROM t ORDER BY rowid; SELECT x, y FROM k ORDER BY x"),
            "'a'; 'B'; 'c'; 'Q'|'Q'; 'p'|'q'");
  // The index follows the NOCASE of the key term, so 'p' precedes 'Q'. The ORDER BY x above
  // follows the column, which declares no collation, and so puts 'Q' first.
  EXPECT_EQ(rows_text(db.index_entries("k", "sqlite_autoindex_k_1")), "'p'|1; 'Q'|2");
  EXPECT_EQ(db.check_integrity(), "ok");
}

TEST(CreateIndex, Refusals) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(a, b); CREATE INDEX i ON t(a); CREATE VIEW v AS SELECT 1;"
             "CREATE TABLE w(k PRIMARY KEY, v) WITHOUT ROWID");
  const struct {
    const char* sql;
    const char* error;
  } cases[] = {
      {"CREATE INDEX i ON t(b)", "Parse error: index with name 'i' already exists."},
      // The table is found first: IF NOT EXISTS passes over an index of the name in the table's database.
      {"CREATE INDEX IF NOT EXISTS i ON t(b)", "ok"},
      {"CREATE INDEX IF NOT EXISTS i ON nosuch(b)", "Parse error: table 'nosuch' does not exist."},
      {"CREATE INDEX j ON nosuch(b)", "Parse error: table 'nosuch' does not exist."},
      {"CREATE INDEX j ON v(b)", "Parse error: table 'v' is not a b-tree table."},
      {"CREATE INDEX j ON t(a + 1)", "Parse error: cannot use expressions in CREATE INDEX"},
      {"CREATE INDEX j ON t(c)", "Parse error: column 'c' does not exist in table 't'"},
      {"CREATE INDEX j ON t(a) WHERE a > 0", "Parse error: partial indexes are not supported."},
      {"CREATE INDEX j ON w(v)", "Parse error: indexes on WITHOUT ROWID table 'w' are not supported."},
      {"DROP INDEX nosuch", "Invalid argument supplied: No such index: nosuch"},
      {"DROP INDEX IF EXISTS nosuch", "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(db.exec_error(c.sql), c.error) << c.sql;
  // The four rows are t, i, v and w; the key of the WITHOUT ROWID table w has no index row. No
  // refused or skipped statement added or removed one.
  EXPECT_EQ(db.schema_rows().size(), 4u);
}

TEST(DropIndex, RemovesTheIndexButNeverAnAutomaticOne) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(a UNIQUE, b); CREATE INDEX \"Ib\" ON t(b)");
  // An automatic index belongs to its constraint: the table's text would still declare UNIQUE
  // after the drop, and the loader would look for an index row to pair with it.
  EXPECT_EQ(db.exec_error("DROP INDEX sqlite_autoindex_t_1"),
            "Parse error: index associated with UNIQUE or PRIMARY KEY constraint cannot be dropped");
  db.exec_ok("DROP INDEX IB");
  EXPECT_EQ(rows_text(db.schema_rows()),
            "'table'|'t'|'t'|2|'CREATE TABLE t (a UNIQUE, b)'; 'index'|'sqlite_autoindex_t_1'|'t'|3|NULL");
  EXPECT_EQ(index_count(*db.schema(), "t"), 1u);
  db.reopen();
  EXPECT_EQ(index_count(*db.schema(), "t"), 1u);
  EXPECT_EQ(db.check_integrity(), "ok");
}

TEST(CreateView, StoresTheStatementWithoutIfNotExists) {
  StatementDb db;
  // The SELECT names a table that does not exist and the view is still created, so its body is not
  // resolved at this point. A view has no tree, hence root page 0 in its row.
  db.exec_ok("CREATE VIEW IF NOT EXISTS v(x) AS SELECT * FROM missing_table");
  EXPECT_EQ(rows_text(db.schema_rows()), "'view'|'v'|'v'|0|'CREATE VIEW v (x) AS SELECT * FROM missing_table'");
  // Views and tables share one set of names, which is why the message speaks of a table.
  EXPECT_EQ(db.exec_error("CREATE VIEW v AS SELECT 1"), "Parse error: Table v already exists");
  EXPECT_EQ(db.exec_error("CREATE VIEW IF NOT EXISTS v AS SELECT 1"), "ok");
  db.reopen();
  ASSERT_NE(db.schema()->get_table("v"), nullptr);
  db.exec_ok("DROP VIEW V");
  EXPECT_EQ(rows_text(db.schema_rows()), "");
  EXPECT_EQ(db.schema()->get_table("v"), nullptr);
}

TEST(Analyze, CountsTablesAndIndexesIntoStat1) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(a, b); CREATE INDEX tab ON t(a, b); CREATE TABLE empty(x); CREATE VIEW v AS SELECT 1");
  db.put_row("t", 1, {I(1), I(1)});
  db.put_row("t", 2, {I(1), I(2)});
  db.put_row("t", 3, {I(2), I(2)});
  db.put_row("t", 4, {I(2), I(2)});
  // The index was created before the rows went in directly: build it again over them.
  db.exec_ok("DROP INDEX tab; CREATE INDEX tab ON t(a, b); ANALYZE");
  // The table's own row has a NULL index name and just the row count. For tab, '4 2 2' is the row
  // count followed by the average rows per distinct key prefix: a has 2 values, 4 / 2 = 2, and (a,
  // b) has 3 pairs, 4 / 3 rounded up to 2. The table named empty gets no row.
  EXPECT_EQ(rows_text(db.table_rows("sqlite_stat1")), "1|'t'|NULL|'4'; 2|'t'|'tab'|'4 2 2'");
  ASSERT_TRUE(db.schema()->get_btree_table("sqlite_stat1"));
  // A named target replaces only its own rows; a view names rows but analyses nothing.
  db.exec_ok("ANALYZE tab; ANALYZE v");
  EXPECT_EQ(rows_text(db.table_rows("sqlite_stat1")), "1|'t'|NULL|'4'; 2|'t'|'tab'|'4 2 2'");
  EXPECT_EQ(db.exec_error("ANALYZE nosuch"), "Parse error: no such table: nosuch");
  EXPECT_EQ(db.exec_error("ANALYZE aux.t"), "Parse error: no such database: aux");
  db.reopen();
  // The statistics are loaded from the sqlite_stat1 rows when the database is opened, not only
  // kept by the connection that ran ANALYZE.
  EXPECT_FALSE(db.schema()->statistics().empty());
  EXPECT_EQ(db.check_integrity(), "ok");
}

TEST(Transactions, ProgramsOfTheTransactionStatements) {
  StatementDb db;
  auto listing = [&](const char* sql) {
    auto p = db.translate(sql);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns a
    // string. The check two lines below therefore has to stop a failed translation from being
    // read.
    EXPECT_TRUE(p.ok()) << sql;
    std::string out;
    if (!p.ok()) return out;
    // Instruction 0 is left out, so the expected listings begin with the second instruction of the
    // program.
    for (std::size_t i = 1; i < p->instructions.size(); ++i) {
      out += std::string(i > 1 ? " " : "") + p->instructions[i].insn.name();
    }
    return out;
  };
  // Plain BEGIN yields the same listing as BEGIN IMMEDIATE, with a Transaction instruction ahead
  // of AutoCommit. Only an explicit DEFERRED leaves it out.
  EXPECT_EQ(listing("BEGIN"), "Transaction AutoCommit Halt Goto");
  EXPECT_EQ(listing("BEGIN IMMEDIATE TRANSACTION t1"), "Transaction AutoCommit Halt Goto");
  EXPECT_EQ(listing("BEGIN DEFERRED"), "AutoCommit Halt Goto");
  EXPECT_EQ(listing("COMMIT TRANSACTION t1"), "AutoCommit Halt Goto");
  EXPECT_EQ(listing("ROLLBACK TRANSACTION TO SAVEPOINT s"), "Savepoint Halt Goto");
  // A quoted savepoint name is the bare name.
  auto p = db.translate("SAVEPOINT \"A\"");
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->instructions[1].insn.expect<vdbe::insn::Savepoint>().name, "A");
}

TEST(Transactions, RollbackUndoesDdlAndCommitKeepsIt) {
  StatementDb db;
  db.exec_ok("BEGIN; CREATE TABLE t(a); CREATE INDEX ta ON t(a); COMMIT");
  EXPECT_EQ(db.schema_rows().size(), 2u);
  db.exec_ok("BEGIN; DROP TABLE t; ROLLBACK");
  EXPECT_EQ(db.schema_rows().size(), 2u);
  // The connection's schema follows the rollback: what was created is gone, what was dropped is back.
  EXPECT_NE(db.schema()->get_table("t"), nullptr);
  // ROLLBACK TO undoes the first ua but keeps the savepoint open, so RELEASE s is still valid.
  // Creating ua a second time succeeds only if the connection's schema forgot the first one. The
  // last ROLLBACK then removes u and ua together.
  db.exec_ok("BEGIN; CREATE TABLE u(a); SAVEPOINT s; CREATE INDEX ua ON u(a); ROLLBACK TO s; RELEASE s;"
             "CREATE INDEX ua ON u(a); ROLLBACK");
  EXPECT_EQ(db.schema()->get_table("u"), nullptr);
  // Each statement commits by itself here: the index tu stays although the INSERT after it fails,
  // which is why DROP INDEX tu must succeed next. The index left for the final count is ta.
  EXPECT_EQ(db.exec_error("CREATE UNIQUE INDEX tu ON t(a); INSERT INTO t VALUES (1), (1)"),
            "Runtime error: UNIQUE constraint failed: t.a (19)");
  db.exec_ok("DROP INDEX tu");
  db.reopen();
  EXPECT_EQ(index_count(*db.schema(), "t"), 1u);
  EXPECT_EQ(db.exec_error("COMMIT"), "Transaction error: cannot commit - no transaction is active");
  EXPECT_EQ(db.exec_error("RELEASE nosuch"), "Parse error: no such savepoint: nosuch");
  EXPECT_EQ(db.check_integrity(), "ok");
}

TEST(Dispatch, RefusedStatements) {
  StatementDb db;
  EXPECT_EQ(db.exec_error("VACUUM"), "Parse error: VACUUM not supported yet");
  EXPECT_EQ(db.exec_error("REINDEX t"), "Parse error: REINDEX not supported yet");
}

}  // namespace
}  // namespace quorl::core::testing

namespace quorl::core::testing {
namespace {

TEST(CreateTableAs, ColumnsFromTheSelectAndItsRows) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(a INTEGER, b TEXT COLLATE NOCASE, c); INSERT INTO t VALUES (1, 'x', 'p'), (2, 'Y', 'q')");
  db.exec_ok("CREATE TABLE u AS SELECT A, b, a * 2 AS \"Two A\", c || c FROM t WHERE a > 0");
  const Rows rows = db.schema_rows();
  ASSERT_EQ(rows.size(), 2u);
  // A column takes the name the select list writes (A), the type and collation of the column it reads.
  EXPECT_EQ(rows_text({rows[1]}),
            "'table'|'u'|'u'|3|'CREATE TABLE u ( A INTEGER, b TEXT COLLATE NoCase, \"Two A\", \"c || c\" )'");
  // The leading number is the rowid, followed by the four columns: the first row is a = 1, b =
  // 'x', 1 * 2 = 2 and 'p' || 'p'.
  EXPECT_EQ(rows_text(db.table_rows("u")), "1|1|'x'|2|'pp'; 2|2|'Y'|4|'qq'");
  db.reopen();
  // Matching 'Y' with 'y' after a reopen shows that the collation copied from t.b was stored in
  // the text of u and read back.
  EXPECT_EQ(db.query("SELECT a FROM u WHERE b = 'y'"), "2");
  EXPECT_EQ(db.exec_error("CREATE TABLE w AS SELECT a, a FROM t"), "Parse error: duplicate column name: a");
  EXPECT_EQ(db.exec_error("CREATE TABLE u AS SELECT 1"), "Parse error: Table u already exists");
  EXPECT_EQ(db.exec_error("CREATE TABLE w AS SELECT nosuch FROM t"), "Parse error: Column nosuch not found");
  EXPECT_EQ(db.check_integrity(), "ok");
}

TEST(Attach, OperandsAndRefusals) {
  StatementDb db;
  EXPECT_EQ(db.exec_error("ATTACH 'x.db' AS aux KEY 'k'"),
            "Parse error: ATTACH ... KEY is not supported (no encryption extension)");
  auto program = db.translate("ATTACH \"X.db\" AS \"AUX\"");
  ASSERT_TRUE(program.ok());
  std::vector<std::string> texts;
  for (const auto& entry : program->instructions) {
    if (auto* s = entry.insn.get_if<vdbe::insn::String8>()) texts.push_back(s->value);
    // The program for ATTACH must not contain a Transaction instruction at any position.
    EXPECT_EQ(entry.insn.get_if<vdbe::insn::Transaction>(), nullptr);
  }
  // A name in place of the file or the schema name is its text without the quotes, in the case written (the
  // file name is a file's; the schema name is folded where it is looked up).
  EXPECT_EQ(texts, (std::vector<std::string>{"X.db", "AUX"}));
  // The operand of DETACH keeps its written case as well, so Aux is expected and not a folded
  // form.
  program = db.translate("DETACH Aux");
  ASSERT_TRUE(program.ok());
  bool detach = false;
  for (const auto& entry : program->instructions) {
    if (auto* s = entry.insn.get_if<vdbe::insn::String8>()) EXPECT_EQ(s->value, "Aux");
    detach = detach || entry.insn.get_if<vdbe::insn::Detach>() != nullptr;
  }
  EXPECT_TRUE(detach);
}

}  // namespace
}  // namespace quorl::core::testing
