// The fields of the database header that a file brings along: read when it is opened, and written back as
// they were by every later write unless a statement changes them. Files are changed byte by byte between
// opens, as another program would leave them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "format_checker.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::query_text;
using testing::read_u32;
using testing::write_u32;

EngineResult<std::shared_ptr<Database>> open_database(const std::string& path) {
  return Database::open_file(std::make_shared<core::FileIo>(), path);
}

void run(Connection& c, const std::string& sql) { ASSERT_EQ(query_text(c, sql), "") << sql; }

// Without syncs: the tests read the files after they are closed, and many commits stay quick.
std::shared_ptr<Connection> open_connection(const std::string& path) {
  auto c = testing::connect(open_database(path));
  run(*c, "PRAGMA synchronous = OFF");
  return c;
}

// A file with rows, a user version, an application id and a free list (a dropped table's pages).
void make_file(const std::string& path) {
  auto c = open_connection(path);
  run(*c, "CREATE TABLE t(k INTEGER PRIMARY KEY, v BLOB)");
  run(*c, "CREATE TABLE gone(v BLOB)");
  for (int i = 0; i < 30; ++i) {
    run(*c, "INSERT INTO t(v) VALUES (zeroblob(900))");
    run(*c, "INSERT INTO gone VALUES (zeroblob(900))");
  }
  run(*c, "DROP TABLE gone");
  run(*c, "PRAGMA user_version = 7");
  run(*c, "PRAGMA application_id = 305419896");
}

TEST(HeaderFields, AreReadAtOpenAndKeptByLaterWrites) {
  testing::TempDir dir;
  const std::string path = dir.file("h.db");
  make_file(path);
  const std::uint32_t free_before = read_u32(path, 36);
  ASSERT_GT(free_before, 0u);
  // Another program's choices: no suggested cache size (0), and the older schema format 1 beside them in
  // a second file.
  write_u32(path, 48, 0);
  const std::string old_format = dir.file("format1.db");
  make_file(old_format);
  write_u32(old_format, 44, 1);
  {
    auto c = open_connection(path);
    EXPECT_EQ(query_text(*c, "PRAGMA user_version"), "7");
    EXPECT_EQ(query_text(*c, "PRAGMA application_id"), "305419896");
    EXPECT_EQ(query_text(*c, "PRAGMA cache_size"), "-2000");  // no suggestion: the default
    EXPECT_EQ(query_text(*c, "SELECT count(*) FROM t"), "30");
    run(*c, "INSERT INTO t(v) VALUES (zeroblob(5000))");
    run(*c, "CREATE TABLE u(a)");
    run(*c, "DELETE FROM t WHERE k < 10");
  }
  const testing::FileCheck check = testing::check_database_file(path);
  EXPECT_TRUE(check.problems.empty()) << testing::problems_text(check);
  EXPECT_EQ(read_u32(path, 48), 0u);          // default cache size, as it was
  EXPECT_EQ(read_u32(path, 60), 7u);          // user version
  EXPECT_EQ(read_u32(path, 68), 305419896u);  // application id
  EXPECT_EQ(read_u32(path, 56), 1u);          // UTF-8
  EXPECT_EQ(read_u32(path, 44), 4u);          // schema format
  EXPECT_EQ(read_u32(path, 52), 0u);          // no auto-vacuum
  EXPECT_EQ(read_u32(path, 64), 0u);
  // The free list of the file is the one the writes went on from: its pages are all still there.
  EXPECT_GE(read_u32(path, 36), free_before);
  EXPECT_EQ(check.free_pages, read_u32(path, 36));

  // A format 1 file reads as it is; the first write raises it to 4, the format whose serial types (0 and 1
  // without a body) and DESC index order the engine's records and indexes use.
  {
    auto c = open_connection(old_format);
    EXPECT_EQ(query_text(*c, "SELECT count(*) FROM t"), "30");
  }
  EXPECT_EQ(read_u32(old_format, 44), 1u);
  {
    auto c = open_connection(old_format);
    run(*c, "INSERT INTO t(v) VALUES (1)");
  }
  EXPECT_EQ(read_u32(old_format, 44), 4u);
}

// Every write of the header makes its version-valid-for number (offset 92) the change counter (offset
// 24), so that readers trust its page count: in a new file, and in a file whose offset 92 another writer
// left stale, once the engine writes the file: a change of the header's fields, or a transaction whose
// commit page 1 carries with none of them changed. The change counter itself is the file's stamp, which
// each generation of the log changes with its first commit.
TEST(HeaderFields, TheVersionValidForNumberIsTheChangeCounter) {
  testing::TempDir dir;
  const std::string path = dir.file("v.db");
  make_file(path);
  EXPECT_EQ(read_u32(path, 92), read_u32(path, 24));
  const testing::FileCheck made = testing::check_database_file(path);
  EXPECT_TRUE(made.problems.empty()) << testing::problems_text(made);
  const std::vector<std::vector<const char*>> changes = {
      {"INSERT INTO t(v) VALUES (zeroblob(5000))"},
      {"PRAGMA user_version = 8"},
      {"CREATE TABLE w(a)"},
      {"BEGIN", "DELETE FROM t WHERE k < 5", "SAVEPOINT s", "RELEASE s", "COMMIT"},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.front());
    write_u32(path, 24, 41);
    write_u32(path, 92, 3047000);
    {
      auto c = open_connection(path);
      for (const char* sql : change) run(*c, sql);
    }
    // The session's log generation stamped page 1 anew (a log names the file state it began on).
    EXPECT_NE(read_u32(path, 24), 41u);
    EXPECT_EQ(read_u32(path, 92), read_u32(path, 24));
    const testing::FileCheck check = testing::check_database_file(path);
    EXPECT_TRUE(check.problems.empty()) << testing::problems_text(check);
    EXPECT_EQ(query_text(*open_connection(path), "PRAGMA integrity_check"), "ok");
  }
}

// What the engine cannot keep it refuses to open, main or attached: a UTF-16 database (its text would be
// read and written as UTF-8) and a schema format beyond 4.
TEST(HeaderFields, UnsupportedEncodingsAndFormatsAreRefusedAtOpen) {
  struct Case {
    std::size_t offset;
    std::uint32_t value;
    const char* error;
  };
  const Case cases[] = {
      {56, 2, "Invalid argument supplied: unsupported text encoding UTF-16le: only UTF-8 databases are read and "
              "written"},
      {56, 3, "Invalid argument supplied: unsupported text encoding UTF-16be: only UTF-8 databases are read and "
              "written"},
      {44, 5, "Invalid argument supplied: unsupported file format: schema format 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    testing::TempDir dir;
    const std::string path = dir.file("x.db");
    make_file(path);
    write_u32(path, c.offset, c.value);
    auto opened = open_database(path);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().to_string(), c.error);
    auto main = open_connection(dir.file("main.db"));
    EXPECT_EQ(query_text(*main, "ATTACH '" + path + "' AS aux"), std::string("error: ") + c.error);
  }
}

}  // namespace
}  // namespace quorl
