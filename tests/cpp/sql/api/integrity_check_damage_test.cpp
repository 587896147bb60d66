// PRAGMA integrity_check finds indexes that do not match their tables, in a file whose schema rows another
// writer changed (statements may not: the schema table is written by DDL alone).
#include <gtest/gtest.h>

#include "api_fixture.hpp"
#include "schema_row_edit.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::query_text;

// Index t_b is made to name u_b's tree, which holds (two, 2), (three, 3), (four, 4): t's row 1 (one) has no
// entry there, and three entries stand for t's two rows. Index v_b names w_b's tree, which holds v's one
// row and another: no row is missing, the count is wrong. u and w themselves agree with that tree. A
// temporary table of the same name does not hide main's t from the check.
TEST(IntegrityCheckDamage, IndexesNamingAnotherTree) {
  testing::TempDir dir;
  const std::string path = dir.file("damaged.db");
  {
    auto c = testing::connect(Database::open_file(std::make_shared<core::FileIo>(), path));
    const char* made[] = {"CREATE TABLE t(a INTEGER PRIMARY KEY, b)", "CREATE INDEX t_b ON t(b)",
                          "CREATE TABLE u(a INTEGER PRIMARY KEY, b)", "CREATE INDEX u_b ON u(b)",
                          "INSERT INTO t VALUES (1, 'one'), (2, 'two')",
                          "INSERT INTO u VALUES (2, 'two'), (3, 'three'), (4, 'four')",
                          "CREATE TABLE v(a INTEGER PRIMARY KEY, b)", "CREATE INDEX v_b ON v(b)",
                          "CREATE TABLE w(a INTEGER PRIMARY KEY, b)", "CREATE INDEX w_b ON w(b)",
                          "INSERT INTO v VALUES (7, 'x')", "INSERT INTO w VALUES (7, 'x'), (8, 'y')"};
    for (const char* sql : made) ASSERT_EQ(query_text(*c, sql), "") << sql;
    ASSERT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
  }
  testing::swap_in_root_page(path, "t_b", "u_b");
  testing::swap_in_root_page(path, "v_b", "w_b");
  auto c = testing::connect(Database::open_file(std::make_shared<core::FileIo>(), path));
  const std::string found =
      "row 1 missing from index t_b\nwrong # of entries in index t_b\nwrong # of entries in index v_b";
  EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), found);
  ASSERT_EQ(query_text(*c, "CREATE TEMP TABLE t(x)"), "");
  EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), found);
}

}  // namespace
}  // namespace quorl
