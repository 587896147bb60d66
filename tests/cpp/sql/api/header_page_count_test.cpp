// The page count in the database header (offset 28), changed byte by byte in a closed file. Where the
// writer that last changed the file kept it current (the version-valid-for number at 92 equals the change
// counter at 24), a count larger than the file cannot be told from a file that lost pages: the open is
// refused as damage, and changes nothing. Where it was not kept current, the file's own size rules, so the
// same count is no damage at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "api_fixture.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::query_text;

TEST(HeaderPageCount, ACountLargerThanTheFileIsDamageOnlyWhereTheHeaderVouchesForIt) {
  testing::TempDir dir;
  const std::string made = dir.file("made.db");
  std::uintmax_t page_size = 0;
  {
    auto c = testing::connect(Database::open_file(std::make_shared<core::FileIo>(), made));
    ASSERT_EQ(query_text(*c, "CREATE TABLE t(a)"), "");
    ASSERT_EQ(query_text(*c, "INSERT INTO t VALUES ('kept')"), "");
    page_size = std::stoull(query_text(*c, "PRAGMA page_size"));
  }
  const std::uintmax_t made_size = std::filesystem::file_size(made);
  const std::uint32_t pages = testing::read_u32(made, 28);
  ASSERT_EQ(made_size, pages * page_size);
  const std::uint32_t counter = testing::read_u32(made, 24);
  ASSERT_EQ(testing::read_u32(made, 92), counter);
  const struct {
    const char* name;
    std::uint32_t count;
    bool vouched;  // the version-valid-for number left equal to the change counter
  } cases[] = {
      {"a million pages", 1u << 20, true},
      {"four billion pages", 4'000'000'000u, true},
      {"one page more", pages + 1, true},
      {"a million pages the header does not vouch for", 1u << 20, false},
  };
  for (const auto& k : cases) {
    const std::string path = dir.file(std::string(k.name) + ".db");
    std::filesystem::copy_file(made, path);
    testing::write_u32(path, 28, k.count);
    if (!k.vouched) testing::write_u32(path, 92, counter - 1);
    auto opened = Database::open_file(std::make_shared<core::FileIo>(), path);
    if (k.vouched) {
      ASSERT_FALSE(opened.ok()) << k.name;
      EXPECT_EQ(opened.error().to_string(), "Corrupt database: the database header counts " +
                                                std::to_string(k.count) + " pages but the file holds " +
                                                std::to_string(pages))
          << k.name;
      // Nothing was made or changed: no log or index beside the file, the file as it was.
      EXPECT_FALSE(std::filesystem::exists(path + "-wal")) << k.name;
      EXPECT_FALSE(std::filesystem::exists(path + "-wal-index")) << k.name;
      EXPECT_EQ(std::filesystem::file_size(path), made_size) << k.name;
      EXPECT_EQ(testing::read_u32(path, 28), k.count) << k.name;
      continue;
    }
    auto c = testing::connect(std::move(opened));
    EXPECT_EQ(query_text(*c, "PRAGMA page_count"), std::to_string(pages)) << k.name;
    EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok") << k.name;
    EXPECT_EQ(query_text(*c, "INSERT INTO t VALUES (zeroblob(10000))"), "") << k.name;
    EXPECT_EQ(query_text(*c, "SELECT count(*) FROM t"), "2") << k.name;
    EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok") << k.name;
    c.reset();
    // The file grew by the pages of the row, from its own end.
    EXPECT_LT(std::filesystem::file_size(path), made_size + 8 * page_size) << k.name;
  }
}

}  // namespace
}  // namespace quorl
