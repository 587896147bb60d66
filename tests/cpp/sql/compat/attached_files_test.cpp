// Files attached to a connection of the shared image, one after the other under one name: a text seen
// before is never answered by a program translated for another file, and a statement prepared while the
// name denoted one file stops with "database schema has changed" once it denotes another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../api/api_fixture.hpp"
#include "../api/child_process.hpp"
#include "sql/compat/compat_connection.hpp"
#include "sql/compat/image_database.hpp"

namespace strellum {
namespace {

// Writes `sqls` into a new database file at `path`.
void make_file(const std::string& path, const std::vector<std::string>& sqls) {
  auto c = quorl::testing::open_connection(path);
  for (const std::string& sql : sqls) ASSERT_EQ(quorl::testing::query_text(*c, sql), "") << sql;
}

// The first column of every row, or "error: " and the error's message.
std::vector<std::string> texts(const CompatResult<std::vector<CompatRow>>& rows) {
  if (!rows.ok()) return {"error: " + rows.error().message()};
  std::vector<std::string> out;
  for (const CompatRow& row : *rows) {
    out.push_back(row[0].is<sql_value::Text>() ? row[0].as<sql_value::Text>().value : row[0].debug());
  }
  return out;
}

TEST(CompatAttachedFiles, OneNameAfterAnotherReadsEachFileByItsOwnSchema) {
  quorl::testing::TempDir dir;
  const std::string first = dir.file("first.db");
  const std::string second = dir.file("second.db");
  // Both of schema version 2, t at page 3 in the first file and at page 2 in the second.
  make_file(first, {"CREATE TABLE pad(x)", "CREATE TABLE t(a INTEGER, b TEXT)",
                    "INSERT INTO pad VALUES ('pad of first')", "INSERT INTO t VALUES (1, 'first one')"});
  make_file(second, {"CREATE TABLE t(a INTEGER, b TEXT)", "CREATE TABLE pad(x)",
                     "INSERT INTO pad VALUES ('pad of second')", "INSERT INTO t VALUES (7, 'second seven')"});
  SharedImage image(quorl::testing::epsg_image());
  auto a = image.connect("a");
  auto b = image.connect("b");
  ASSERT_TRUE(a.ok() && b.ok());
  const char* read = "SELECT b FROM aux.t ORDER BY a";
  ASSERT_EQ(texts(a->query("ATTACH '" + first + "' AS aux")), std::vector<std::string>{});
  EXPECT_EQ(texts(a->query(read)), std::vector<std::string>{"first one"});
  auto stale = prepare(a->connection(), read);
  ASSERT_TRUE(stale.ok());
  ASSERT_EQ(texts(a->query("DETACH aux")), std::vector<std::string>{});
  ASSERT_EQ(texts(a->query("ATTACH '" + second + "' AS aux")), std::vector<std::string>{});
  EXPECT_EQ(texts(a->query(read)), std::vector<std::string>{"second seven"});
  auto row = next_row(*stale);
  ASSERT_FALSE(row.ok());
  EXPECT_EQ(row.error().kind(), StrellumError::Kind::SchemaChanged);
  // Another connection of the image with the second file under the name reads the second file too.
  ASSERT_EQ(texts(b->query("ATTACH '" + second + "' AS aux")), std::vector<std::string>{});
  EXPECT_EQ(texts(b->query(read)), std::vector<std::string>{"second seven"});
}

}  // namespace
}  // namespace strellum
