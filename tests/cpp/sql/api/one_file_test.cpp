// One database file reached twice in one process: attached under another name, opened twice, or opened
// by another path to the same file. Every reach shares one log and one set of locks, so writes under
// each name land in one log and the file opens intact afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::names_in;
using testing::query_text;

std::shared_ptr<Connection> open_connection(const std::string& path) {
  return testing::connect(Database::open_file(std::make_shared<core::FileIo>(), path));
}

// Opens the file anew (nothing of it open in the process any more) and checks it.
void expect_intact(const std::string& path, const std::string& rows_query, const std::string& rows) {
  auto c = open_connection(path);
  EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(query_text(*c, rows_query), rows);
}

TEST(OneFile, AttachedUnderAnotherNameWritesIntoTheSameLog) {
  testing::TempDir dir;
  const std::string path = dir.file("at.db");
  {
    auto c = open_connection(path);
    ASSERT_EQ(query_text(*c, "CREATE TABLE t(k INTEGER PRIMARY KEY, who TEXT, pad BLOB)"), "");
    ASSERT_EQ(query_text(*c, "ATTACH '" + path + "' AS aux"), "");
    for (int i = 0; i < 40; ++i) {
      // Enough rows to split pages and grow the file under both names.
      ASSERT_EQ(query_text(*c, "INSERT INTO main.t(who, pad) VALUES ('main', randomblob(300))"), "") << i;
      ASSERT_EQ(query_text(*c, "INSERT INTO aux.t(who, pad) VALUES ('aux', randomblob(300))"), "") << i;
    }
    // Each name sees what the other committed.
    EXPECT_EQ(query_text(*c, "SELECT count(*) FROM aux.t WHERE who = 'main'"), "40");
    EXPECT_EQ(query_text(*c, "SELECT count(*) FROM main.t WHERE who = 'aux'"), "40");
    // A statement that reads one name and writes the other.
    ASSERT_EQ(query_text(*c, "INSERT INTO aux.t(who, pad) SELECT 'copy', pad FROM main.t WHERE k <= 5"), "");
    // One transaction under both names: one pager writes both, and a rollback takes back both.
    ASSERT_EQ(query_text(*c, "BEGIN"), "");
    ASSERT_EQ(query_text(*c, "INSERT INTO main.t(who) VALUES ('both')"), "");
    ASSERT_EQ(query_text(*c, "INSERT INTO aux.t(who) VALUES ('both')"), "");
    EXPECT_EQ(query_text(*c, "SELECT count(*) FROM main.t WHERE who = 'both'"), "2");
    ASSERT_EQ(query_text(*c, "COMMIT"), "");
    ASSERT_EQ(query_text(*c, "BEGIN"), "");
    ASSERT_EQ(query_text(*c, "DELETE FROM aux.t WHERE who = 'both'"), "");
    ASSERT_EQ(query_text(*c, "INSERT INTO main.t(who) VALUES ('gone')"), "");
    ASSERT_EQ(query_text(*c, "ROLLBACK"), "");
    // A table made under one name is seen under the other.
    ASSERT_EQ(query_text(*c, "CREATE TABLE aux.u(x)"), "");
    ASSERT_EQ(query_text(*c, "INSERT INTO main.u VALUES (1)"), "");
    EXPECT_EQ(query_text(*c, "SELECT count(*) FROM aux.u"), "1");
    ASSERT_EQ(query_text(*c, "DETACH aux"), "");
  }
  expect_intact(path, "SELECT who, count(*) FROM t GROUP BY who ORDER BY who",
                "aux|40\nboth|2\ncopy|5\nmain|40");
}

TEST(OneFile, OpenedTwiceAndByAnotherPathSharesOneLog) {
  testing::TempDir dir;
  const std::string path = dir.file("twice.db");
  std::filesystem::create_directory(dir.path / "sub");
  auto first = open_connection(path);
  ASSERT_EQ(query_text(*first, "CREATE TABLE t(k INTEGER PRIMARY KEY, v)"), "");
  // The same path written otherwise, and a second name of the file.
  auto second = open_connection((dir.path / "sub" / ".." / "twice.db").string());
  std::filesystem::create_hard_link(path, dir.path / "link.db");
  auto third = open_connection(dir.file("link.db"));
  EXPECT_EQ(first->database()->storage(), second->database()->storage());
  EXPECT_EQ(first->database()->storage(), third->database()->storage());
  third.reset();
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(query_text(*first, "INSERT INTO t(v) VALUES (randomblob(500))"), "") << i;
    ASSERT_EQ(query_text(*second, "INSERT INTO t(v) VALUES (randomblob(500))"), "") << i;
  }
  EXPECT_EQ(query_text(*first, "SELECT count(*) FROM t"), "60");
  // The first closes; the second goes on, checkpoints and writes on its own.
  first.reset();
  ASSERT_EQ(query_text(*second, "PRAGMA wal_checkpoint").substr(0, 2), "0|");
  ASSERT_EQ(query_text(*second, "INSERT INTO t(v) VALUES (1)"), "");
  second.reset();
  expect_intact(path, "SELECT count(*) FROM t", "61");
}

TEST(OneFile, ALinkNamesTheLogAfterTheFileItLeadsTo) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.path / "data");
  std::filesystem::create_directory_symlink("data", dir.path / "in");
  std::filesystem::create_symlink("in/real.db", dir.path / "link.db");  // relative, through a linked directory
  std::filesystem::create_symlink("in/made.db", dir.path / "new.db");   // leads to no file yet
  auto by_link = open_connection(dir.file("link.db"));
  ASSERT_EQ(query_text(*by_link, "CREATE TABLE t(k INTEGER PRIMARY KEY, v)"), "");
  ASSERT_EQ(query_text(*by_link, "INSERT INTO t(v) VALUES (1)"), "");
  auto created = open_connection(dir.file("new.db"));
  ASSERT_EQ(query_text(*created, "CREATE TABLE u(x)"), "");
  // Logs and indexes sit beside the files, under the files' names; the links have none.
  EXPECT_EQ(names_in(dir.path / "data"),
            (std::vector<std::string>{"made.db", "made.db-wal", "made.db-wal-index", "real.db", "real.db-wal",
                                      "real.db-wal-index"}));
  EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"data", "in", "link.db", "new.db"}));
  // The file's own name reaches the same storage.
  auto by_name = open_connection(dir.file("data/real.db"));
  EXPECT_EQ(by_link->database()->storage(), by_name->database()->storage());
  ASSERT_EQ(query_text(*by_name, "INSERT INTO t(v) VALUES (2)"), "");
  EXPECT_EQ(query_text(*by_link, "SELECT group_concat(v) FROM t"), "1,2");
}

}  // namespace
}  // namespace quorl
