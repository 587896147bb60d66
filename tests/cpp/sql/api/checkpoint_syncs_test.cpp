// What a checkpoint and a close sync: a checkpoint stamps the file as being copied (synced) before any page
// changes, syncs the pages, then stamps the file as holding the copy, synced where the copy reaches the
// log's last commit (the stamp a next log generation may begin on, once the log's frames are given up). A
// copy of part of the log (a snapshot holds the rest back) leaves that stamp to the next copy's first
// sync. A close syncs nothing of the log, whose every commit was synced as it was made.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "api_fixture.hpp"
#include "watched_io.hpp"

namespace quorl {
namespace {

using testing::query_text;

// Whether PRAGMA wal_checkpoint's row ("busy|log frames|frames copied") says that the whole log was copied.
bool copied_whole(const std::string& row) {
  const std::size_t first = row.find('|');
  const std::size_t second = row.find('|', first + 1);
  return first != std::string::npos && second != std::string::npos &&
         row.substr(first + 1, second - first - 1) == row.substr(second + 1);
}

TEST(CheckpointSyncs, ACheckpointSyncsWhatItsStampsNeedAndACloseNothingMore) {
  testing::TempDir dir;
  auto io = std::make_shared<testing::WatchedIo>();
  const std::string a = io->resolve_path(dir.file("a.db"));
  std::map<std::string, int> syncs;
  io->watch->sync = [&syncs](const std::string& path) -> EngineStatus {
    ++syncs[path];
    return meridra::common::Unit{};
  };
  auto c = testing::connect(Database::open_file(io, a));
  auto reader = testing::connect(Database::open_file(io, a));
  ASSERT_EQ(query_text(*c, "CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT)"), "");
  ASSERT_EQ(query_text(*c, "INSERT INTO t VALUES (1, 'one')"), "");
  // The reader's snapshot holds the commits after this one back from the file.
  ASSERT_EQ(query_text(*reader, "BEGIN DEFERRED"), "");
  ASSERT_EQ(query_text(*reader, "SELECT v FROM t"), "one");
  ASSERT_EQ(query_text(*c, "INSERT INTO t VALUES (2, 'two')"), "");
  ASSERT_EQ(query_text(*c, "INSERT INTO t VALUES (3, 'three')"), "");

  struct Step {
    const char* name;
    std::function<void()> act;
    int file_syncs;
    int log_syncs;
  };
  const Step steps[] = {
      {"a checkpoint of part of the log",
       [&] { EXPECT_FALSE(copied_whole(query_text(*c, "PRAGMA wal_checkpoint"))); },
       2, 0},
      {"a checkpoint of the rest of the log, to its last commit",
       [&] {
         ASSERT_EQ(query_text(*reader, "COMMIT"), "");
         EXPECT_TRUE(copied_whole(query_text(*c, "PRAGMA wal_checkpoint")));
       },
       3, 0},
      {"a commit", [&] { ASSERT_EQ(query_text(*c, "INSERT INTO t VALUES (4, 'four')"), ""); }, 0, 1},
      {"the reader's close", [&] { reader.reset(); }, 3, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    syncs.clear();
    step.act();
    EXPECT_EQ(syncs[a], step.file_syncs);
    EXPECT_EQ(syncs[a + "-wal"], step.log_syncs);
  }
  EXPECT_EQ(query_text(*c, "SELECT group_concat(v) FROM t"), "one,two,three,four");
}

}  // namespace
}  // namespace quorl
