// Names through schema changes. Each change of a table below is checked against the schema written fresh
// in its final form: the rows of sqlite_schema (names, tbl_names, stored SQL text), table_info, index_list
// and foreign_key_list of every table, index_info of every index, and integrity_check; then a new process
// opens the changed file and must read the same. Tables, views and indexes of a database share one
// namespace; one name is one name however it is quoted (a doubled quote inside a quoted name is one
// quote); names are stored and listed as declared, and looked up with ASCII letter case folded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "child_process.hpp"

namespace quorl {
namespace {

using testing::exit_status;
using testing::open_connection;
using testing::query_text;
using testing::spawn;

// A name as a string literal, for the listing pragmas.
std::string literal(const std::string& name) {
  // Each single quote is doubled, so the name it's t becomes 'it''s t'. Double quotes, brackets
  // and the bytes of non-ASCII letters pass through unchanged, since none of them ends a
  // single-quoted literal.
  std::string out = "'";
  for (char c : name) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// Splits the text query_text gives for a one-column query back into its rows. Empty text gives an
// empty list, so a schema without tables or indexes makes the loops of schema_state run zero
// times. A newline at the very end adds no empty last line: "a\n" gives just "a", while "a\n\nb"
// gives "a", "" and "b". A name that itself held a newline would come out as two.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    // The last row has no newline after it; without this break, end + 1 would wrap round to 0 and
    // the loop would start again at the first row.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// The schema of main as SQL shows it, root pages left out (they depend on the order of creation).
std::string schema_state(Connection& c) {
  // Sorted by type and name, because the two schemas compared may create their objects in
  // different orders: a table renamed from t to u was made first in one and last in the other. A
  // query that fails puts its error text into the state, where it shows up as a difference.
  std::string state = query_text(c, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name") + "\n";
  for (const std::string& table :
       lines(query_text(c, "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') ORDER BY name"))) {
    for (const char* pragma : {"table_info", "foreign_key_list"}) {
      state += std::string(pragma) + " " + table + ":\n" +
               query_text(c, "PRAGMA " + std::string(pragma) + "(" + literal(table) + ")") + "\n";
    }
    // The order of index_list follows the order the indexes were loaded in, which a reload may change.
    state += "index_list " + table + ":\n" +
             query_text(c, "SELECT name, \"unique\", origin, partial FROM pragma_index_list(" + literal(table) +
                               ") ORDER BY name") +
             "\n";
  }
  // Automatic indexes have rows in sqlite_schema as well, so this loop covers them along with the
  // ones made by CREATE INDEX.
  for (const std::string& index :
       lines(query_text(c, "SELECT name FROM sqlite_schema WHERE type = 'index' ORDER BY name"))) {
    state += "index_info " + index + ":\n" + query_text(c, "PRAGMA index_info(" + literal(index) + ")") + "\n";
  }
  // The result of the check is part of the compared text: a changed file with damage does not
  // equal a sound schema written fresh, even when all the listings agree.
  return state + query_text(c, "PRAGMA integrity_check");
}

// Runs the statements, each of which must succeed.
void run_all(Connection& c, const std::vector<std::string>& statements) {
  // A statement that returns rows cannot be used here, because success means empty text. ASSERT_EQ
  // needs a function returning void and leaves just this function: the statements after a failed
  // one are not run, but the caller goes on with its own checks.
  for (const std::string& sql : statements) ASSERT_EQ(query_text(c, sql), "") << sql;
}

// 0 when a new process reads `expected` as the schema state of the file at `path`.
int state_in_new_process(const std::string& path, const std::string& expected) {
  // The child hands back nothing but its exit status, so both states are printed before it returns
  // 1; otherwise the parent could report that they differ but not where.
  return exit_status(spawn([&] {
    auto c = open_connection(path);
    const std::string state = schema_state(*c);
    if (state == expected) return 0;
    std::fprintf(stderr, "a new process reads:\n%s\nwhere the first read:\n%s\n", state.c_str(), expected.c_str());
    return 1;
  }));
}

// The two lists may differ in the order of their statements, since schema_state sorts by name and
// leaves root pages out. They must agree in the spelling of names, because the stored SQL text is
// compared as well. Objects of the temp database belong in changes alone, as the state covers
// main.
struct ChangeCase {
  const char* what;
  std::vector<std::string> changes;  // a schema and the changes made to it
  std::vector<std::string> fresh;    // the same schema written at once
};

TEST(SchemaNames, ChangedSchemaEqualsTheSchemaWrittenFreshAlsoInANewProcess) {
  // The first case shows what the prefix names are for. The automatic index of t is
  // sqlite_autoindex_t_1 and the first one of t_x is sqlite_autoindex_t_x_1. A rename of t that
  // picked its indexes by the prefix sqlite_autoindex_t_ would carry off those of t_x, and, with
  // letter case folded, those of T_y. Making u_x after the rename checks that its automatic index
  // name does not collide with those of the renamed table u.
  const ChangeCase cases[] = {
      {"a rename renames no other table's automatic indexes, whatever prefix their names share",
       {"CREATE TABLE t(a UNIQUE)", "CREATE TABLE t_x(b UNIQUE, c UNIQUE)", "CREATE TABLE \"T_y\"(b UNIQUE)",
        "ALTER TABLE t RENAME TO u", "CREATE TABLE u_x(z UNIQUE)"},
       {"CREATE TABLE t_x(b UNIQUE, c UNIQUE)", "CREATE TABLE \"T_y\"(b UNIQUE)", "CREATE TABLE u(a UNIQUE)",
        "CREATE TABLE u_x(z UNIQUE)"}},
      {"a rename in another letter case renames the table's own automatic indexes",
       {"CREATE TABLE T(a UNIQUE, b PRIMARY KEY)", "CREATE TABLE t_1(c UNIQUE)", "ALTER TABLE t RENAME TO Uv"},
       {"CREATE TABLE t_1(c UNIQUE)", "CREATE TABLE Uv(a UNIQUE, b PRIMARY KEY)"}},
      {"a TEMP table of a prefix name is left alone by main's rename",
       {"CREATE TABLE t(a UNIQUE)", "CREATE TEMP TABLE t_x(b UNIQUE)", "ALTER TABLE t RENAME TO u"},
       {"CREATE TABLE u(a UNIQUE)"}},
      {"a rename to a name holding a double quote",
       {"CREATE TABLE t(a, b)", "CREATE INDEX tb ON t(b)", "ALTER TABLE t RENAME TO [q\"t]"},
       {"CREATE TABLE \"q\"\"t\"(a, b)", "CREATE INDEX tb ON \"q\"\"t\"(b)"}},
      {"a rename to a name with quotes and capitals, of a table with an index and automatic indexes",
       {"CREATE TABLE t(a UNIQUE, b)", "CREATE INDEX tb ON t(b)", "ALTER TABLE t RENAME TO [Their \"T\"]"},
       {"CREATE TABLE \"Their \"\"T\"\"\"(a UNIQUE, b)", "CREATE INDEX tb ON \"Their \"\"T\"\"\"(b)"}},
      {"a table renamed to a quoted name is dropped by that name, and the name is free again",
       {"CREATE TABLE t(a, b)", "ALTER TABLE t RENAME TO [q\"t]", "DROP TABLE \"q\"\"t\"",
        "CREATE TABLE \"q\"\"t\"(z)"},
       {"CREATE TABLE \"q\"\"t\"(z)"}},
      {"names with doubled quotes of every kind",
       {"CREATE TABLE \"a\"\"b\"(\"c\"\"d\" UNIQUE, `e``f`)", "CREATE INDEX [i\"x] ON `a\"b`(`e``f`)",
        "CREATE TABLE `g``h`(x)", "DROP TABLE [g`h]"},
       {"CREATE TABLE \"a\"\"b\"(\"c\"\"d\" UNIQUE, `e``f`)", "CREATE INDEX [i\"x] ON `a\"b`(`e``f`)"}},
      {"a column renamed to a name holding a double quote",
       {"CREATE TABLE t(a, b)", "CREATE INDEX ta ON t(a)", "ALTER TABLE t RENAME COLUMN a TO [x\"y]"},
       {"CREATE TABLE t(\"x\"\"y\", b)", "CREATE INDEX ta ON t(\"x\"\"y\")"}},
      {"a column renamed to its own name in other letters",
       {"CREATE TABLE t(a CHECK (a > 0), b)", "CREATE INDEX ta ON t(a)", "ALTER TABLE t RENAME COLUMN a TO A"},
       {"CREATE TABLE t(A CHECK (A > 0), b)", "CREATE INDEX ta ON t(A)"}},
      {"an index keeps the names its statement writes",
       {"CREATE TABLE Foo(Ab, \"Émile\")", "CREATE INDEX FooI ON Foo(Ab, \"Émile\")"},
       {"CREATE TABLE Foo(Ab, \"Émile\")", "CREATE INDEX FooI ON Foo(Ab, \"Émile\")"}},
      {"REFERENCES clauses follow a renamed parent table and its renamed columns, the table's own too",
       {"CREATE TABLE p(id PRIMARY KEY, k UNIQUE)",
        "CREATE TABLE c(x REFERENCES p(k), y, FOREIGN KEY (y) REFERENCES P(id))",
        "CREATE TABLE self(id PRIMARY KEY, parent REFERENCES self(id))", "ALTER TABLE p RENAME TO q",
        "ALTER TABLE q RENAME COLUMN k TO kk", "ALTER TABLE self RENAME COLUMN id TO ident",
        "ALTER TABLE self RENAME TO me"},
       {"CREATE TABLE q(id PRIMARY KEY, kk UNIQUE)",
        "CREATE TABLE c(x REFERENCES q(kk), y, FOREIGN KEY (y) REFERENCES q(id))",
        "CREATE TABLE me(ident PRIMARY KEY, parent REFERENCES me(ident))"}},
      {"a signed DEFAULT is one number",
       {"CREATE TABLE t(a)", "ALTER TABLE t ADD COLUMN b DEFAULT -5"}, {"CREATE TABLE t(a, b DEFAULT -5)"}},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the connection, so it is destroyed after it: the directory outlives the open
    // database file.
    testing::TempDir dir;
    const std::string changed = dir.file("changed.db");
    auto a = open_connection(changed);
    run_all(*a, c.changes);
    // The fresh schema can live in memory because schema_state holds nothing that depends on a
    // file or on page numbers.
    auto b = testing::memory_connection();
    run_all(*b, c.fresh);
    // Taken once and compared twice: with the fresh schema, which shows the changes are right, and
    // with what a new process reads, which shows they are stored and not merely held in this
    // connection's memory. Connection a is still open while the new process reads.
    const std::string state = schema_state(*a);
    EXPECT_EQ(state, schema_state(*b));
    EXPECT_EQ(state_in_new_process(changed, state), 0);
  }
}

// The query runs twice, once after the setup and once in a new process that does not repeat the
// setup. So it must either read or be refused; a query that succeeded in changing the database
// could answer differently the second time.
struct QueryCase {
  const char* what;
  std::vector<std::string> setup;
  std::string query;
  std::string expected;  // the rows, or "error: " and the error
};

// What the statements give after the setup, and in a new process after it.
void check_queries(const std::vector<QueryCase>& cases) {
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    const std::string path = dir.file("x.db");
    {
      // The inner block ends this connection before the new process opens the file, so what the
      // child reads comes from the file alone.
      auto a = open_connection(path);
      run_all(*a, c.setup);
      EXPECT_EQ(query_text(*a, c.query), c.expected);
    }
    EXPECT_EQ(exit_status(spawn([&] {
                auto a = open_connection(path);
                const std::string got = query_text(*a, c.query);
                // For an expected error any answer of the child will do. Attached databases are
                // not there in a new process: CREATE TABLE aux.j(y) would fail there because aux
                // is unknown, not because of the index j.
                if (got == c.expected || c.expected.starts_with("error: ")) return 0;
                std::fprintf(stderr, "a new process reads: %s\n", got.c_str());
                return 1;
              })),
              0);
  }
}

TEST(SchemaNames, TablesViewsAndIndexesShareOneNamespace) {
  const std::vector<std::string> s_with_index_k{"CREATE TABLE s(x)", "CREATE INDEX k ON s(x)"};
  // The setup is taken by value, so adding a statement leaves the shared list as it was for the
  // other cases.
  auto with = [](std::vector<std::string> setup, const std::string& more) {
    setup.push_back(more);
    return setup;
  };
  const std::string rows = "SELECT type, name, tbl_name FROM sqlite_schema ORDER BY type, name";
  // The message gives the kind of the object already there, but the name as the refused statement
  // writes it: K, although the index was made as k. IF NOT EXISTS excuses an existing table, not
  // an index of that name. The prefix sqlite_ is reserved in any letter case, hence Sqlite_v. In
  // the last case the setup itself holds a check: aux.k must be accepted beside main's index k
  // before aux.j is refused because of aux's own index j.
  check_queries({
      {"a table beside an index", with(s_with_index_k, "CREATE TABLE t(a)"), "CREATE TABLE k(y)",
       "error: Parse error: there is already an index named k"},
      {"a table beside an index, IF NOT EXISTS", s_with_index_k, "CREATE TABLE IF NOT EXISTS K(y)",
       "error: Parse error: there is already an index named K"},
      {"a table made by a SELECT beside an index", s_with_index_k, "CREATE TABLE \"k\" AS SELECT 1",
       "error: Parse error: there is already an index named k"},
      {"an index named as a table", {"CREATE TABLE t(a)"}, "CREATE INDEX t ON t(a)",
       "error: Parse error: there is already a table named t"},
      {"a view beside an index", s_with_index_k, "CREATE VIEW [K] AS SELECT 1",
       "error: Parse error: there is already an index named K"},
      {"an index named as a view", {"CREATE TABLE s(x)", "CREATE VIEW v AS SELECT 1"}, "CREATE INDEX V ON s(x)",
       "error: Parse error: there is already a view named V"},
      {"a rename to an index's name", with(s_with_index_k, "CREATE TABLE t(a)"), "ALTER TABLE t RENAME TO \"K\"",
       "error: Parse error: there is already another table or index with this name: K"},
      {"a reserved index name", {"CREATE TABLE s(x)"}, "CREATE INDEX sqlite_autoindex_s_1 ON s(x)",
       "error: Parse error: object name reserved for internal use: sqlite_autoindex_s_1"},
      {"a reserved view name", {}, "CREATE VIEW Sqlite_v AS SELECT 1",
       "error: Parse error: object name reserved for internal use: Sqlite_v"},
      {"an attached database's namespace is its own",
       {"ATTACH ':memory:' AS aux", "CREATE TABLE s(x)", "CREATE INDEX k ON s(x)", "CREATE TABLE aux.k(y)",
        "CREATE TABLE aux.s2(x)", "CREATE INDEX aux.j ON s2(x)"},
       "CREATE TABLE aux.j(y)", "error: Parse error: there is already an index named j"},
  });
  // What the refused statements leave: the rows written before, here and in a new process.
  check_queries({
      {"after the refusals", s_with_index_k, rows, "index|k|s\ntable|s|s"},
  });
}

TEST(SchemaNames, AcceptedBesideOtherDatabasesObjectsOfTheName) {
  testing::TempDir dir;
  auto c = open_connection(dir.file("x.db"));
  // The name k stands for an index in main and a table in temp at once. The INSERT must reach the
  // temp table, and renaming temp.k must not touch main's index.
  run_all(*c, {"CREATE TABLE s(x)", "CREATE INDEX k ON s(x)", "CREATE TEMP TABLE k(y)", "INSERT INTO k VALUES (1)",
               "CREATE TEMP VIEW s_v AS SELECT y FROM temp.k", "ALTER TABLE temp.k RENAME TO kk"});
  // The view s_v reads temp.k, so it also has to get through the rename of that table to be listed
  // here.
  EXPECT_EQ(query_text(*c, "SELECT type, name FROM sqlite_temp_schema ORDER BY name"), "table|kk\nview|s_v");
  EXPECT_EQ(query_text(*c, "SELECT type, name FROM sqlite_schema ORDER BY name"), "index|k\ntable|s");
}

// An attached database's name is read as every other name: its objects are found under any spelling of it.
TEST(SchemaNames, AttachedDatabasesAreNamedAsObjectsAre) {
  auto c = testing::memory_connection();
  // The second alias is declared as a"B and then used as a"b and A"b, in brackets, backticks and
  // double quotes: the quoting is undone first, then ASCII letter case is folded.
  run_all(*c, {"ATTACH ':memory:' AS \"Émile\"", "CREATE TABLE \"Émile\".t(a)", "INSERT INTO [Émile].t VALUES (1)",
               "ATTACH ':memory:' AS \"a\"\"B\"", "CREATE TABLE [a\"b].u(a)", "INSERT INTO `A\"b`.u VALUES (2)"});
  EXPECT_EQ(query_text(*c, "SELECT a FROM `Émile`.t UNION ALL SELECT a FROM \"a\"\"b\".u"), "1\n2");
  // É and é are not ASCII letters, so they are not folded into each other and this is a different,
  // unknown name.
  EXPECT_EQ(query_text(*c, "SELECT a FROM \"émile\".t"), "error: Parse error: unknown database \"émile\"");
}

TEST(SchemaNames, OneNameHoweverItIsQuoted) {
  // The first case declares the table a"b with the column c"d and reads that one column under
  // three quotings, hence 7|7|7. In the schema rows the name columns hold the bare name, with one
  // quote, while the sql text quotes it again with the quote doubled, whatever quoting the
  // statement used: [a"b] is stored as "a""b". The two cases on messages check that a name given
  // in quotes is not shown with a second pair around it.
  check_queries({
      {"a doubled quote is one quote in lookups",
       {"CREATE TABLE \"a\"\"b\"(\"c\"\"d\")", "INSERT INTO [a\"b] VALUES (7)"},
       "SELECT [c\"d], `c\"d`, \"c\"\"d\" FROM `a\"b`", "7|7|7"},
      {"and in the schema rows", {"CREATE TABLE \"a\"\"b\"(\"c\"\"d\")", "CREATE INDEX \"i\"\"j\" ON [a\"b]([c\"d])"},
       "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type",
       "index|i\"j|a\"b|CREATE INDEX \"i\"\"j\" ON \"a\"\"b\" (\"c\"\"d\")\n"
       "table|a\"b|a\"b|CREATE TABLE \"a\"\"b\" (\"c\"\"d\")"},
      {"a dropped quoted table is gone",
       {"CREATE TABLE t(a)", "ALTER TABLE t RENAME TO [q\"t]", "DROP TABLE \"q\"\"t\""},
       "SELECT count(*) FROM sqlite_schema", "0"},
      {"messages name a column once", {"CREATE TABLE t(w1, w2)", "CREATE INDEX i ON t(w1)"},
       "ALTER TABLE t DROP COLUMN \"w1\"", "error: Parse error: cannot drop column \"w1\": indexed by i"},
      {"messages name a table once", {}, "DROP TABLE \"n\"\"o\"", "error: Parse error: No such table: n\"o"},
  });
}

TEST(SchemaNames, NamesAreListedAsDeclared) {
  // Each later statement spells the names differently from the declaration: foo for Foo, ab and AB
  // for Ab. The cases below can thus tell the declared spelling from the one a later statement
  // wrote.
  const std::vector<std::string> schema{
      "CREATE TABLE Foo(Ab PRIMARY KEY, \"MiXeD\" REFERENCES Foo(AB), \"Émile\" DEFAULT -5)",
      "CREATE INDEX FooI ON foo(ab, \"Émile\" DESC)", "CREATE TABLE c AS SELECT MiXeD, ab AS \"Ab2\" FROM foo"};
  // Which spelling is listed depends on the column. The stored SQL of FooI keeps its own foo and
  // ab, but tbl_name gives Foo and index_info gives Ab, as the table declares them;
  // foreign_key_list gives AB, as the REFERENCES clause writes it. An automatic index has no SQL
  // text, so its row ends with an empty field. In 1|2|Émile, the second column of the index (seqno
  // 1) is the table's third (cid 2), both counted from 0.
  check_queries({
      {"the stored rows", schema, "SELECT name, tbl_name, sql FROM sqlite_schema WHERE type != 'table' ORDER BY name",
       "FooI|Foo|CREATE INDEX FooI ON foo (ab, \"Émile\" DESC)\nsqlite_autoindex_Foo_1|Foo|"},
      {"table_info", schema, "SELECT name, dflt_value FROM pragma_table_info('FOO')", "Ab|\nMiXeD|\nÉmile|-5"},
      {"a listing pragma given the name as a string", schema, "PRAGMA table_info('foo')",
       "0|Ab||0||1\n1|MiXeD||0||0\n2|Émile||0|-5|0"},
      {"a table made by a SELECT", schema, "SELECT name FROM pragma_table_info('c')", "MiXeD\nAb2"},
      {"index_list", schema, "SELECT name FROM pragma_index_list('foo') ORDER BY name", "FooI\nsqlite_autoindex_Foo_1"},
      {"index_info", schema, "SELECT seqno, cid, name FROM pragma_index_info('fooi')", "0|0|Ab\n1|2|Émile"},
      {"foreign_key_list", schema, "SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list('foo')",
       "Foo|MiXeD|AB"},
      {"lookups fold ASCII letters only", schema, "SELECT * FROM \"émile\"",
       "error: Parse error: Table émile not found"},
      {"a table of a non-ASCII name is dropped", {"CREATE TABLE \"Émile\"(x)", "DROP TABLE \"Émile\""},
       "SELECT count(*) FROM sqlite_schema", "0"},
  });
}

// The names of a statement's result columns, ","-joined, or "error: " and the error.
std::string column_names(Connection& c, const std::string& sql) {
  // The statement is prepared and never stepped: its column names are known without reading a row.
  auto s = c.prepare(sql);
  if (!s.ok()) return "error: " + s.error().to_string();
  std::string out;
  for (std::size_t i = 0; i < (*s)->column_count(); ++i) out += (i ? "," : "") + (*s)->column_name(i);
  return out;
}

// Each query's rows (or, for a "names: " query, its result column names), then integrity_check; "" when
// all are as expected, else what differs.
std::string differences(Connection& c, const std::vector<std::pair<std::string, std::string>>& expected) {
  std::string out;
  for (const auto& [sql, rows] : expected) {
    // The prefix is seven characters long, which is what substr(7) cuts off to leave the SQL
    // itself.
    const bool names = sql.starts_with("names: ");
    const std::string got = names ? column_names(c, sql.substr(7)) : query_text(c, sql);
    if (got != rows) out += sql + " gives:\n" + got + "\n";
  }
  // An "ok" is left out of the result, so an empty string means that the queries and the check all
  // came out as expected.
  if (const std::string check = query_text(c, "PRAGMA integrity_check"); check != "ok") out += check + "\n";
  return out;
}

TEST(SchemaNames, ViewColumnsAndResultColumnsKeepTheCaseWritten) {
  testing::TempDir dir;
  const std::string path = dir.file("x.db");
  // View v takes its column names from its own list. View w has none, so its names come from its
  // SELECT as written there: AB rather than the declared Ab, mixed without its qualifier t, the
  // alias Cee, and the text of the expression ab + 1. That text is a name like others: "AB + 1"
  // finds it with case folded and gives 1 + 1 = 2. In a query, a column that is named keeps the
  // query's spelling, while the star gives the declared one, hence ab,MIXED,C,Rowid followed by
  // Ab,MiXeD,c.
  const std::vector<std::pair<std::string, std::string>> expected{
      {"SELECT name FROM pragma_table_info('v')", "X\nYy\nz"},
      {"SELECT name FROM pragma_table_info('W')", "AB\nmixed\nCee\nab + 1"},
      {"names: SELECT * FROM v", "X,Yy,z"},
      {"names: SELECT * FROM w", "AB,mixed,Cee,ab + 1"},
      {"SELECT \"AB + 1\" FROM w", "2"},
      {"SELECT x, YY, Z FROM v", "1|2|3"},
      {"names: SELECT ab, MIXED, main.t.C, t.Rowid, * FROM t", "ab,MIXED,C,Rowid,Ab,MiXeD,c"},
      {"names: SELECT x.AB, k FROM t AS x JOIN (SELECT 1 AS K) ON 1", "AB,k"},
      {"names: SELECT Yy FROM v", "Yy"},
  };
  {
    auto c = open_connection(path);
    run_all(*c, {"CREATE TABLE t(Ab, \"MiXeD\", c)", "INSERT INTO t VALUES (1, 2, 3)",
                 "CREATE VIEW v(\"X\", Yy, [z]) AS SELECT * FROM t",
                 "CREATE VIEW w AS SELECT AB, t.mixed, c AS \"Cee\", ab + 1 FROM t"});
    EXPECT_EQ(differences(*c, expected), "");
  }
  // Here the names of the view columns have to be worked out again from the SQL text stored in the
  // file, since the connection that created the views is gone.
  EXPECT_EQ(exit_status(spawn([&] {
              auto c = open_connection(path);
              const std::string diff = differences(*c, expected);
              if (diff.empty()) return 0;
              std::fprintf(stderr, "a new process reads:\n%s", diff.c_str());
              return 1;
            })),
            0);
}

// ATTACH ... AS keeps the alias as written for PRAGMA database_list (lookups still fold its case), and
// sqlite_temp qualifies the temporary database's objects as temp does.
TEST(SchemaNames, AttachedAliasesAreListedAsWrittenAndSqliteTempIsTemp) {
  testing::TempDir dir;
  const std::string main_path = dir.file("main.db");
  const std::string aux_path = dir.file("aux.db");
  // Asked in both processes, so it holds what lasts in the aux file and the alias that each
  // process attaches it under. Seq 2 is the first attached database, after main (0) and temp (1).
  const std::vector<std::pair<std::string, std::string>> in_aux{
      {"SELECT a FROM aux.t", "1\n2"},
      {"SELECT name FROM pragma_database_list() WHERE seq = 2", "Aux"},
  };
  {
    auto c = open_connection(main_path);
    // The value passes through every spelling of the temporary database: x receives 2, the UPDATE
    // makes it 3, the view xv reads that 3, and the last INSERT stores 3 - 1 = 2 in aux.t beside
    // the 1 already there. If one of the names reached another database, the rows 1 and 2 expected
    // from aux.t would not come out.
    run_all(*c, {"ATTACH '" + aux_path + "' AS \"Aux\"", "CREATE TABLE aUX.t(a)", "INSERT INTO AUX.t VALUES (1)",
                 "CREATE TEMP TABLE x(a)", "INSERT INTO sqlite_temp.x VALUES (2)",
                 "UPDATE SQLITE_TEMP.x SET a = a + 1", "CREATE TABLE sqlite_temp.y(b)",
                 "CREATE INDEX sqlite_temp.yb ON y(b)", "CREATE VIEW sqlite_temp.xv AS SELECT a FROM x",
                 "INSERT INTO aux.t SELECT a - 1 FROM sqlite_temp.xv"});
    EXPECT_EQ(query_text(*c, "SELECT seq, name FROM pragma_database_list()"), "0|main\n1|temp\n2|Aux");
    // Four objects were created, some under temp and some under sqlite_temp, and all must be
    // listed in one schema table.
    EXPECT_EQ(query_text(*c, "SELECT type, name FROM sqlite_temp.sqlite_master ORDER BY name"),
              "table|x\nview|xv\ntable|y\nindex|yb");
    EXPECT_EQ(query_text(*c, "SELECT name FROM pragma_table_info('x', 'sqlite_temp')"), "a");
    // A column qualified in full, database and table, against a view qualified as temp: both lead
    // to the single row holding 3.
    EXPECT_EQ(query_text(*c, "SELECT sqlite_temp.x.a FROM sqlite_temp.x, temp.xv WHERE xv.a = x.a"), "3");
    // Dropping y has to take its index yb along, which the count below checks through the other
    // name, temp. Emptying x leaves aux.t alone, as the INSERT stored a copy there.
    run_all(*c, {"DROP TABLE sqlite_temp.y", "DELETE FROM sqlite_temp.x"});
    EXPECT_EQ(query_text(*c, "SELECT count(*) FROM temp.sqlite_master WHERE name IN ('y', 'yb')"), "0");
    EXPECT_EQ(differences(*c, in_aux), "");
    EXPECT_EQ(query_text(*c, "SELECT a FROM sqlite_temp.missing"), "error: Parse error: Table missing not found");
  }
  EXPECT_EQ(exit_status(spawn([&] {
              auto c = open_connection(main_path);
              // The alias is written without quotes this time and must still be listed as Aux. If
              // the ATTACH failed, the queries on aux below would differ and the exit status would
              // tell the parent.
              run_all(*c, {"ATTACH '" + aux_path + "' AS Aux"});
              // With no differences the first part is empty, so the whole text is exactly "ok"
              // when the check of the aux file passes too.
              const std::string diff = differences(*c, in_aux) + query_text(*c, "PRAGMA aux.integrity_check");
              if (diff == "ok") return 0;
              std::fprintf(stderr, "a new process reads:\n%s", diff.c_str());
              return 1;
            })),
            0);
}

TEST(SchemaNames, StatisticsFollowTheirTablesAndIndexes) {
  const std::vector<std::string> analyzed{"CREATE TABLE t(a UNIQUE, b)", "CREATE INDEX tb ON t(b)",
                                          "INSERT INTO t VALUES (1, 1), (2, 1), (3, 2)", "ANALYZE"};
  // Like the helper in the namespace test, but it appends several statements to its own copy of
  // the setup.
  auto with = [](std::vector<std::string> setup, std::vector<std::string> more) {
    setup.insert(setup.end(), more.begin(), more.end());
    return setup;
  };
  // NULL sorts first, so the row for the table as a whole, which has no index name, comes before
  // those of its indexes and reads "t|".
  const std::string stat1 = "SELECT tbl, idx FROM sqlite_stat1 ORDER BY idx";
  // A rename has to change both columns, since the name of the automatic index contains that of
  // the table: sqlite_autoindex_t_1 becomes sqlite_autoindex_u_1. In the last case the new t has
  // the same name and the same automatic index name as the dropped one, so rows left behind would
  // be taken for its own statistics; none may remain.
  check_queries({
      {"analyzed", analyzed, stat1, "t|\nt|sqlite_autoindex_t_1\nt|tb"},
      {"renamed with the table", with(analyzed, {"ALTER TABLE t RENAME TO u"}), stat1,
       "u|\nu|sqlite_autoindex_u_1\nu|tb"},
      {"dropped with the index", with(analyzed, {"DROP INDEX tb"}), stat1, "t|\nt|sqlite_autoindex_t_1"},
      {"dropped with the table", with(analyzed, {"DROP TABLE t", "CREATE TABLE t(a UNIQUE, b)"}), stat1, ""},
  });
}

}  // namespace
}  // namespace quorl
