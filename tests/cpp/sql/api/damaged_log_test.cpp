// A database whose log has a damaged header: the log holds no valid frame, so the database opens at what
// its file holds, and the log starts again under a header of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::open_connection;
using testing::query_text;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(DamagedLog, TheDatabaseOpensAtItsFileAndTheLogStartsAgain) {
  testing::TempDir dir;
  const std::string path = dir.file("d.db");
  {
    auto c = open_connection(path);
    ASSERT_EQ(query_text(*c, "CREATE TABLE t(x)"), "");
    ASSERT_EQ(query_text(*c, "INSERT INTO t VALUES (1), (2)"), "");
  }
  // The file with rows 1 and 2, and a log that adds row 3, as a process that ended left them.
  std::string file, log;
  {
    auto c = open_connection(path);
    ASSERT_EQ(query_text(*c, "INSERT INTO t VALUES (3)"), "");
    file = read_file(path);
    log = read_file(path + "-wal");
  }
  ASSERT_GT(log.size(), 512u);
  struct Case {
    const char* what;
    std::string log;
    const char* rows;
  };
  std::string flipped = log, short_log = log.substr(0, 20), zeroed = log;
  flipped[13] ^= 0x40;  // the checkpoint sequence number, which the header checksum covers
  std::fill(zeroed.begin(), zeroed.begin() + 32, '\0');
  const Case cases[] = {
      {"an intact log", log, "1,2,3"},
      {"a header whose checksum fails", flipped, "1,2"},
      {"a log shorter than a header", short_log, "1,2"},
      {"a zeroed header", zeroed, "1,2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(path, file);
    write_file(path + "-wal", c.log);
    std::string copy, copy_log;
    {
      auto db = Database::open_file(std::make_shared<core::FileIo>(), path);
      ASSERT_TRUE(db.ok()) << db.error().to_string();
      auto conn = testing::connect(db);
      EXPECT_EQ(query_text(*conn, "SELECT group_concat(x) FROM t"), c.rows);
      EXPECT_EQ(query_text(*conn, "PRAGMA integrity_check"), "ok");
      // The log written from here on is a valid one: the next open reads it.
      ASSERT_EQ(query_text(*conn, "INSERT INTO t VALUES (4)"), "");
      copy = read_file(path);
      copy_log = read_file(path + "-wal");
    }
    write_file(path, copy);
    write_file(path + "-wal", copy_log);
    auto again = open_connection(path);
    EXPECT_EQ(query_text(*again, "SELECT group_concat(x) FROM t"), std::string(c.rows) + ",4");
  }
}

}  // namespace
}  // namespace quorl
