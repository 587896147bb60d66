#include "sql/core/functions/alter_rename.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/invariant.hpp"
#include "value_show.hpp"

namespace quorl::core {
namespace {

using namespace test;

std::string show_row(const EngineResult<SchemaRowValues>& r) {
  if (!r.ok()) return "E:" + r.error().to_string();
  std::string out;
  for (const Value& v : *r) out += (out.empty() ? "" : " | ") + show(v);
  return out;
}

std::vector<Value> schema_row(const char* type, const char* name, const char* tbl, std::int64_t root, Value sql) {
  return {T(type), T(name), T(tbl), I(root), std::move(sql)};
}

// The renamed table is in `database`; the row is one of `rows_database`'s schema table.
std::string rename_table(std::vector<Value> row, const char* from, const char* to, const char* database = "main",
                         const char* rows_database = "main") {
  row.push_back(T(from));
  row.push_back(T(to));
  row.push_back(T(database));
  row.push_back(T(rows_database));
  return show_row(exec_rename_table(row));
}

std::string rename_column(std::vector<Value> row, const char* table, const char* from, const char* to) {
  row.push_back(T(table));
  row.push_back(T(from));
  row.push_back(T(to));
  return show_row(exec_rename_column(row));
}

TEST(AlterRename, Table) {
  EXPECT_EQ(rename_table(schema_row("table", "t", "t", 2, T("CREATE TABLE t(a)")), "t", "u"),
            "T:table | T:u | T:u | I:2 | T:CREATE TABLE u (a)");
  EXPECT_EQ(rename_table(schema_row("index", "sqlite_autoindex_t_1", "t", 3, N()), "t", "u"),
            "T:index | T:sqlite_autoindex_u_1 | T:u | I:3 | NULL");
  EXPECT_EQ(rename_table(schema_row("index", "i", "t", 4, T("CREATE INDEX i ON t(a)")), "t", "u"),
            "T:index | T:i | T:u | I:4 | T:CREATE INDEX i ON u (a)");
  EXPECT_EQ(rename_table(schema_row("view", "v", "v", 0, T("CREATE VIEW v AS SELECT * FROM t")), "t", "u"),
            "T:view | T:v | T:v | I:0 | T:CREATE VIEW v AS SELECT * FROM t");
  // A trigger follows its table (left on the old name it would never fire again); its body is kept.
  EXPECT_EQ(rename_table(schema_row("trigger", "tr", "t", 0, T("CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; "
                                                               "END")), "t", "u"),
            "T:trigger | T:tr | T:u | I:0 | T:CREATE TRIGGER tr AFTER INSERT ON u BEGIN\nSELECT 1;\nEND");
  EXPECT_EQ(rename_table(schema_row("trigger", "tr", "x", 0, T("CREATE TRIGGER tr AFTER INSERT ON x BEGIN SELECT t; "
                                                               "END")), "t", "u"),
            "T:trigger | T:tr | T:x | I:0 | T:CREATE TRIGGER tr AFTER INSERT ON x BEGIN SELECT t; END");
  // The stored rows keep their declared case; the parameter comes in as the ALTER statement spells it.
  EXPECT_EQ(rename_table(schema_row("table", "My T", "My T", 2, T("CREATE TABLE \"My T\"(a)")), "[MY t]", "u"),
            "T:table | T:u | T:u | I:2 | T:CREATE TABLE u (a)");
  EXPECT_EQ(rename_table(schema_row("index", "sqlite_autoindex_My T_1", "My T", 3, N()), "my t", "u"),
            "T:index | T:sqlite_autoindex_u_1 | T:u | I:3 | NULL");
  EXPECT_EQ(rename_table(schema_row("table", "t", "t", 2, T("CREATE TABLE main.t(a)")), "t", "u"),
            "T:table | T:u | T:u | I:2 | T:CREATE TABLE u (a)");
  EXPECT_EQ(rename_table(schema_row("table", "x", "x", 5, T("CREATE TABLE x(b)")), "t", "u"),
            "T:table | T:x | T:x | I:5 | T:CREATE TABLE x(b)");
  // Quoted parameters behave as the bare names; a stored quoted name still matches.
  for (const char* from : {"`t`", "[t]", "\"t\""}) {
    EXPECT_EQ(rename_table(schema_row("table", "t", "t", 2, T("CREATE TABLE \"T\"(a)")), from, "[u]"),
              "T:table | T:u | T:u | I:2 | T:CREATE TABLE u (a)") << from;
  }
}

// A trigger follows the table its ON clause names, in that table's database: its qualifier stays, its own
// name and body are kept. A TEMP trigger lives in the temp database's schema table, and its qualifier
// names the database of its table; there nothing but such triggers changes.
TEST(AlterRename, TriggersFollowTheTableOfTheirDatabase) {
  const Value temp_on_main = T("CREATE TEMP TRIGGER tr AFTER INSERT ON main.t BEGIN SELECT 1; END");
  const Value temp_on_temp = T("CREATE TEMP TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END");
  const Value temp_on_aux = T("CREATE TEMP TRIGGER tr AFTER INSERT ON \"Aux\".T BEGIN SELECT 1; END");
  const std::string kept_main = "T:trigger | T:tr | T:t | I:0 | T:" + std::string(temp_on_main.text_bytes());
  const std::string kept_temp = "T:trigger | T:tr | T:t | I:0 | T:" + std::string(temp_on_temp.text_bytes());
  struct Case {
    Value sql;
    const char* database;
    const char* rows_database;
    std::string expected;
  };
  const Case cases[] = {
      // main.t renamed: the temp database's trigger on main.t follows, keeping "main."
      {temp_on_main, "main", "temp",
       "T:trigger | T:tr | T:u | I:0 | T:CREATE TEMP TRIGGER tr AFTER INSERT ON main.u BEGIN\nSELECT 1;\nEND"},
      {temp_on_temp, "main", "temp", kept_temp},  // on temp.t, a namesake
      {temp_on_main, "aux", "temp", kept_main},   // on main.t, not aux.t
      {temp_on_aux, "aux", "temp",
       "T:trigger | T:tr | T:u | I:0 | T:CREATE TEMP TRIGGER tr AFTER INSERT ON \"Aux\".u BEGIN\nSELECT 1;\nEND"},
      // temp.t renamed: the temp database's own unqualified trigger follows, the one on main.t does not.
      {temp_on_temp, "temp", "temp",
       "T:trigger | T:tr | T:u | I:0 | T:CREATE TEMP TRIGGER tr AFTER INSERT ON u BEGIN\nSELECT 1;\nEND"},
      {temp_on_main, "temp", "temp", kept_main},
      // A database's own trigger written with its qualifier keeps it.
      {T("CREATE TRIGGER tr AFTER INSERT ON main.t BEGIN SELECT 1; END"), "main", "main",
       "T:trigger | T:tr | T:u | I:0 | T:CREATE TRIGGER tr AFTER INSERT ON main.u BEGIN\nSELECT 1;\nEND"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rename_table(schema_row("trigger", "tr", "t", 0, c.sql), "t", "u", c.database, c.rows_database),
              c.expected)
        << c.sql.text_bytes() << " / " << c.database << " / " << c.rows_database;
  }
  // A trigger named like the table keeps its name.
  EXPECT_EQ(rename_table(schema_row("trigger", "t", "t", 0, T("CREATE TRIGGER t AFTER INSERT ON t BEGIN SELECT 1; "
                                                              "END")), "t", "u"),
            "T:trigger | T:t | T:u | I:0 | T:CREATE TRIGGER t AFTER INSERT ON u BEGIN\nSELECT 1;\nEND");
  // The temp database's own table, index and autoindex of that name are not the renamed main.t.
  EXPECT_EQ(rename_table(schema_row("table", "t", "t", 2, T("CREATE TABLE t(a)")), "t", "u", "main", "temp"),
            "T:table | T:t | T:t | I:2 | T:CREATE TABLE t(a)");
  EXPECT_EQ(rename_table(schema_row("index", "sqlite_autoindex_t_1", "t", 3, N()), "t", "u", "main", "temp"),
            "T:index | T:sqlite_autoindex_t_1 | T:t | I:3 | NULL");
}

// A new name that is not a plain identifier is quoted in the rewritten statement, never spliced in bare.
TEST(AlterRename, NewNamesAreQuotedInStoredSql) {
  EXPECT_EQ(rename_table(schema_row("table", "t", "t", 2, T("CREATE TABLE t(a)")), "t", "\"my table\""),
            "T:table | T:my table | T:my table | I:2 | T:CREATE TABLE \"my table\" (a)");
  EXPECT_EQ(rename_table(schema_row("table", "t", "t", 2, T("CREATE TABLE t(a)")), "t", "[x\"); DROP TABLE y; --]"),
            "T:table | T:x\"); DROP TABLE y; -- | T:x\"); DROP TABLE y; -- | I:2 | T:CREATE TABLE \"x\"\"); DROP "
            "TABLE y; --\" (a)");
  EXPECT_EQ(rename_table(schema_row("table", "t", "t", 2, T("CREATE TABLE t(a)")), "t", "select"),
            "T:table | T:select | T:select | I:2 | T:CREATE TABLE \"select\" (a)");
  EXPECT_EQ(rename_column(schema_row("table", "t", "t", 2, T("CREATE TABLE t(a)")), "t", "a", "b c"),
            "T:table | T:t | T:t | I:2 | T:CREATE TABLE t (\"b c\")");
}

TEST(AlterRename, Column) {
  EXPECT_EQ(rename_column(schema_row("table", "t", "t", 2, T("CREATE TABLE t(x, a INTEGER, y)")), "t", "a", "b"),
            "T:table | T:t | T:t | I:2 | T:CREATE TABLE t (x, b INTEGER, y)");
  EXPECT_EQ(rename_column(schema_row("table", "t", "t", 2, T("CREATE TABLE t(x, \"A\" INTEGER)")), "t", "[a]", "a"),
            "T:table | T:t | T:t | I:2 | T:CREATE TABLE t (x, a INTEGER)");
  EXPECT_EQ(rename_column(schema_row("index", "i", "t", 3, T("CREATE INDEX i ON t(x, a DESC, a + 1)")), "t", "a", "b"),
            "T:index | T:i | T:t | I:3 | T:CREATE INDEX i ON t (x, b DESC, b + 1)");
  EXPECT_EQ(rename_column(schema_row("table", "u", "u", 4, T("CREATE TABLE u(a)")), "t", "a", "b"),
            "T:table | T:u | T:u | I:4 | T:CREATE TABLE u(a)");
  EXPECT_EQ(rename_column(schema_row("index", "sqlite_autoindex_t_1", "t", 3, N()), "t", "a", "b"),
            "T:index | T:sqlite_autoindex_t_1 | T:t | I:3 | NULL");
  EXPECT_EQ(rename_column(schema_row("view", "v", "t", 0, T("CREATE VIEW v AS SELECT a FROM t")), "t", "a", "b"),
            "T:view | T:v | T:t | I:0 | T:CREATE VIEW v AS SELECT a FROM t");
  // The key constraints and foreign keys that name the column follow it (left behind, the definition no
  // longer loaded); a foreign key into another table keeps that table's column names.
  EXPECT_EQ(rename_column(schema_row("table", "t", "t", 2,
                                     T("CREATE TABLE t(a, b, c REFERENCES t(A), e REFERENCES o(a), UNIQUE(b, \"a\"), "
                                       "PRIMARY KEY(a), FOREIGN KEY(a) REFERENCES o(a))")),
                          "t", "a", "z"),
            "T:table | T:t | T:t | I:2 | T:CREATE TABLE t (z, b, c REFERENCES t (z), e REFERENCES o (a), UNIQUE (b, "
            "z), "
            "PRIMARY KEY (z), FOREIGN KEY (z) REFERENCES o (a))");
}

// The expressions of the table's own definition and of its indexes' (CHECK constraints, generated columns,
// key expressions, a partial index's WHERE) name the table's columns bare, as t.c or as main.t.c: a rename
// follows every form, or the definition names a table or column that is gone (every later write of the
// table fails; another program no longer loads the file). A qualifier naming another table is no
// reference to this one and stays.
TEST(AlterRename, DefinitionExpressionsFollow) {
  const struct {
    const char* type;
    const char* sql;
    const char* renamed_table;   // after t RENAME TO u
    const char* renamed_column;  // after t RENAME COLUMN a TO z
  } cases[] = {
      {"table", "CREATE TABLE t(a CHECK (t.a > 0), b, CHECK (main.t.b < \"T\".a), CHECK (x.a > 0 AND a <> 5))",
       "CREATE TABLE u (a CHECK (u.a > 0), b, CHECK (main.u.b < u.a), CHECK (x.a > 0 AND a <> 5))",
       "CREATE TABLE t (z CHECK (t.z > 0), b, CHECK (main.t.b < \"T\".z), CHECK (x.a > 0 AND z <> 5))"},
      {"table", "CREATE TABLE t(a, b AS (t.a * 2 + main.t.a + a))",
       "CREATE TABLE u (a, b AS (u.a * 2 + main.u.a + a))", "CREATE TABLE t (z, b AS (t.z * 2 + main.t.z + z))"},
      {"index", "CREATE INDEX i ON t(t.a + 1, b) WHERE main.t.a > 0 AND a < 9",
       "CREATE INDEX i ON u (u.a + 1, b) WHERE main.u.a > 0 AND a < 9",
       "CREATE INDEX i ON t (t.z + 1, b) WHERE main.t.z > 0 AND z < 9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rename_table(schema_row(c.type, c.type[0] == 't' ? "t" : "i", "t", 2, T(c.sql)), "t", "u"),
              std::string("T:") + c.type + " | T:" + (c.type[0] == 't' ? "u" : "i") + " | T:u | I:2 | T:" +
                  c.renamed_table)
        << c.sql;
    EXPECT_EQ(rename_column(schema_row(c.type, c.type[0] == 't' ? "t" : "i", "t", 2, T(c.sql)), "t", "a", "z"),
              std::string("T:") + c.type + " | T:" + (c.type[0] == 't' ? "t" : "i") + " | T:t | I:2 | T:" +
                  c.renamed_column)
        << c.sql;
  }
  // Another table's CHECK that happens to qualify a column with the renamed table's name is left as it is.
  EXPECT_EQ(rename_table(schema_row("table", "x", "x", 5, T("CREATE TABLE x(a CHECK (t.a > 0))")), "t", "u"),
            "T:table | T:x | T:x | I:5 | T:CREATE TABLE x(a CHECK (t.a > 0))");
}

TEST(AlterRename, MalformedRows) {
  EXPECT_EQ(rename_table(schema_row("table", "t", "t", 2, T("")), "t", "u"),
            "E:Corrupt database: malformed sqlite_schema entry during ALTER TABLE RENAME: expected a statement, got: ");
  EXPECT_EQ(rename_table(schema_row("table", "t", "t", 2, T("EXPLAIN CREATE TABLE t(a)")), "t", "u"),
            "E:Corrupt database: malformed sqlite_schema entry during ALTER TABLE RENAME: expected a statement, got: "
            "EXPLAIN CREATE TABLE t(a)");
  EXPECT_EQ(rename_table(schema_row("table", "t", "t", 2, T("SELECT 1")), "t", "u"),
            "E:Corrupt database: malformed sqlite_schema entry during ALTER TABLE RENAME: expected a CREATE "
            "TABLE/INDEX/VIEW/TRIGGER/VIRTUAL TABLE statement, got: SELECT 1");
  EXPECT_EQ(rename_column(schema_row("table", "t", "t", 2, T("CREATE TABLE t AS SELECT 1 AS a")), "t", "a", "b"),
            "E:Corrupt database: malformed sqlite_schema entry during ALTER TABLE RENAME COLUMN: expected a CREATE "
            "TABLE statement with explicit columns, got: CREATE TABLE t AS SELECT 1 AS a");
  EXPECT_EQ(rename_table(schema_row("table", "t", "t", 2, T("CREATE TABLE t(")), "t", "u").substr(0, 2), "E:");
  // Rows that the translator never passes are broken invariants: catchable, never a crash.
  std::vector<Value> bad = schema_row("table", "t", "t", 2, T("CREATE TABLE t(a)"));
  bad[3] = T("2");
  for (const char* p : {"t", "u", "main", "main"}) bad.push_back(T(p));
  EXPECT_THROW((void)exec_rename_table(bad), meridra::common::InvariantError);
  std::vector<Value> missing = schema_row("table", "t", "t", 2, T("CREATE TABLE t(a)"));
  for (const char* p : {"t", "zz", "b"}) missing.push_back(T(p));
  EXPECT_THROW((void)exec_rename_column(missing), meridra::common::InvariantError);
}

}  // namespace
}  // namespace quorl::core
