// An open of a file that fails leaves the directory as it found it: no log index, no log, no file of its
// own making beside the file (a full file system, where the open of a new database fails too, is in
// full_disk_test.cpp; a hard link refused in processes_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::names_in;
using testing::query_text;

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A database header of page size `page_size` (the field's two bytes as stored) and nothing after it.
std::string header_only(unsigned char hi, unsigned char lo) {
  std::string header(100, '\0');
  header.replace(0, 16, std::string("SQLite format 3\0", 16));
  header[16] = static_cast<char>(hi);
  header[17] = static_cast<char>(lo);
  header[18] = header[19] = 1;
  header[21] = 64, header[22] = 32, header[23] = 32;
  return header;
}

struct FailedOpenCase {
  const char* name;
  std::string database;  // the file's bytes
  std::string log;       // the bytes of a log beside it; none when empty
  const char* error;     // how the error's text begins
};

TEST(FailedOpen, LeavesNoFileBehind) {
  const FailedOpenCase cases[] = {
      {"text", std::string(40, 'x') + " not a database " + std::string(100, 'y'), "", "File is not a database"},
      {"shorter than a header", "SQLite format", "", "Corrupt database: database header is shorter than 100 bytes"},
      {"bad page size", header_only(0x01, 0x00), "", "Corrupt database: invalid page size 256"},
      {"page 1 holds no b-tree page", header_only(0x10, 0x00), "", "Corrupt database: "},
  };
  for (const FailedOpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::string path = dir.file("x.db");
    if (c.database.empty()) {
      auto made = testing::connect(Database::open_file(std::make_shared<core::FileIo>(), path));
      ASSERT_EQ(query_text(*made, "CREATE TABLE t(x)"), "");
      ASSERT_EQ(query_text(*made, "PRAGMA wal_checkpoint").substr(0, 2), "0|");
    } else {
      write_file(path, c.database);
    }
    if (!c.log.empty()) write_file(path + "-wal", c.log);
    const std::vector<std::string> before = names_in(dir.path);
    auto opened = Database::open_file(std::make_shared<core::FileIo>(), path);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().to_string().rfind(c.error, 0), 0u) << opened.error().to_string();
    EXPECT_EQ(names_in(dir.path), before);
  }
}

TEST(FailedOpen, AnOpenThatCannotMakeTheFileMakesNothing) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.path / "folder.db");
  for (const std::string& path : {dir.file("folder.db"), dir.file("missing/x.db")}) {
    auto opened = Database::open_file(std::make_shared<core::FileIo>(), path);
    ASSERT_FALSE(opened.ok()) << path;
    EXPECT_EQ(opened.error().to_string().rfind("I/O error: open ", 0), 0u) << opened.error().to_string();
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"folder.db"}) << path;
  }
}

}  // namespace
}  // namespace quorl
