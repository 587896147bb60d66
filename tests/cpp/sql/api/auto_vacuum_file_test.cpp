// Auto-vacuum files (FULL and INCREMENTAL) written across opens: the mode comes from the header of the
// file that is opened, main or attached, and every later write keeps the pointer map and the roots at the
// front of the file. Each file is then read byte by byte by the test's own reader of the file format
// (format_checker.hpp), and by the engine's integrity check.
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

void run(Connection& c, const std::string& sql) { ASSERT_EQ(query_text(c, sql), "") << sql; }

// Without syncs: the tests read the files after they are closed, and many commits stay quick.
std::shared_ptr<Connection> open_connection(const std::string& path) {
  auto c = testing::connect(Database::open_file(std::make_shared<core::FileIo>(), path));
  run(*c, "PRAGMA synchronous = OFF");
  return c;
}

// A closed file as the format reads it: no problem, and the mode's header fields.
void expect_sound(const std::string& path, bool incremental, const std::string& when) {
  const testing::FileCheck check = testing::check_database_file(path);
  EXPECT_TRUE(check.problems.empty()) << when << ":\n" << testing::problems_text(check);
  EXPECT_NE(check.largest_root_field, 0u) << when;
  EXPECT_EQ(check.incremental_field, incremental ? 1u : 0u) << when;
}

// The lengths the rows of t keep after the writes below, worked out here.
std::int64_t expected_length_sum() {
  std::int64_t sum = 0;
  for (int k = 1; k <= 320; ++k) {
    if (k % 3 == 0) continue;
    std::int64_t length = k <= 300 ? 100 + (k * 7) % 300 : 10000 + k;
    if (k % 7 == 1) length = 5000;
    sum += length;
  }
  return sum;
}

// Writes of every kind that move pages about, in database `db` ("main" or an attachment): rows that split
// pages, values that overflow in a table and in an index, deletes that free pages and overflow chains,
// updates that grow values onto overflow pages, tables and indexes made after others (whose roots take
// the place of pages in use) and dropped before others (whose roots move into the freed places).
void write_everything(Connection& c, const std::string& db) {
  const std::string t = db + ".t";
  for (int k = 1; k <= 300; ++k) {
    run(c, "INSERT INTO " + t + "(k, v) VALUES (" + std::to_string(k) + ", zeroblob(100 + " + std::to_string(k) +
               " * 7 % 300))");
  }
  for (int k = 301; k <= 320; ++k) {
    const std::string key = std::to_string(k);
    run(c, "INSERT INTO " + t + "(k, v) VALUES (" + key + ", zeroblob(10000 + " + key + "))");
  }
  run(c, "CREATE TABLE " + db + ".s(a TEXT, b INTEGER)");
  run(c, "CREATE INDEX " + db + ".sa ON s(a)");
  // Keys of some 1400 bytes: the index's cells overflow, on its leaves and its interior pages.
  for (int k = 0; k < 150; ++k) {
    run(c, "INSERT INTO " + db + ".s VALUES ('" + std::to_string(k) + "' || hex(zeroblob(700)), " + std::to_string(k) +
               ")");
  }
  run(c, "CREATE TABLE " + db + ".x(y)");
  run(c, "INSERT INTO " + db + ".x SELECT k FROM " + t);
  run(c, "CREATE TABLE " + db + ".g(a)");
  run(c, "INSERT INTO " + db + ".g SELECT zeroblob(3000) FROM " + t + " WHERE k < 40");
  run(c, "CREATE INDEX " + db + ".ga ON g(a)");
  run(c, "DELETE FROM " + t + " WHERE k % 3 = 0");
  run(c, "UPDATE " + t + " SET v = zeroblob(5000) WHERE k % 7 = 1");
  run(c, "CREATE INDEX " + db + ".tv ON t(v)");
  run(c, "DROP TABLE " + db + ".g");
  run(c, "CREATE TABLE " + db + ".z(q)");
  run(c, "INSERT INTO " + db + ".z SELECT k FROM " + t + " WHERE k > 200");
  run(c, "DROP INDEX " + db + ".tv");
  run(c, "DELETE FROM " + db + ".x WHERE y % 2 = 0");
}

void expect_rows(Connection& c, const std::string& db) {
  EXPECT_EQ(query_text(c, "SELECT count(*), sum(length(v)) FROM " + db + ".t"),
            "214|" + std::to_string(expected_length_sum()));
  EXPECT_EQ(query_text(c, "SELECT count(*) FROM " + db + ".x"), "160");
  EXPECT_EQ(query_text(c, "SELECT count(*) FROM " + db + ".z"), "80");
  EXPECT_EQ(query_text(c, "SELECT count(*), min(b), max(b) FROM " + db + ".s INDEXED BY sa WHERE a > '3'"),
            "77|3|99");  // keys starting '3' to '9': 3 to 9 and 30 to 99
  EXPECT_EQ(query_text(c, "SELECT group_concat(name, ' ') FROM (SELECT name FROM " + db +
                             ".sqlite_schema ORDER BY rootpage)"),
            db == "main" ? "t s sa x z" : "t w s sa x z");
}

struct Mode {
  const char* name;
  const char* number;
  bool incremental;
};
const Mode kModes[] = {{"FULL", "1", false}, {"INCREMENTAL", "2", true}};

// A file in that mode holding one empty table, closed.
void make_file(const std::string& path, const Mode& mode) {
  auto c = open_connection(path);
  run(*c, std::string("PRAGMA auto_vacuum = ") + mode.name);
  run(*c, "CREATE TABLE t(k INTEGER PRIMARY KEY, v BLOB)");
}

TEST(AutoVacuumFile, TheModeOfAReopenedFileKeepsThePointerMapThroughEveryWrite) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    testing::TempDir dir;
    const std::string path = dir.file("av.db");
    make_file(path, mode);
    expect_sound(path, mode.incremental, "made");
    {
      auto c = open_connection(path);
      EXPECT_EQ(query_text(*c, "PRAGMA auto_vacuum"), mode.number);
      write_everything(*c, "main");
      EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
      expect_rows(*c, "main");
    }
    expect_sound(path, mode.incremental, "written after a reopen");
    auto c = open_connection(path);
    EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
    expect_rows(*c, "main");
  }
}

TEST(AutoVacuumFile, AnAttachedFileKeepsItsOwnMode) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    testing::TempDir dir;
    const std::string path = dir.file("av.db");
    make_file(path, mode);
    {
      auto c = open_connection(dir.file("plain.db"));
      run(*c, "CREATE TABLE p(a)");
      run(*c, "ATTACH '" + path + "' AS aux");
      // In two transactions (the attachment syncs each commit).
      run(*c, "BEGIN");
      run(*c, "CREATE TABLE aux.w(a)");
      run(*c, "COMMIT");
      run(*c, "BEGIN");
      write_everything(*c, "aux");
      run(*c, "COMMIT");
      EXPECT_EQ(query_text(*c, "PRAGMA aux.integrity_check"), "ok");
      expect_rows(*c, "aux");
      EXPECT_EQ(query_text(*c, "PRAGMA auto_vacuum"), "0");  // main's own
    }
    expect_sound(path, mode.incremental, "written as an attachment");
    const testing::FileCheck plain = testing::check_database_file(dir.file("plain.db"));
    EXPECT_TRUE(plain.problems.empty()) << testing::problems_text(plain);
    EXPECT_EQ(plain.map_pages, 0u);
  }
}

// The engine's integrity check reads the map too: an entry changed behind its back is reported with the
// role and parent the page really has.
TEST(AutoVacuumFile, TheIntegrityCheckReportsAWrongMapEntry) {
  testing::TempDir dir;
  const std::string path = dir.file("av.db");
  {
    auto c = open_connection(path);
    run(*c, "PRAGMA auto_vacuum = FULL");
    run(*c, "CREATE TABLE t(k INTEGER PRIMARY KEY, v BLOB)");
    run(*c, "INSERT INTO t VALUES (1, zeroblob(6000))");
  }
  // Page 2 maps the pages from 3; the table's root is page 3 and its row's value overflows onto page 4,
  // whose entry is (3, 3): the first page of a chain, held by page 3. It becomes (5, 3).
  const testing::FileCheck before = testing::check_database_file(path);
  ASSERT_TRUE(before.problems.empty()) << testing::problems_text(before);
  ASSERT_EQ(before.roots.at("t"), 3u);
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4096 + 5);
    f.put(5);
  }
  auto c = open_connection(path);
  EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "Bad pointer-map entry of page 4: expected=(3,3) got=(5,3)");
}

}  // namespace
}  // namespace quorl
