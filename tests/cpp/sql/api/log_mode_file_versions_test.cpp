// The file format versions at bytes 18 and 19 of the header say which journal a reader must look at: 2
// and 2 for the write-ahead log, 1 and 1 for the rollback journal. This engine writes through the log
// only, so every database it has written says 2 and 2, also one that came in rollback-journal mode. And
// a change to such a database logs the pages it changes, however large the file is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "api_fixture.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::connect;
using testing::query_text;
using testing::TempDir;

// Bytes 18 and 19 of the closed file, as "w/r".
std::string versions_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char b[20] = {};
  in.read(b, 20);
  return std::to_string(static_cast<int>(b[18])) + "/" + std::to_string(static_cast<int>(b[19]));
}

void set_versions(const std::string& path, char version) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(18);
  const char b[2] = {version, version};
  f.write(b, 2);
}

// The frames of the log: its 32-byte header, then frames of a 24-byte header and one page each.
std::uintmax_t frames_in_log(const std::string& path, std::uintmax_t page_size) {
  const std::string log = path + "-wal";
  if (!std::filesystem::exists(log) || std::filesystem::file_size(log) < 32) return 0;
  return (std::filesystem::file_size(log) - 32) / (24 + page_size);
}

class LogModeFileVersions : public ::testing::Test {
 protected:
  std::shared_ptr<Connection> open() const {
    return connect(Database::open_file(std::make_shared<core::FileIo>(), path));
  }
  // Every page in the file, and no log left: the file as a program in rollback-journal mode leaves it.
  void checkpoint_and_close(std::shared_ptr<Connection>& c) {
    ASSERT_EQ(query_text(*c, "PRAGMA wal_checkpoint").rfind("error", 0), std::string::npos);
    c.reset();
    for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(path + suffix);
  }

  TempDir dir;
  std::string path = dir.file("v.db");
};

TEST_F(LogModeFileVersions, EveryWrittenFileSaysLogMode) {
  {
    auto c = open();
    ASSERT_EQ(query_text(*c, "CREATE TABLE t(a, b)"), "");
    ASSERT_EQ(query_text(*c, "INSERT INTO t VALUES (1, 'one'), (2, 'two')"), "");
    // A request for either journal is answered with the log, the only journal written.
    EXPECT_EQ(query_text(*c, "PRAGMA journal_mode = WAL"), "wal");
    EXPECT_EQ(query_text(*c, "PRAGMA journal_mode = DELETE"), "wal");
    EXPECT_EQ(query_text(*c, "PRAGMA journal_mode"), "wal");
    checkpoint_and_close(c);
  }
  EXPECT_EQ(versions_of(path), "2/2");

  // The same file as a program in rollback-journal mode wrote it: read as it is, not changed by reads
  // (nor by asking for the log), and in log mode from its first change on.
  set_versions(path, 1);
  {
    auto c = open();
    EXPECT_EQ(query_text(*c, "SELECT group_concat(b) FROM t"), "one,two");
    EXPECT_EQ(query_text(*c, "PRAGMA journal_mode = WAL"), "wal");
    checkpoint_and_close(c);
  }
  EXPECT_EQ(versions_of(path), "1/1");
  {
    auto c = open();
    ASSERT_EQ(query_text(*c, "UPDATE t SET b = 'uno' WHERE a = 1"), "");
    EXPECT_EQ(query_text(*c, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(query_text(*c, "SELECT group_concat(b) FROM t NOT INDEXED"), "uno,two");
    checkpoint_and_close(c);
  }
  EXPECT_EQ(versions_of(path), "2/2");
  auto c = open();
  EXPECT_EQ(query_text(*c, "SELECT group_concat(b) FROM t NOT INDEXED"), "uno,two");
}

// A database of about a thousand pages, written and left in rollback-journal mode: after the switch to
// the log, one small UPDATE logs the few pages it changes (the row's leaf, the pages above it, page 1
// for the header), not the file.
TEST_F(LogModeFileVersions, TheFirstChangeAfterTheSwitchLogsOnlyItsPages) {
  std::uintmax_t pages = 0;
  {
    auto c = open();
    for (const char* sql : {"CREATE TABLE d(x)",
                            "INSERT INTO d VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)",
                            "CREATE TABLE big(id INTEGER PRIMARY KEY, pad)",
                            "INSERT INTO big(pad) SELECT hex(zeroblob(500)) FROM d AS x, d AS y, d AS z",
                            "INSERT INTO big(pad) SELECT pad FROM big", "INSERT INTO big(pad) SELECT pad FROM big"}) {
      ASSERT_EQ(query_text(*c, sql), "") << sql;
    }
    pages = std::stoull(query_text(*c, "PRAGMA page_count"));
    checkpoint_and_close(c);
  }
  ASSERT_GE(pages, 900u);
  set_versions(path, 1);
  auto c = open();
  const std::uintmax_t page_size = std::stoull(query_text(*c, "PRAGMA page_size"));
  EXPECT_EQ(query_text(*c, "PRAGMA journal_mode = WAL"), "wal");
  EXPECT_EQ(frames_in_log(path, page_size), 0u);
  ASSERT_EQ(query_text(*c, "UPDATE big SET pad = 'short' WHERE id = 1800"), "");
  EXPECT_LE(frames_in_log(path, page_size), 5u) << "of " << pages << " pages";
  EXPECT_GE(frames_in_log(path, page_size), 1u);
  EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(query_text(*c, "SELECT count(*), sum(length(pad)) FROM big NOT INDEXED"),
            "4000|" + std::to_string(3999 * 1000 + 5));
}

}  // namespace
}  // namespace quorl
