// What the log's bound asks of a writer beside snapshots of other processes. A writer never waits for a
// snapshot while it holds the write lock until the log has reached the cap (10,000 frames), where it does;
// the log starts again at the first write that finds no snapshot open; and a snapshot that begins while a
// writer copies the log ahead of starting it again waits for the copy and reads the file alone, so that the
// restart goes through under it.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "sql/core/io/fault_point.hpp"

namespace quorl {
namespace {

using testing::exit_status;
using testing::failed;
using testing::open_connection;
using testing::Pipe;
using testing::query_text;
using testing::read_u32;
using testing::run_retrying;
using testing::spawn;

// The frames at which a commit waits for the snapshots that keep the log from starting again, as the
// README states; a row of this many bytes takes about 1030 frames of 4096-byte pages.
constexpr std::uint64_t kCap = 10000;
constexpr int kLongRow = 4'200'000;

std::uint64_t frames_in(const std::string& log) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(log, ec);
  return ec || size < 32 ? 0 : (size - 32) / (4096 + 24);
}

// The checkpoint sequence number of the log's header: it moves on each time the log starts again.
std::uint32_t generation_of(const std::string& log) { return read_u32(log, 12); }

TEST(LogBound, AWriterWaitsForASnapshotThatReadsTheLogOnlyOnceTheLogReachesTheCap) {
  testing::TempDir dir;
  const std::string path = dir.file("cap.db");
  const std::string log = path + "-wal";
  // This process keeps the file open, and its first commit in the log for the reader to read.
  auto keeper = open_connection(path);
  ASSERT_EQ(query_text(*keeper, "CREATE TABLE t(k INTEGER PRIMARY KEY, pad BLOB)"), "");
  ASSERT_EQ(query_text(*keeper, "INSERT INTO t VALUES (1, x'01')"), "");
  testing::ChildrenReaper reaper;
  Pipe begun, end;
  const pid_t reader = reaper.add(spawn([&] {
    auto c = open_connection(path);
    if (query_text(*c, "BEGIN DEFERRED") != "" || query_text(*c, "SELECT count(*) FROM t") != "1") return 2;
    begun.send();
    end.wait();
    if (const std::string n = query_text(*c, "SELECT count(*) FROM t"); n != "1") return failed(3, "then " + n);
    return query_text(*c, "COMMIT") == "" ? 0 : 4;
  }));
  begun.wait();
  // The writer ends where it would wait for the reader's snapshot; it reports the log's length after each
  // commit that did not wait.
  Pipe lengths;
  const pid_t writer = reaper.add(spawn([&] {
    auto c = open_connection(path);
    (void)query_text(*c, "PRAGMA synchronous = OFF");
    core::arm_fault_point("restart.waiting", core::FaultAction::Kill);
    for (int k = 2; k < 16; ++k) {
      if (!run_retrying(*c, "INSERT INTO t VALUES (" + std::to_string(k) + ", randomblob(" +
                                std::to_string(kLongRow) + "))")) {
        return 2;
      }
      lengths.send_number(static_cast<std::int64_t>(frames_in(log)));
    }
    return 0;
  }));
  ASSERT_EQ(exit_status(writer), 128 + SIGKILL) << "the writer never waited for the snapshot";
  const std::vector<std::int64_t> reported = lengths.numbers();
  ASSERT_FALSE(reported.empty()) << "the writer waited at its first commit past 1000 frames";
  EXPECT_GT(static_cast<std::uint64_t>(reported.back()), kCap - 1100) << "it waited before the cap";
  for (std::int64_t n : reported) EXPECT_LT(static_cast<std::uint64_t>(n), kCap);
  // Once the snapshot ended, the next write finds none open and starts the log again: its frames follow a
  // new header.
  end.send();
  EXPECT_EQ(exit_status(reader), 0);
  const std::uint32_t generation = generation_of(log);
  const std::uint64_t long_log = frames_in(log);
  ASSERT_EQ(query_text(*keeper, "INSERT INTO t VALUES (100, x'02')"), "");
  EXPECT_NE(generation_of(log), generation) << "the log did not start again at the first write without a snapshot";
  EXPECT_EQ(frames_in(log), long_log) << "the log file keeps its length";
  // Every acknowledged row, and the one whose commit the writer was killed after.
  EXPECT_EQ(query_text(*keeper, "SELECT count(*) FROM t"), std::to_string(reported.size() + 3));
  EXPECT_EQ(query_text(*keeper, "PRAGMA integrity_check"), "ok");
}

TEST(LogBound, ASnapshotBegunWhileAWriterCopiesTheLogToStartItAgainReadsTheFileAlone) {
  testing::TempDir dir;
  const std::string path = dir.file("copying.db");
  const std::string log = path + "-wal";
  auto keeper = open_connection(path);
  ASSERT_EQ(query_text(*keeper, "CREATE TABLE t(k INTEGER PRIMARY KEY, pad BLOB)"), "");
  ASSERT_EQ(query_text(*keeper, "INSERT INTO t VALUES (1, x'01')"), "");
  const std::uint32_t generation = generation_of(log);
  testing::ChildrenReaper reaper;
  // The reader opens the file first: an open reads the log too.
  Pipe opened, go, read, end;
  const pid_t reader = reaper.add(spawn([&] {
    auto c = open_connection(path);
    opened.send_number(1);
    go.wait();
    if (query_text(*c, "BEGIN DEFERRED") != "") return 2;
    const std::string n = query_text(*c, "SELECT count(*) FROM t");
    read.send_number(1);
    if (n != "2") return failed(3, "the snapshot read " + n + " rows");
    end.wait();
    if (const std::string again = query_text(*c, "SELECT count(*) FROM t"); again != "2") {
      return failed(4, "then " + again);
    }
    return query_text(*c, "COMMIT") == "" ? 0 : 5;
  }));
  ASSERT_EQ(opened.wait_number(), 1);
  // A commit past 1000 frames with no snapshot open: its writer copies the log to start it again, and
  // stops at the copy's first page.
  const pid_t writer = reaper.add(spawn([&] {
    auto c = open_connection(path);
    (void)query_text(*c, "PRAGMA synchronous = OFF");
    core::arm_fault_point("checkpoint.copying", core::FaultAction::Stop);
    return run_retrying(*c, "INSERT INTO t VALUES (2, randomblob(" + std::to_string(kLongRow) + "))") ? 0 : 2;
  }));
  ASSERT_EQ(testing::stopped_or_ended(writer), testing::ChildState::Stopped);
  // The reader begins its snapshot (at its first statement) while the copy stands still.
  go.send();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::kill(writer, SIGCONT);
  EXPECT_EQ(exit_status(writer), 0);
  ASSERT_EQ(read.wait_number(), 1);
  // The reader's snapshot is still open: it reads the file alone, and the log started again under it.
  EXPECT_NE(generation_of(log), generation) << "the snapshot begun during the copy kept the log from starting again";
  end.send();
  EXPECT_EQ(exit_status(reader), 0);
  EXPECT_EQ(query_text(*keeper, "SELECT count(*) FROM t"), "2");
  EXPECT_EQ(query_text(*keeper, "PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace quorl
