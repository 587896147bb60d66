// A free list that names pages the file does not hold, changed byte by byte in a sound file as another
// program might leave it: PRAGMA integrity_check reports every such page, and a write that needs a page is
// refused as damage before it changes anything, so that the bad number never reaches the header (taken
// there, it would stop every later write that needs a page).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "api_fixture.hpp"
#include "format_checker.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::query_text;

TEST(DamagedFreeList, PagesTheFileDoesNotHoldAreReportedAndNeverGivenOut) {
  testing::TempDir dir;
  const std::string made = dir.file("made.db");
  {
    auto c = testing::connect(Database::open_file(std::make_shared<core::FileIo>(), made));
    // g's root page is left free: a free list of one trunk without leaves.
    const char* sql[] = {"CREATE TABLE t(a)", "INSERT INTO t VALUES ('kept')", "CREATE TABLE g(b)", "DROP TABLE g"};
    for (const char* s : sql) ASSERT_EQ(query_text(*c, s), "") << s;
  }
  const testing::FileCheck sound = testing::check_database_file(made);
  ASSERT_TRUE(sound.problems.empty()) << testing::problems_text(sound);
  ASSERT_EQ(sound.free_pages, 1u);
  const std::uint32_t pages = sound.page_count;
  const std::uint32_t trunk = testing::read_u32(made, 32);
  const std::size_t trunk_at = std::size_t{trunk - 1} * sound.page_size;
  const std::string size = " is not a page of the database (" + std::to_string(pages) + " pages)";
  const std::string t = std::to_string(trunk);
  const struct {
    const char* name;
    std::function<void(const std::string&)> damage;
    std::string found;    // by integrity_check
    std::string refused;  // a write that needs a page
  } cases[] = {
      {"the trunk's next pointer past the end",
       [&](const std::string& path) { testing::write_u32(path, trunk_at, pages + 12); },
       "Free-list trunk page " + std::to_string(pages + 12) + " named by trunk page " + t + size,
       "free-list trunk page " + std::to_string(pages + 12) + size},
      {"the header's first trunk past the end",
       [&](const std::string& path) { testing::write_u32(path, 32, pages + 3); },
       "Free-list trunk page " + std::to_string(pages + 3) + " named by the header" + size +
           "\nFree-list page count in the header is 1 but the free list holds 0 pages\nPage " + t + " is never used",
       "free-list trunk page " + std::to_string(pages + 3) + size},
      {"a leaf past the end",
       [&](const std::string& path) {
         testing::write_u32(path, trunk_at + 4, 1);
         testing::write_u32(path, trunk_at + 8, pages + 5);
         testing::write_u32(path, 36, 2);
       },
       "Free-list leaf page " + std::to_string(pages + 5) + " of trunk page " + t + size,
       "free-list leaf page " + std::to_string(pages + 5) + size},
      {"a leaf of page 0",
       [&](const std::string& path) {
         testing::write_u32(path, trunk_at + 4, 1);
         testing::write_u32(path, trunk_at + 8, 0);
         testing::write_u32(path, 36, 2);
       },
       "Free-list leaf page 0 of trunk page " + t + size, "free-list leaf page 0" + size},
  };
  for (const auto& k : cases) {
    const std::string path = dir.file(std::string(k.name) + ".db");
    std::filesystem::copy_file(made, path);
    k.damage(path);
    const std::uint32_t first_trunk = testing::read_u32(path, 32);
    const std::uint32_t free_pages = testing::read_u32(path, 36);
    {
      auto c = testing::connect(Database::open_file(std::make_shared<core::FileIo>(), path));
      EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), k.found) << k.name;
      // A new table needs a root page, which the free list would give: refused, alone and inside a
      // transaction alike, and nothing changes.
      EXPECT_EQ(query_text(*c, "CREATE TABLE h(c)"), "error: Corrupt database: " + k.refused) << k.name;
      ASSERT_EQ(query_text(*c, "BEGIN"), "") << k.name;
      EXPECT_EQ(query_text(*c, "INSERT INTO t VALUES ('in the transaction')"), "") << k.name;
      EXPECT_EQ(query_text(*c, "CREATE TABLE h(c)"), "error: Corrupt database: " + k.refused) << k.name;
      ASSERT_EQ(query_text(*c, "COMMIT"), "") << k.name;
      EXPECT_EQ(query_text(*c, "SELECT a FROM t ORDER BY rowid"), "kept\nin the transaction") << k.name;
      EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), k.found) << k.name;
    }
    EXPECT_EQ(testing::read_u32(path, 32), first_trunk) << k.name;
    EXPECT_EQ(testing::read_u32(path, 36), free_pages) << k.name;
  }
}

}  // namespace
}  // namespace quorl
