#include "sql/core/api/database.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

// An image whose page 1 holds the header and an empty table leaf (when the image is long enough).
std::vector<std::uint8_t> image_with(std::size_t size, std::uint8_t ps_hi, std::uint8_t ps_lo) {
  std::vector<std::uint8_t> image(size, 0);
  const char magic[] = "SQLite format 3";
  std::copy(magic, magic + 16, image.begin());
  if (size > 17) {
    image[16] = ps_hi;
    image[17] = ps_lo;
  }
  if (size > 108) {
    image[18] = image[19] = 1;
    image[21] = 64, image[22] = 32, image[23] = 32;
    image[100] = 13;  // table leaf, no cells, content area at the page's end (0 stands for 65536)
    image[105] = ps_hi == 0 && ps_lo == 1 ? 0 : ps_hi;
  }
  return image;
}

TEST(DatabaseOpen, ImageChecks) {
  struct Case { std::size_t size; std::uint8_t hi, lo; const char* error; };
  const Case cases[] = {
      {99, 0x10, 0x00, "File is not a database"},
      {4096, 0x01, 0x00, "Corrupt database: invalid page size 256 in database header"},
      {4096, 0x03, 0x00, "Corrupt database: invalid page size 768 in database header"},
      {4096, 0x10, 0x00, nullptr},
      {512, 0x02, 0x00, nullptr},
      {65536, 0x00, 0x01, nullptr},
      // A header that passes but a page 1 that is no b-tree page: the schema cannot be read, so the open
      // fails instead of going on with an empty schema.
      {100, 0x10, 0x00, "Corrupt database: "},
  };
  for (const Case& c : cases) {
    auto db = Database::open_from_memory(image_with(c.size, c.hi, c.lo));
    if (c.error) {
      ASSERT_FALSE(db.ok()) << c.error;
      EXPECT_EQ(db.error().to_string().rfind(c.error, 0), 0u) << db.error().to_string();
    } else {
      ASSERT_TRUE(db.ok()) << db.error().to_string();
      EXPECT_EQ((*db)->page_size(), c.lo == 1 ? 65536u : (c.hi << 8u));
    }
  }
  auto wrong = image_with(4096, 0x10, 0x00);
  wrong[3] = 'x';
  EXPECT_EQ(Database::open_from_memory(wrong).error().kind(), EngineError::Kind::NotADB);
}

TEST(DatabaseOpen, MemoryPaths) {
  EXPECT_TRUE(is_memory_path(""));
  EXPECT_TRUE(is_memory_path(":memory:"));
  EXPECT_TRUE(is_memory_path(":MEMORY:"));
  EXPECT_FALSE(is_memory_path(":memory"));
  EXPECT_FALSE(is_memory_path("x:memory:"));
  auto db = Database::open_by_path(nullptr, ":Memory:");
  ASSERT_TRUE(db.ok());
  EXPECT_EQ((*db)->page_size(), 4096u);
  EXPECT_EQ((*db)->open_flags(), 1);
}

TEST(DatabaseOpen, FileIsInitialisedOnlyWhenEmpty) {
  const auto dir = std::filesystem::temp_directory_path() / ("quorl_open_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "new.db").string();
  auto io = std::make_shared<core::FileIo>();
  {
    auto db = Database::open_by_path(io, path);
    ASSERT_TRUE(db.ok()) << db.error().to_string();
  }
  EXPECT_EQ(std::filesystem::file_size(path), 4096u);
  std::ifstream in(path, std::ios::binary);
  std::vector<char> head(101);
  in.read(head.data(), 101);
  EXPECT_EQ(std::string(head.data(), 15), "SQLite format 3");
  EXPECT_EQ(static_cast<unsigned char>(head[16]), 0x10);  // page size 4096
  EXPECT_EQ(static_cast<unsigned char>(head[100]), 13);  // an empty table leaf after the header
  {
    auto again = Database::open_file(io, path);
    ASSERT_TRUE(again.ok());
  }
  EXPECT_EQ(std::filesystem::file_size(path), 4096u);

  const std::string text = (dir / "text.txt").string();
  std::ofstream(text) << std::string(200, 'x');
  EXPECT_EQ(Database::open_file(io, text).error().kind(), EngineError::Kind::NotADB);
  EXPECT_EQ(Database::open_file(io, (dir / "missing" / "x.db").string()).error().kind(), EngineError::Kind::IOError);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quorl
