/*
 * Checks the functions that produce CREATE TABLE text. create_table_sql returns the kept text when
 * there is one and otherwise writes a statement from the fields, while the add and drop functions
 * edit existing text and leave the rest of it as it was. The edits return no value when the text
 * or the request cannot be handled, so callers have to test the result before using it.
 */
#include "sql/core/schema/create_table_text.hpp"

#include <gtest/gtest.h>

namespace quorl::core {
namespace {

// ty_str stays unset, so the writer has to take the type word from ty.
Column column(const char* name, ColumnType ty) {
  Column c;
  c.name = name;
  c.ty = ty;
  return c;
}

TEST(CreateTableSql, WrittenFromFieldsWhenNoTextIsKept) {
  BTreeTable t;
  t.name = "t";
  t.columns.push_back(column("a", ColumnType::Integer));
  t.columns[0].primary_key = true;
  t.columns.push_back(column("b", ColumnType::Text));
  t.columns[1].unique = true;
  EXPECT_EQ(create_table_sql(t), "CREATE TABLE t ( a INTEGER PRIMARY KEY, b TEXT UNIQUE )");

  t.columns[1].unique_conflict = resolve::Replace;
  t.columns[1].notnull = true;
  t.columns[1].notnull_conflict = resolve::Fail;
  t.columns[1].collation = Collation::NoCase;
  // A type text takes precedence over ty, so b is now written as VARCHAR instead of TEXT.
  t.columns[1].ty_str = "VARCHAR";
  t.primary_key_conflict = resolve::Ignore;
  // A Null type writes no type word, which leaves the lone space after c in the expected text.
  t.columns.push_back(column("c", ColumnType::Null));
  ForeignKeyDef fk;
  fk.from_cols = {"c"};
  fk.to_table = "p";
  fk.to_cols = {"z"};
  fk.on_delete = "CASCADE";
  t.foreign_keys.push_back(fk);
  t.has_rowid = false;
  t.is_strict = true;
  EXPECT_EQ(create_table_sql(t),
            "CREATE TABLE t ( a INTEGER PRIMARY KEY ON CONFLICT IGNORE, b VARCHAR UNIQUE ON CONFLICT REPLACE NOT NULL "
            "ON CONFLICT FAIL COLLATE NoCase, c , FOREIGN KEY (c) REFERENCES p (z) ON DELETE CASCADE ) "
            "WITHOUT ROWID, STRICT");

  // The kept text wins even though the fields now describe something else, such as a third column
  // and a foreign key.
  t.sql = "CREATE TABLE t(a INTEGER PRIMARY KEY CHECK (a > 0), b varchar(10) NOT NULL COLLATE nocase) STRICT";
  EXPECT_EQ(create_table_sql(t), t.sql);
}

TEST(CreateTableSql, AddColumnKeepsEveryClause) {
  struct Case { const char* sql; const char* def; const char* want; };
  // The new column goes after the last column but before the first table constraint, as c does
  // before PRIMARY KEY, and also before a trailing comment, which would otherwise swallow it.
  // Brackets, commas and keywords inside quotes do not count as structure.
  const Case cases[] = {
      {"CREATE TABLE t(a INTEGER NOT NULL, b TEXT COLLATE NOCASE CHECK (b <> ''))", "c REAL DEFAULT 1",
       "CREATE TABLE t(a INTEGER NOT NULL, b TEXT COLLATE NOCASE CHECK (b <> ''), c REAL DEFAULT 1)"},
      {"CREATE TABLE t(a, b, PRIMARY KEY (a, b), FOREIGN KEY (b) REFERENCES p(x)) WITHOUT ROWID", "c",
       "CREATE TABLE t(a, b, c, PRIMARY KEY (a, b), FOREIGN KEY (b) REFERENCES p(x)) WITHOUT ROWID"},
      {"CREATE TABLE \"odd(name\" (a -- first column\n)", "b",
       "CREATE TABLE \"odd(name\" (a, b -- first column\n)"},
      {"CREATE TABLE t(\"unique\" TEXT, 'x,y' DEFAULT ',')", "z",
       "CREATE TABLE t(\"unique\" TEXT, 'x,y' DEFAULT ',', z)"},
  };
  for (const Case& c : cases) {
    auto out = add_column_to_create_sql(c.sql, c.def);
    ASSERT_TRUE(out.has_value()) << c.sql;
    EXPECT_EQ(*out, c.want);
  }
  // No column list, an unclosed bracket and an unclosed quote each give no result.
  EXPECT_FALSE(add_column_to_create_sql("CREATE TABLE t AS SELECT 1", "x").has_value());
  EXPECT_FALSE(add_column_to_create_sql("CREATE TABLE t(a", "x").has_value());
  EXPECT_FALSE(add_column_to_create_sql("CREATE TABLE t('a)", "x").has_value());
}

TEST(CreateTableSql, DropColumnRemovesOnlyThatColumn) {
  struct Case { const char* sql; const char* column; const char* want; };
  // One comma goes with the column, whether it stood first, in the middle or before a constraint.
  // Names match without regard to case or quoting style, so "my col" finds [My Col], and the
  // brackets in its DEFAULT go with it.
  const Case cases[] = {
      {"CREATE TABLE t(a INTEGER NOT NULL, b TEXT, c REAL) STRICT", "b",
       "CREATE TABLE t(a INTEGER NOT NULL, c REAL) STRICT"},
      {"CREATE TABLE t(a INTEGER, b TEXT)", "A", "CREATE TABLE t(b TEXT)"},
      {"CREATE TABLE t(a, [My Col] DEFAULT (1 + 2), UNIQUE (a))", "\"my col\"", "CREATE TABLE t(a, UNIQUE (a))"},
  };
  for (const Case& c : cases) {
    auto out = drop_column_from_create_sql(c.sql, c.column);
    ASSERT_TRUE(out.has_value()) << c.sql;
    EXPECT_EQ(*out, c.want);
  }
  // Neither the table's only column nor a name it does not have can be dropped.
  EXPECT_FALSE(drop_column_from_create_sql("CREATE TABLE t(a, UNIQUE (a))", "a").has_value());
  EXPECT_FALSE(drop_column_from_create_sql("CREATE TABLE t(a, b)", "zz").has_value());
}

}  // namespace
}  // namespace quorl::core
