/*
 * Checks the two ways a parsed column definition becomes a Column: column_from_definition, for
 * ALTER TABLE ADD COLUMN, and column_from_module_definition, for columns a module declares. Each
 * case is written as SQL text, which definition parses inside a CREATE TABLE statement. The two
 * functions differ in how they treat names and repeated clauses, so an expectation for one does
 * not carry over to the other.
 */
#include "sql/core/schema/column_definition.hpp"

#include <gtest/gtest.h>

#include "sql/core/schema/entry_reader.hpp"

namespace quorl::core {
namespace {

// The first column definition of "CREATE TABLE t(<definition>)".
parser::ColumnDefinition definition(const std::string& text) {
  auto command = parse_first_statement("CREATE TABLE t(" + text + ")");
  EXPECT_TRUE(command.ok()) << text;
  auto* create = plain_statement<parser::ParsedStatement::CreateTable>(*command);
  auto& body = std::get<parser::TableBody::ColumnsAndConstraints>(create->body->v);
  // The definition is moved out because the parsed command that holds it is local to this call.
  return std::move(body.columns.at(0));
}

// The alias follows the mapped type here, so BIGINT PRIMARY KEY counts as one;
// parse_create_table_entry is expected to say no for the same column. A column without a type gets
// ColumnType::Null, while ANY gives Numeric.
TEST(ColumnFromDefinition, AlterTableAddColumn) {
  struct Case { const char* def; ColumnType ty; bool alias; bool notnull; };
  const Case cases[] = {
      {"id INTEGER PRIMARY KEY", ColumnType::Integer, true, false},
      {"id BIGINT PRIMARY KEY", ColumnType::Integer, true, false},
      {"id TEXT PRIMARY KEY", ColumnType::Text, false, false},
      {"a integer", ColumnType::Integer, false, false},
      {"a ANY", ColumnType::Numeric, false, false},
      {"a", ColumnType::Null, false, false},
      {"a NULL", ColumnType::Null, false, false},
      {"a NOT NULL", ColumnType::Null, false, true},
  };
  for (const Case& c : cases) {
    Column col = column_from_definition(definition(c.def));
    EXPECT_EQ(col.ty, c.ty) << c.def;
    EXPECT_EQ(col.is_rowid_alias, c.alias) << c.def;
    EXPECT_EQ(col.notnull, c.notnull) << c.def;
  }
  Column col = column_from_definition(definition(
      "\"Mixed\" Varchar(10) UNIQUE ON CONFLICT IGNORE UNIQUE ON CONFLICT FAIL DEFAULT 1 DEFAULT 2 COLLATE rtrim"));
  EXPECT_EQ(*col.name, "\"Mixed\"");  // as written
  // The type keeps its case but loses its size, (10).
  EXPECT_EQ(col.ty_str, "Varchar");
  EXPECT_EQ(col.unique_conflict, resolve::Fail);  // a later clause replaces an earlier one
  EXPECT_EQ(col.default_expr->display(), "2");
  EXPECT_EQ(col.collation, Collation::Rtrim);
  // NOT NULL takes its own ON CONFLICT clause; a NULL constraint makes nothing NOT NULL.
  const Column ignored = column_from_definition(definition("a NOT NULL ON CONFLICT IGNORE UNIQUE ON CONFLICT FAIL"));
  EXPECT_TRUE(ignored.notnull);
  EXPECT_EQ(ignored.notnull_conflict, resolve::Ignore);
  EXPECT_EQ(ignored.unique_conflict, resolve::Fail);
  const Column plain = column_from_definition(definition("a NULL UNIQUE ON CONFLICT REPLACE"));
  EXPECT_FALSE(plain.notnull);
  EXPECT_EQ(plain.notnull_conflict, resolve::Abort);
  // An unknown collation throws here, whereas parse_create_table_entry returns a parse error for
  // it.
  EXPECT_THROW(column_from_definition(definition("a COLLATE nosuch")), meridra::common::InvariantError);
}

TEST(ColumnFromDefinition, ModuleDeclaredColumns) {
  // A closing HIDDEN is a flag, not part of the type: it is cut from the type text, leaving
  // INTEGER to decide the column type.
  const Column hidden = column_from_module_definition(definition("a INTEGER HIDDEN"));
  EXPECT_TRUE(hidden.hidden);
  EXPECT_EQ(hidden.ty_str, "INTEGER");
  EXPECT_EQ(hidden.ty, ColumnType::Integer);
  // With HIDDEN as the only type word, no type is left and the affinity is Blob.
  const Column bare = column_from_module_definition(definition("arg HIDDEN"));
  EXPECT_TRUE(bare.hidden);
  EXPECT_EQ(bare.ty_str, "");
  EXPECT_EQ(bare.affinity(), Affinity::Blob);
  // HIDDEN in lower case is not taken as the flag, though the type still maps to Integer. The name
  // loses its brackets and is lower-cased, unlike in column_from_definition.
  const Column kept = column_from_module_definition(definition("[Abc] integer hidden"));
  EXPECT_FALSE(kept.hidden);
  EXPECT_EQ(*kept.name, "abc");
  EXPECT_EQ(kept.ty, ColumnType::Integer);
  // Repeated clauses resolve the opposite way from column_from_definition, where the last one
  // wins.
  const Column first = column_from_module_definition(
      definition("x TEXT PRIMARY KEY UNIQUE ON CONFLICT IGNORE UNIQUE ON CONFLICT FAIL DEFAULT 1 DEFAULT 2"));
  EXPECT_EQ(first.unique_conflict, resolve::Ignore);  // the first one counts
  EXPECT_EQ(first.default_expr->display(), "1");
  EXPECT_TRUE(first.primary_key);
  EXPECT_FALSE(first.is_rowid_alias);
}

}  // namespace
}  // namespace quorl::core
