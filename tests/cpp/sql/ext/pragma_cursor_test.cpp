#include "sql/core/ext/vtab/pragma_cursor.hpp"

#include <gtest/gtest.h>

#include "fake_module_connection.hpp"

namespace quorl::core {
namespace {

using testing::FakeConnection;

TEST(PragmaCursor, FilterBuildsTheStatementAndReadsRows) {
  auto connection = std::make_shared<FakeConnection>();
  connection->script.columns = {"cid", "name"};
  connection->script.rows = {{Value::integer(0), Value::text("a")}, {Value::integer(1), Value::text("b")}};
  PragmaVirtualTableCursor cursor(PragmaVirtualTable{"table_info", 2, 2, true}, connection);
  // Without a filter call there is no statement yet, and both calls report that as an error
  // instead of an empty scan.
  EXPECT_EQ(cursor.next().error().to_string(), "Internal error: Statement is missing");
  EXPECT_EQ(cursor.column(0).error().to_string(), "Internal error: Statement is missing");

  // filter answers true because it has already stepped to a row, so column 1 can be read below
  // without a call to next.
  ASSERT_EQ(*cursor.filter({Value::text("t")}), true);
  EXPECT_EQ(connection->prepared.back(), "PRAGMA table_info=\"t\"");
  EXPECT_EQ(cursor.column(1)->text_bytes(), "a");
  EXPECT_EQ(cursor.column(2)->text_bytes(), "t");  // the argument column
  EXPECT_TRUE(cursor.column(3)->is_null());        // the schema column: no schema given
  EXPECT_TRUE(cursor.column(4)->is_null());
  EXPECT_EQ(*cursor.next(), true);
  EXPECT_EQ(cursor.column(0)->as_integer(), 1);
  // The script holds two rows: filter took the first and next the second, so this step finds the
  // end.
  EXPECT_EQ(*cursor.next(), false);
  EXPECT_EQ(cursor.column(0).error().to_string(), "Internal error: No row available");
  // The count covers the rows delivered, and reaching the end does not clear it.
  EXPECT_EQ(cursor.row_count(), 2);

  // A number is not a name: it counts as absent.
  ASSERT_TRUE(cursor.filter({Value::integer(5)}).ok());
  EXPECT_EQ(connection->prepared.back(), "PRAGMA table_info");
  EXPECT_TRUE(cursor.column(2)->is_null());
}

TEST(PragmaCursor, ArgumentIsQuotedAsOneIdentifier) {
  auto connection = std::make_shared<FakeConnection>();
  PragmaVirtualTableCursor cursor(PragmaVirtualTable{"table_info", 2, 1, true}, connection);
  ASSERT_TRUE(cursor.filter({Value::text("x\"; DROP TABLE t; --")}).ok());
  // The inner quote is doubled and the whole argument wrapped in quotes, so the semicolon and the
  // text behind it stay part of a single name.
  EXPECT_EQ(connection->prepared.back(), "PRAGMA table_info=\"x\"\"; DROP TABLE t; --\"");
  // Two quotes double to four, and the enclosing pair makes six.
  EXPECT_EQ(pragma_statement_text("p", std::string("\"\"")), "PRAGMA p=\"\"\"\"\"\"");
}

// A schema argument qualifies the PRAGMA (a lone one when the pragma takes no object name) and reads back
// from the schema column.
TEST(PragmaCursor, SchemaArgumentQualifiesThePragma) {
  auto connection = std::make_shared<FakeConnection>();
  connection->script.columns = {"page_count"};
  connection->script.rows = {{Value::integer(3)}};
  // With false as the last field, the single argument is taken as the schema. There is no argument
  // column then, so the schema follows the one result column, at index 1.
  PragmaVirtualTableCursor count(PragmaVirtualTable{"page_count", 1, 1, false}, connection);
  ASSERT_EQ(*count.filter({Value::text("a\"ux")}), true);
  EXPECT_EQ(connection->prepared.back(), "PRAGMA \"a\"\"ux\".page_count");
  EXPECT_EQ(count.column(1)->text_bytes(), "a\"ux");
  PragmaVirtualTableCursor info(PragmaVirtualTable{"table_info", 2, 2, true}, connection);
  ASSERT_TRUE(info.filter({Value::text("t"), Value::text("main")}).ok());
  EXPECT_EQ(connection->prepared.back(), "PRAGMA \"main\".table_info=\"t\"");
  EXPECT_EQ(info.column(2)->text_bytes(), "t");
  EXPECT_EQ(info.column(3)->text_bytes(), "main");
}

TEST(PragmaCursor, ArgumentErrors) {
  auto connection = std::make_shared<FakeConnection>();
  PragmaVirtualTableCursor one(PragmaVirtualTable{"table_info", 2, 1, true}, connection);
  EXPECT_EQ(one.filter({Value::text("a"), Value::text("main")}).error().to_string(),
            "Parse error: Too many arguments for pragma table_info: expected at most 1, got 2");
  EXPECT_TRUE(connection->prepared.empty());  // nothing prepared
  connection->fail_prepare = true;
  // An empty argument list passes the count check, so this call gets as far as the prepare, whose
  // error comes back unchanged.
  EXPECT_EQ(one.filter({}).error().to_string(), "Parse error: near \"x\": syntax error");
}

}  // namespace
}  // namespace quorl::core
