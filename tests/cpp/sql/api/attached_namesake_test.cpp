// An attached database's table keeps its own indexes and triggers beside a main table of the same name,
// whichever was made first; a later connection reads the attached file through the index and by a scan.
// The integrity check of an attached database reads that database.
#include <gtest/gtest.h>

#include "api_fixture.hpp"
#include "schema_row_edit.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::connect;
using testing::query_text;

std::shared_ptr<Connection> open_file(const std::string& path) {
  return connect(Database::open_file(std::make_shared<core::FileIo>(), path));
}

TEST(AttachedNamesake, WritesKeepTheAttachedTablesIndexAndFireItsTrigger) {
  // The main namesake made before the attached table's index and trigger, or after them.
  for (const bool namesake_first : {true, false}) {
    testing::TempDir dir;
    const std::string attach = "ATTACH '" + dir.file("other.db") + "' AS other";
    const char* namesake = "CREATE TABLE main.t(a INTEGER PRIMARY KEY, b, c, d)";
    {
      auto c = open_file(dir.file("main.db"));
      ASSERT_EQ(query_text(*c, attach), "");
      if (namesake_first) {
        ASSERT_EQ(query_text(*c, namesake), "");
      }
      const char* made[] = {"CREATE TABLE other.t(a INTEGER PRIMARY KEY, b)", "CREATE UNIQUE INDEX other.t_b ON t(b)",
                            "CREATE TABLE other.log(x)",
                            "CREATE TRIGGER other.t_ins AFTER INSERT ON t BEGIN INSERT INTO log VALUES (new.b); END"};
      for (const char* sql : made) {
        ASSERT_EQ(query_text(*c, sql), "") << sql;
      }
      if (!namesake_first) {
        ASSERT_EQ(query_text(*c, namesake), "");
      }
      const struct {
        const char* sql;
        const char* rows;
      } steps[] = {
          {"INSERT INTO other.t VALUES (1, 'one'), (2, 'two'), (3, 'three')", ""},
          {"UPDATE other.t SET b = 'TWO' WHERE a = 2", ""},
          {"DELETE FROM other.t WHERE a = 1", ""},
          {"INSERT INTO other.t VALUES (4, 'three') ON CONFLICT(b) DO UPDATE SET b = 'THREE'", ""},
          {"REPLACE INTO other.t VALUES (5, 'TWO')", ""},
          {"INSERT INTO main.t VALUES (1, 'main', 0, 0)", ""},
          {"SELECT x FROM other.log ORDER BY rowid", "one\ntwo\nthree\nTWO"},
      };
      for (const auto& step : steps) EXPECT_EQ(query_text(*c, step.sql), step.rows) << step.sql;
    }
    auto later = open_file(dir.file("other.db"));
    EXPECT_EQ(query_text(*later, "SELECT a, b FROM t INDEXED BY t_b"), "3|THREE\n5|TWO") << namesake_first;
    EXPECT_EQ(query_text(*later, "SELECT a, b FROM t NOT INDEXED"), "3|THREE\n5|TWO") << namesake_first;
    EXPECT_EQ(query_text(*later, "PRAGMA integrity_check"), "ok") << namesake_first;
    auto main_db = open_file(dir.file("main.db"));
    EXPECT_EQ(query_text(*main_db, "SELECT * FROM t"), "1|main|0|0") << namesake_first;
    EXPECT_EQ(query_text(*main_db, "PRAGMA integrity_check"), "ok") << namesake_first;
  }
}

// PRAGMA <db>.integrity_check checks that database's trees and indexes: other.db's index t_b is made to
// name u_b's tree, which holds (two, 2), (three, 3), (four, 4): t's row 1 (one) has no entry there, and
// three entries stand for t's two rows, and t_b's own tree (page 3) is left to nothing. Main and the
// temporary database, each with a table t and an index of their own, are sound, and a check of one never
// reads another's.
TEST(AttachedNamesake, IntegrityCheckReadsTheDatabaseItNames) {
  testing::TempDir dir;
  {
    auto other = open_file(dir.file("other.db"));
    const char* made[] = {"CREATE TABLE t(a INTEGER PRIMARY KEY, b)", "CREATE INDEX t_b ON t(b)",
                          "CREATE TABLE u(a INTEGER PRIMARY KEY, b)", "CREATE INDEX u_b ON u(b)",
                          "INSERT INTO t VALUES (1, 'one'), (2, 'two')",
                          "INSERT INTO u VALUES (2, 'two'), (3, 'three'), (4, 'four')"};
    for (const char* sql : made) ASSERT_EQ(query_text(*other, sql), "") << sql;
  }
  testing::swap_in_root_page(dir.file("other.db"), "t_b", "u_b");
  auto c = open_file(dir.file("main.db"));
  const std::string made[] = {"CREATE TABLE t(a INTEGER PRIMARY KEY, b)",
                              "CREATE INDEX t_b ON t(b)",
                              "INSERT INTO t VALUES (1, 'main')",
                              "CREATE TEMP TABLE t(b)",
                              "CREATE INDEX temp.tt ON t(b)",
                              "INSERT INTO temp.t VALUES ('temp')",
                              "ATTACH '" + dir.file("other.db") + "' AS other"};
  for (const std::string& sql : made) ASSERT_EQ(query_text(*c, sql), "") << sql;
  const std::string broken = "Page 3 is never used\nrow 1 missing from index t_b\nwrong # of entries in index t_b";
  const struct {
    const char* sql;
    std::string rows;
  } checks[] = {
      {"PRAGMA other.integrity_check", broken},
      {"SELECT * FROM pragma_integrity_check('other')", broken},
      {"SELECT * FROM other.pragma_integrity_check()", broken},
      {"PRAGMA integrity_check", "ok"},
      {"PRAGMA main.integrity_check", "ok"},
      {"PRAGMA temp.integrity_check", "ok"},
  };
  for (const auto& check : checks) EXPECT_EQ(query_text(*c, check.sql), check.rows) << check.sql;
}

}  // namespace
}  // namespace quorl
