/*
 * Checks that the CREATE TABLE text stored in a schema row is read into the right BTreeTable, or
 * refused with the right error. Most tests go through parse_ok, which expects success, and then
 * look at the fields of the table. The last three also use create_table_sql or
 * add_column_to_create_sql and read the result again, so that the reader and the writers are held
 * to the same meaning. The table keeps its source text in sql, and a test has to clear it before
 * create_table_sql will write from the fields.
 */
#include "sql/core/schema/create_table_entry.hpp"

#include <gtest/gtest.h>

#include <string>

#include "sql/core/schema/create_table_text.hpp"

namespace quorl::core {
namespace {

// A failed parse is recorded with the statement and its error, and an empty table is returned. The
// root page has no effect on parsing; it is passed through to root_page.
BTreeTable parse_ok(const char* sql, std::uint64_t root = 2) {
  auto t = parse_create_table_entry(sql, root);
  EXPECT_TRUE(t.ok()) << sql << ": " << (t.ok() ? "" : t.error().to_string());
  return t.ok() ? std::move(*t) : BTreeTable{};
}

TEST(CreateTableEntry, RowidAliasRules) {
  BTreeTable t = parse_ok("CREATE TABLE t(id integer PRIMARY KEY, x)");
  ASSERT_EQ(t.columns.size(), 2u);
  EXPECT_TRUE(t.columns[0].is_rowid_alias);
  // The type integer comes back in upper case, while other types, such as Varchar in the next
  // test, stay as written.
  EXPECT_EQ(t.columns[0].ty_str, "INTEGER");
  EXPECT_EQ(t.columns[1].ty_str, "");
  EXPECT_EQ(t.columns[1].ty, ColumnType::Null);
  EXPECT_EQ(t.root_page, 2u);
  // The source text is kept unchanged, since later schema changes edit it.
  EXPECT_EQ(t.sql, "CREATE TABLE t(id integer PRIMARY KEY, x)");

  struct Case { const char* sql; bool alias; };
  // An alias needs the type INTEGER itself, not INT or BIGINT, and a table with rowids. DESC on
  // the column does not prevent it, but declaring the key a second time as a table constraint
  // does.
  const Case cases[] = {
      {"CREATE TABLE t(id INT PRIMARY KEY)", false},
      {"CREATE TABLE t(id INTEGER PRIMARY KEY) WITHOUT ROWID", false},
      {"CREATE TABLE t(id INTEGER PRIMARY KEY DESC)", true},
      {"CREATE TABLE t(id BIGINT PRIMARY KEY)", false},
      {"CREATE TABLE t(id INTEGER PRIMARY KEY, PRIMARY KEY(id))", false},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_ok(c.sql).columns[0].is_rowid_alias, c.alias) << c.sql;
  EXPECT_FALSE(parse_ok("CREATE TABLE t(id INTEGER PRIMARY KEY) WITHOUT ROWID").has_rowid);
  EXPECT_TRUE(parse_ok("CREATE TABLE t(a INT) STRICT").is_strict);
}

TEST(CreateTableEntry, ColumnsKeysAndNames) {
  BTreeTable t = parse_ok(
      "CREATE TABLE \"My Table\"(\"Col\" Varchar(10) NOT NULL COLLATE nocase UNIQUE ON CONFLICT REPLACE "
      "DEFAULT 'x', b NULL, c AS (1))");
  // Table and column names are stored without quotes and in lower case, so "My Table" is found as
  // my table.
  EXPECT_EQ(t.name, "my table");
  EXPECT_EQ(*t.columns[0].name, "col");
  EXPECT_EQ(t.columns[0].ty_str, "Varchar");
  EXPECT_EQ(t.columns[0].ty, ColumnType::Text);
  EXPECT_TRUE(t.columns[0].notnull);
  EXPECT_EQ(t.columns[0].collation, Collation::NoCase);
  EXPECT_TRUE(t.columns[0].unique);
  EXPECT_EQ(t.columns[0].unique_conflict, resolve::Replace);
  EXPECT_NE(t.columns[0].default_expr, nullptr);
  EXPECT_FALSE(t.columns[1].notnull);
  EXPECT_TRUE(t.columns[2].is_generated);
  // A UNIQUE written on a column sets only that column's flag; unique_sets is left for table
  // constraints.
  EXPECT_FALSE(t.unique_sets.has_value());

  // A key of two columns makes no alias even though a is INTEGER. The pairs keep the order and
  // direction of the constraint, so b with Desc stands second.
  BTreeTable two = parse_ok("CREATE TABLE t(a INTEGER, b, PRIMARY KEY (a, b DESC) ON CONFLICT FAIL)");
  EXPECT_TRUE(two.columns[0].primary_key);
  EXPECT_TRUE(two.columns[1].primary_key);
  EXPECT_FALSE(two.columns[0].is_rowid_alias);
  ASSERT_EQ(two.primary_key_columns.size(), 2u);
  EXPECT_EQ(two.primary_key_columns[1], (std::pair<std::string, SortOrder>{"b", SortOrder::Desc}));
  EXPECT_EQ(two.primary_key_conflict, resolve::Fail);

  // A string literal in a PRIMARY KEY list is read as a column name, while the Errors test expects
  // UNIQUE('a') to be refused.
  BTreeTable literal_key = parse_ok("CREATE TABLE t(a, PRIMARY KEY ('a'))");
  EXPECT_EQ(literal_key.primary_key_columns[0].first, "a");
  EXPECT_TRUE(literal_key.columns[0].primary_key);
}

TEST(CreateTableEntry, UniqueSetsAndForeignKeys) {
  // A set equal to the one just before it is dropped.
  EXPECT_EQ(parse_ok("CREATE TABLE t(a, b, UNIQUE(a), UNIQUE(a))").unique_sets->size(), 1u);
  // The repeated UNIQUE(a) stays here because UNIQUE(b) stands between the two, which gives three
  // sets rather than two.
  EXPECT_EQ(parse_ok("CREATE TABLE t(a, b, UNIQUE(a), UNIQUE(b), UNIQUE(a))").unique_sets->size(), 3u);
  BTreeTable t = parse_ok("CREATE TABLE t(x REFERENCES p, y, FOREIGN KEY (y) REFERENCES q(z) ON DELETE CASCADE)");
  ASSERT_EQ(t.foreign_keys.size(), 2u);
  // The table constraint on y gets id 0 and comes first, although the REFERENCES clause on x is
  // written before it.
  EXPECT_EQ(t.foreign_keys[0].id, 0u);
  EXPECT_EQ(t.foreign_keys[0].from_cols, std::vector<std::string>{"y"});
  EXPECT_EQ(t.foreign_keys[0].to_table, "q");
  EXPECT_EQ(t.foreign_keys[0].to_cols, std::vector<std::string>{"z"});
  EXPECT_EQ(t.foreign_keys[0].on_delete, "CASCADE");
  EXPECT_EQ(t.foreign_keys[1].from_cols, std::vector<std::string>{"x"});
  EXPECT_EQ(t.foreign_keys[1].to_table, "p");
  // REFERENCES p names no parent columns, and the list stays empty rather than being filled with a
  // guess at the parent's key.
  EXPECT_TRUE(t.foreign_keys[1].to_cols.empty());
  for (const ForeignKeyDef& fk : t.foreign_keys) {
    EXPECT_EQ(fk.on_update, "NO ACTION");
    EXPECT_EQ(fk.match_clause, "NONE");
  }
  // The second ON UPDATE replaces the first.
  BTreeTable rules = parse_ok("CREATE TABLE t(x REFERENCES p ON UPDATE SET NULL ON UPDATE RESTRICT MATCH FULL)");
  EXPECT_EQ(rules.foreign_keys[0].on_update, "RESTRICT");
  EXPECT_EQ(rules.foreign_keys[0].match_clause, "FULL");
}

TEST(CreateTableEntry, Errors) {
  // Faults in the definition itself are parse errors, while text that is no plain CREATE TABLE
  // with a column list, empty text included, counts as a corrupt schema row.
  struct Case { const char* sql; const char* text; };
  const Case cases[] = {
      {"CREATE TABLE t(a, UNIQUE('a'))", "Parse error: expressions prohibited in PRIMARY KEY and UNIQUE constraints"},
      {"CREATE TABLE t(a, PRIMARY KEY(a + 1))",
       "Parse error: expressions prohibited in PRIMARY KEY and UNIQUE constraints"},
      {"CREATE TABLE t(a COLLATE french)", "Parse error: no such collation sequence: french"},
      {"CREATE INDEX i ON t(a)",
       "Corrupt database: malformed sqlite_schema entry: expected a CREATE TABLE statement, got: CREATE INDEX i ON "
       "t(a)"},
      {"EXPLAIN CREATE TABLE t(a)",
       "Corrupt database: malformed sqlite_schema entry: expected a CREATE TABLE statement, got: EXPLAIN CREATE TABLE "
       "t(a)"},
      {"", "Corrupt database: malformed sqlite_schema entry: expected a CREATE TABLE statement, got: "},
      {"CREATE TABLE t AS SELECT 1",
       "Corrupt database: malformed sqlite_schema entry: CREATE TABLE ... AS SELECT must not appear in persisted "
       "schema text for table 't'"},
  };
  for (const Case& c : cases) {
    auto t = parse_create_table_entry(c.sql, 2);
    ASSERT_FALSE(t.ok()) << c.sql;
    EXPECT_EQ(t.error().to_string(), c.text);
  }
  // A character the lexer rejects keeps its own error kind and is not turned into a corrupt schema
  // error.
  auto lexer = parse_create_table_entry("CREATE TABLE t(a ^)", 2);
  ASSERT_FALSE(lexer.ok());
  EXPECT_EQ(lexer.error().kind(), EngineError::Kind::LexerError);
}

TEST(CreateTableEntry, FallbackWriterShowsDefaults) {
  BTreeTable t = parse_ok("CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT UNIQUE DEFAULT 'x')");
  // Without this, create_table_sql would return the kept text and the writer from fields would not
  // run.
  t.sql.clear();
  EXPECT_EQ(create_table_sql(t), "CREATE TABLE t ( a INTEGER PRIMARY KEY, b TEXT UNIQUE DEFAULT 'x' )");
}

// A NOT NULL constraint keeps its own ON CONFLICT clause (ABORT when none is written), apart from those of
// UNIQUE and PRIMARY KEY, and the text written from the fields carries it back.
TEST(CreateTableEntry, NotNullConflictClause) {
  BTreeTable t = parse_ok(
      "CREATE TABLE t(a NOT NULL ON CONFLICT IGNORE, b NOT NULL, c INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 1 "
      "UNIQUE ON CONFLICT FAIL, d NULL, e NOT NULL ON CONFLICT ROLLBACK)");
  // For c, REPLACE belongs to NOT NULL and FAIL to UNIQUE. For d, which is not NOT NULL, the field
  // stays at Abort.
  const ResolveType want[] = {resolve::Ignore, resolve::Abort, resolve::Replace, resolve::Abort, resolve::Rollback};
  const bool notnull[] = {true, true, true, false, true};
  ASSERT_EQ(t.columns.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(t.columns[i].notnull, notnull[i]) << i;
    EXPECT_EQ(t.columns[i].notnull_conflict, want[i]) << i;
  }
  EXPECT_EQ(t.columns[2].unique_conflict, resolve::Fail);
  // The kept text has to go first, or the round trip would only read the original statement again.
  t.sql.clear();
  const std::string written = create_table_sql(t);
  BTreeTable back = parse_ok(written.c_str());
  ASSERT_EQ(back.columns.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(back.columns[i].notnull_conflict, want[i]) << written;
}

TEST(CreateTableEntry, AlteredTextReadsBack) {
  BTreeTable t = parse_ok("CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT NOT NULL COLLATE NOCASE) STRICT");
  // The kept text is edited here, not one written from the fields, so STRICT after the closing
  // bracket and the COLLATE on b have to survive the edit. The comparison sign and brackets inside
  // the CHECK must not upset the second parse.
  auto added = add_column_to_create_sql(create_table_sql(t), "c REAL CHECK (c > 0)");
  ASSERT_TRUE(added.has_value());
  BTreeTable back = parse_ok(added->c_str());
  ASSERT_EQ(back.columns.size(), 3u);
  EXPECT_TRUE(back.columns[1].notnull);
  EXPECT_EQ(back.columns[1].collation, Collation::NoCase);
  EXPECT_TRUE(back.is_strict);
  EXPECT_TRUE(back.columns[0].is_rowid_alias);
}

}  // namespace
}  // namespace quorl::core
