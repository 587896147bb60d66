// PRAGMA integrity_check finds indexes that do not match their tables, in a file whose schema rows another
// writer changed (statements may not: the schema table is written by DDL alone), and pages whose use the
// file does not account for, in a file without auto-vacuum another writer left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "api_fixture.hpp"
#include "format_checker.hpp"
#include "schema_row_edit.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::query_text;

// Index t_b is made to name u_b's tree, which holds (two, 2), (three, 3), (four, 4): t's row 1 (one) has no
// entry there, and three entries stand for t's two rows. Index v_b names w_b's tree, which holds v's one
// row and another: no row is missing, the count is wrong. u and w themselves agree with that tree. The
// trees t_b and v_b had (pages 3 and 7) are left to nothing. A temporary table of the same name does not
// hide main's t from the check.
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
      "Page 3 is never used\nPage 7 is never used\n"
      "row 1 missing from index t_b\nwrong # of entries in index t_b\nwrong # of entries in index v_b";
  EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), found);
  ASSERT_EQ(query_text(*c, "CREATE TEMP TABLE t(x)"), "");
  EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), found);
}

// Indexes that disagree with their tables, in a WITHOUT ROWID table w (a file made elsewhere brings such
// indexes; this engine makes none), whose entries hold x and then the key a, and in a rowid table r. Each
// is the index of another table whose INTEGER PRIMARY KEY holds the same keys (the entries are the same
// (x, a)), moved onto w or r in its schema row. w and r hold the keys 1-6; the indexes ending in _x come
// from tables that hold 1-5 and 7 (row 6 has no entry, and the entry of 7, which holds row 6's x, leads to
// no row), those ending in _y from tables that hold 1-6 and 8 (every row has its entry, and one is left
// over). A search through an entry that leads to no row fails as damage, where it answered a row of NULLs.
TEST(IntegrityCheckDamage, IndexesWithEntriesOfRowsTheTableLacks) {
  testing::TempDir dir;
  const std::string path = dir.file("damaged.db");
  const std::string rows = "(1, 'b', 'one'), (2, 'c', 'two'), (3, 'd', 'three'), (4, 'e', 'four'), (5, 'f', 'five')";
  {
    auto c = testing::connect(Database::open_file(std::make_shared<core::FileIo>(), path));
    for (const std::string table : {"w", "r"}) {
      const std::string made[] = {
          "CREATE TABLE " + table + "(a INTEGER PRIMARY KEY, x TEXT, y)" + (table == "w" ? " WITHOUT ROWID" : ""),
          "CREATE TABLE " + table + "v(a INTEGER PRIMARY KEY, x TEXT, y)",
          "CREATE INDEX " + table + "v_x ON " + table + "v(x)",
          "CREATE TABLE " + table + "u(a INTEGER PRIMARY KEY, x TEXT, y)",
          "CREATE INDEX " + table + "u_x ON " + table + "u(x)",
          "INSERT INTO " + table + " VALUES " + rows + ", (6, 'g', 'six')",
          "INSERT INTO " + table + "v VALUES " + rows + ", (7, 'g', 'seven')",
          "INSERT INTO " + table + "u VALUES " + rows + ", (6, 'g', 'six'), (8, 'i', 'eight')"};
      for (const std::string& sql : made) ASSERT_EQ(query_text(*c, sql), "") << sql;
    }
    ASSERT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
  }
  testing::edit_schema_rows(path, [](std::vector<core::Value>& row) {
    for (const std::string table : {"w", "r"}) {
      for (const auto& [from, to] : {std::pair<std::string, std::string>{table + "v_x", table + "_x"},
                                     {table + "u_x", table + "_y"}}) {
        if (!row[1].is_text() || row[1].text_bytes() != from) continue;
        row[1] = core::Value::text(to);
        row[2] = core::Value::text(table);
        row[4] = core::Value::text("CREATE INDEX " + to + " ON " + table + "(x)");
      }
    }
  });
  auto c = testing::connect(Database::open_file(std::make_shared<core::FileIo>(), path));
  EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"),
            "row 6 missing from index w_x\nwrong # of entries in index w_y\n"
            "row 6 missing from index r_x\nwrong # of entries in index r_y");
  for (const auto& [table, row] : {std::pair<std::string, std::string>{"w", "key"}, {"r", "rowid"}}) {
    const std::string from = " FROM " + table + " INDEXED BY " + table;
    // Through an entry whose row is there a search finds the row; through one whose row is not it fails.
    EXPECT_EQ(query_text(*c, "SELECT a, y" + from + "_x WHERE x = 'c'"), "2|two");
    EXPECT_EQ(query_text(*c, "SELECT a, y" + from + "_x WHERE x = 'g'"),
              "error: Corrupt database: an entry of index " + table + "_x leads to no row of " + table + " (" + row +
                  " 7)");
    EXPECT_EQ(query_text(*c, "SELECT a, y" + from + "_y WHERE x > 'f'"),
              "error: Corrupt database: an entry of index " + table + "_y leads to no row of " + table + " (" + row +
                  " 8)");
    EXPECT_EQ(query_text(*c, "SELECT a, y FROM " + table + " NOT INDEXED WHERE x > 'f'"), "6|six");
  }
}

// A file without auto-vacuum whose free list holds a dropped table's pages, changed byte by byte: a page
// appended that nothing uses (the header's page count raised with it), a free-list page count in the
// header that differs from the list, and a free-list leaf the list no longer names (the page is then used
// by nothing). The page numbers come from an independent reader of the file.
TEST(IntegrityCheckDamage, PagesNothingUsesAndAWrongFreeListCount) {
  testing::TempDir dir;
  const std::string made = dir.file("made.db");
  {
    auto c = testing::connect(Database::open_file(std::make_shared<core::FileIo>(), made));
    const char* sql[] = {"CREATE TABLE t(a)", "INSERT INTO t VALUES (zeroblob(3000))", "CREATE TABLE g(b)",
                         "INSERT INTO g VALUES (zeroblob(20000))", "DROP TABLE g"};
    for (const char* s : sql) ASSERT_EQ(query_text(*c, s), "") << s;
  }
  const testing::FileCheck sound = testing::check_database_file(made);
  ASSERT_TRUE(sound.problems.empty()) << testing::problems_text(sound);
  const std::uint32_t pages = sound.page_count;
  const std::uint32_t free_pages = sound.free_pages;
  ASSERT_GE(free_pages, 3u);
  const std::uint32_t trunk = testing::read_u32(made, 32);
  const std::size_t trunk_at = std::size_t{trunk - 1} * sound.page_size;
  const std::uint32_t leaves = testing::read_u32(made, trunk_at + 4);
  const std::uint32_t last_leaf = testing::read_u32(made, trunk_at + 8 + 4 * (leaves - 1));
  const struct {
    const char* name;
    std::function<void(const std::string&)> damage;
    std::string found;
  } cases[] = {
      {"a page appended",
       [&](const std::string& path) {
         std::ofstream(path, std::ios::binary | std::ios::app) << std::string(sound.page_size, '\0');
         testing::write_u32(path, 28, pages + 1);
       },
       "Page " + std::to_string(pages + 1) + " is never used"},
      {"the header's free-list count",
       [&](const std::string& path) { testing::write_u32(path, 36, free_pages + 2); },
       "Free-list page count in the header is " + std::to_string(free_pages + 2) + " but the free list holds " +
           std::to_string(free_pages) + " pages"},
      {"a leaf left out of the free list",
       [&](const std::string& path) {
         testing::write_u32(path, trunk_at + 4, leaves - 1);
         testing::write_u32(path, 36, free_pages - 1);
       },
       "Page " + std::to_string(last_leaf) + " is never used"},
  };
  for (const auto& k : cases) {
    const std::string path = dir.file(std::string(k.name) + ".db");
    std::filesystem::copy_file(made, path);
    k.damage(path);
    auto c = testing::connect(Database::open_file(std::make_shared<core::FileIo>(), path));
    EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), k.found) << k.name;
    // The rows are all there: the damage is in the pages' bookkeeping alone.
    EXPECT_EQ(query_text(*c, "SELECT length(a) FROM t"), "3000") << k.name;
  }
}

// Swaps the first two cell pointers of page `page` (a b-tree leaf of that file, not page 1): its first
// two entries then stand in the wrong order, every byte of them intact.
void swap_first_cells(const std::string& path, std::uint32_t page, std::uint32_t page_size) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  const std::streamoff at = static_cast<std::streamoff>(page - 1) * page_size;
  char header[12] = {};
  f.seekg(at);
  f.read(header, sizeof header);
  ASSERT_TRUE(header[0] == 0x0D || header[0] == 0x0A) << "page " << page << " is no leaf";
  ASSERT_GE((static_cast<unsigned char>(header[3]) << 8) | static_cast<unsigned char>(header[4]), 2);
  const char swapped[4] = {header[10], header[11], header[8], header[9]};
  f.seekp(at + 8);
  f.write(swapped, 4);
}

// PRAGMA integrity_check of a database attached under another name reads that database's file: also
// when the file is the main database too (the two share their schema's objects, which name main), and
// under a main database in memory. Each damage, done in the test to a copy of a sound file (a wrong
// free-list count in the header, two rows of a table leaf swapped, two entries of an index leaf
// swapped), is reported through the alias exactly as through main, by the statement and by the
// table-valued form; the sound file is "ok" every way.
TEST(IntegrityCheckDamage, AttachedNameReadsItsOwnFile) {
  testing::TempDir dir;
  const std::string made = dir.file("made.db");
  std::uint32_t table_root = 0, index_root = 0;
  {
    auto c = testing::connect(Database::open_file(std::make_shared<core::FileIo>(), made));
    const char* sql[] = {"CREATE TABLE t(a INTEGER PRIMARY KEY, b)", "CREATE INDEX t_b ON t(b)",
                         "INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three'), (4, 'four')",
                         "CREATE TABLE g(b)", "INSERT INTO g VALUES (zeroblob(20000))", "DROP TABLE g"};
    for (const char* s : sql) ASSERT_EQ(query_text(*c, s), "") << s;
    auto root_of = [&](const std::string& name) {
      return static_cast<std::uint32_t>(
          std::stoul(query_text(*c, "SELECT rootpage FROM sqlite_schema WHERE name = '" + name + "'")));
    };
    table_root = root_of("t");
    index_root = root_of("t_b");
  }
  const testing::FileCheck sound = testing::check_database_file(made);
  ASSERT_TRUE(sound.problems.empty()) << testing::problems_text(sound);
  ASSERT_GE(sound.free_pages, 3u);
  const struct {
    const char* name;
    std::function<void(const std::string&)> damage;
  } cases[] = {
      {"sound", [](const std::string&) {}},
      {"free-list count", [&](const std::string& path) { testing::write_u32(path, 36, sound.free_pages + 2); }},
      {"table rows out of order",
       [&](const std::string& path) { swap_first_cells(path, table_root, sound.page_size); }},
      {"index entries out of order",
       [&](const std::string& path) { swap_first_cells(path, index_root, sound.page_size); }},
  };
  for (const auto& k : cases) {
    const std::string path = dir.file(std::string(k.name) + ".db");
    std::filesystem::copy_file(made, path);
    k.damage(path);
    const std::string attach = "ATTACH '" + path + "' AS aux";
    auto c = testing::connect(Database::open_file(std::make_shared<core::FileIo>(), path));
    const std::string found = query_text(*c, "PRAGMA integrity_check");
    EXPECT_EQ(found == "ok", std::string(k.name) == "sound") << k.name << ": " << found;
    ASSERT_EQ(query_text(*c, attach), "") << k.name;
    EXPECT_EQ(query_text(*c, "PRAGMA aux.integrity_check"), found) << k.name;
    EXPECT_EQ(query_text(*c, "SELECT * FROM pragma_integrity_check('aux')"), found) << k.name;
    EXPECT_EQ(query_text(*c, "PRAGMA main.integrity_check"), found) << k.name;
    auto m = testing::memory_connection();
    ASSERT_EQ(query_text(*m, attach), "") << k.name;
    EXPECT_EQ(query_text(*m, "PRAGMA aux.integrity_check"), found) << k.name;
    EXPECT_EQ(query_text(*m, "SELECT * FROM pragma_integrity_check('aux')"), found) << k.name;
    EXPECT_EQ(query_text(*m, "PRAGMA integrity_check"), "ok") << k.name;
  }
}

}  // namespace
}  // namespace quorl
