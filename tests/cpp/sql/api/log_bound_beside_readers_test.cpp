// What the log's bound asks of a writer beside snapshots of other processes. A writer never waits for a
// snapshot while it holds the write lock until the log has reached the cap (10,000 frames of pages up to
// 4096 bytes, about 41 MB of frames at larger pages), where it does; while a snapshot reads the log it
// copies the log once per threshold's frames, not at each commit; the log starts again at the first write
// that finds no snapshot open; and a snapshot that begins while a writer copies the log ahead of starting
// it again waits for the copy and reads the file alone, so that the restart goes through under it.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "handmade_file.hpp"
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

// The log's bytes at which a commit waits for the snapshots that keep it from starting again, as the
// README states: 10,000 frames of 4096-byte pages, and as many bytes at larger pages.
constexpr std::uint64_t kCapBytes = 10000 * (4096 + 24);
// A row of this many bytes takes about 1030 frames of 4096-byte pages.
constexpr int kLongRow = 4'200'000;

std::uint64_t log_bytes(const std::string& log) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(log, ec);
  return ec || size < 32 ? 0 : size - 32;
}

// The checkpoint sequence number of the log's header: it moves on each time the log starts again.
std::uint32_t generation_of(const std::string& log) { return read_u32(log, 12); }

// A new file of pages of `page_size` bytes, with a table t(k, pad) and its first row committed in the log.
std::shared_ptr<Connection> keeper_of(const std::string& path, std::uint32_t page_size) {
  testing::handmade::write_file(path, testing::handmade::empty_database(page_size));
  auto keeper = open_connection(path);
  EXPECT_EQ(query_text(*keeper, "CREATE TABLE t(k INTEGER PRIMARY KEY, pad BLOB)"), "");
  EXPECT_EQ(query_text(*keeper, "INSERT INTO t VALUES (1, x'01')"), "");
  EXPECT_EQ(query_text(*keeper, "PRAGMA page_size"), std::to_string(page_size));
  return keeper;
}

// The cap is a number of bytes: at 64 KB pages the writer waits once the log holds about as many bytes as
// 10,000 frames of 4096-byte pages, not 10,000 frames (655 MB).
TEST(LogBound, AWriterWaitsForASnapshotThatReadsTheLogOnlyOnceTheLogReachesTheCap) {
  for (const std::uint32_t page_size : {4096u, 65536u}) {
    SCOPED_TRACE("page size " + std::to_string(page_size));
    testing::TempDir dir;
    const std::string path = dir.file("cap.db");
    const std::string log = path + "-wal";
    // This process keeps the file open, and its first commit in the log for the reader to read.
    auto keeper = keeper_of(path, page_size);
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
    // commit that did not wait. It writes no more than about 1.6 times the cap.
    Pipe lengths;
    const pid_t writer = reaper.add(spawn([&] {
      auto c = open_connection(path);
      (void)query_text(*c, "PRAGMA synchronous = OFF");
      core::arm_fault_point("restart.waiting", core::FaultAction::Kill);
      for (int k = 2; k < 18; ++k) {
        if (!run_retrying(*c, "INSERT INTO t VALUES (" + std::to_string(k) + ", randomblob(" +
                                  std::to_string(kLongRow) + "))")) {
          return 2;
        }
        lengths.send_number(static_cast<std::int64_t>(log_bytes(log)));
      }
      return 0;
    }));
    ASSERT_EQ(exit_status(writer), 128 + SIGKILL) << "the writer never waited for the snapshot";
    const std::vector<std::int64_t> reported = lengths.numbers();
    ASSERT_FALSE(reported.empty()) << "the writer waited at its first commit past the threshold";
    EXPECT_GT(static_cast<std::uint64_t>(reported.back()), kCapBytes - 2 * kLongRow) << "it waited before the cap";
    for (std::int64_t n : reported) EXPECT_LT(static_cast<std::uint64_t>(n), kCapBytes);
    // Once the snapshot ended, the next write finds none open and starts the log again: its frames follow a
    // new header.
    end.send();
    EXPECT_EQ(exit_status(reader), 0);
    const std::uint32_t generation = generation_of(log);
    const std::uint64_t long_log = log_bytes(log);
    ASSERT_EQ(query_text(*keeper, "INSERT INTO t VALUES (100, x'02')"), "");
    EXPECT_NE(generation_of(log), generation) << "the log did not start again at the first write without a snapshot";
    EXPECT_EQ(log_bytes(log), long_log) << "the log file keeps its length";
    // Every acknowledged row, and the one whose commit the writer was killed after.
    EXPECT_EQ(query_text(*keeper, "SELECT count(*) FROM t"), std::to_string(reported.size() + 3));
    EXPECT_EQ(query_text(*keeper, "PRAGMA integrity_check"), "ok");
  }
}

// Snapshots that read the log, each begun at the commit before the last (a reader of short transactions
// back to back), in another process or in this one: the writer's commits past the threshold copy the log
// (and sync the file) once per threshold's frames, not at each commit, since no restart could go through
// under them. Once none is open, the next commit copies the log and starts it again.
TEST(LogBound, AWriterBesideSnapshotsThatReadTheLogCopiesItOncePerThresholdNotAtEachCommit) {
  constexpr int kRow = 100'000;  // about 25 frames of 4096-byte pages
  constexpr int kCommits = 160;  // about 4 thresholds' frames
  for (const bool elsewhere : {true, false}) {
    SCOPED_TRACE(elsewhere ? "snapshots of another process" : "snapshots of this process");
    testing::TempDir dir;
    const std::string path = dir.file("copies.db");
    const std::string log = path + "-wal";
    auto writer = keeper_of(path, 4096);
    (void)query_text(*writer, "PRAGMA synchronous = OFF");
    // The reader ends the snapshot it holds and begins one at the last commit each time it is sent the
    // rows there are; 0 ends it. It answers with the rows its new snapshot reads.
    testing::ChildrenReaper reaper;
    Pipe next, seen;
    auto reader = [&path](const Pipe& orders, const Pipe& answers) {
      auto c = open_connection(path);
      bool open = false;
      for (std::int64_t rows = orders.wait_number(); rows > 0; rows = orders.wait_number()) {
        if (open && query_text(*c, "COMMIT") != "") return 2;
        open = query_text(*c, "BEGIN DEFERRED") == "";
        const std::string n = query_text(*c, "SELECT count(*) FROM t");
        if (n != std::to_string(rows)) return failed(4, "a snapshot read " + n);
        answers.send_number(rows);
      }
      return open && query_text(*c, "COMMIT") != "" ? 3 : 0;
    };
    pid_t child = -1;
    std::shared_ptr<Connection> here;
    std::int64_t open_rows = 0;
    auto snapshot_at = [&](std::int64_t rows) -> std::int64_t {
      if (elsewhere) {
        next.send_number(rows);
        return rows == 0 ? 0 : seen.wait_number();
      }
      if (open_rows > 0 && query_text(*here, "COMMIT") != "") return std::int64_t{-2};
      open_rows = 0;
      if (rows == 0) return std::int64_t{0};
      if (query_text(*here, "BEGIN DEFERRED") != "") return std::int64_t{-3};
      open_rows = rows;
      return query_text(*here, "SELECT count(*) FROM t") == std::to_string(rows) ? rows : std::int64_t{-1};
    };
    if (elsewhere) {
      child = reaper.add(spawn([&] { return reader(next, seen); }));
    } else {
      here = open_connection(path);
    }
    int copies = 0;
    std::uint64_t frames_past = 0;
    std::uint32_t stamp = read_u32(path, 24);
    std::uint32_t generation = 0;  // the log's after the first commit, which may start it again
    for (int k = 2; k <= kCommits; ++k) {
      ASSERT_EQ(snapshot_at(k - 1), k - 1) << "before commit " << k;
      const std::uint64_t before = log_bytes(log);
      ASSERT_EQ(query_text(*writer, "INSERT INTO t VALUES (" + std::to_string(k) + ", randomblob(" +
                                        std::to_string(kRow) + "))"),
                "");
      if (before >= 1000 * (4096 + 24)) frames_past += (log_bytes(log) - before) / (4096 + 24);
      if (const std::uint32_t now = read_u32(path, 24); now != stamp) {
        stamp = now;
        ++copies;
      }
      if (k == 2) generation = generation_of(log);
    }
    ASSERT_EQ(generation_of(log), generation) << "the log started again under a snapshot that reads it";
    ASSERT_GT(frames_past, 2500u);
    // A copy stamps the file once, or twice where it copies the whole log; one at each commit past the
    // threshold would be more than a hundred.
    EXPECT_LE(copies, 2 * static_cast<int>(frames_past / 1000 + 1)) << frames_past << " frames past the threshold";
    // No snapshot open: the next commit starts the log again, though the file holds little of it.
    ASSERT_EQ(snapshot_at(0), 0);
    if (elsewhere) EXPECT_EQ(exit_status(child), 0);
    ASSERT_EQ(query_text(*writer, "INSERT INTO t VALUES (1000, x'02')"), "");
    EXPECT_NE(generation_of(log), generation) << "the first commit without a snapshot kept the log";
    EXPECT_EQ(query_text(*writer, "SELECT count(*) FROM t"), std::to_string(kCommits + 1));
    EXPECT_EQ(query_text(*writer, "PRAGMA integrity_check"), "ok");
  }
}

TEST(LogBound, ASnapshotBegunWhileAWriterCopiesTheLogToStartItAgainReadsTheFileAlone) {
  testing::TempDir dir;
  const std::string path = dir.file("copying.db");
  const std::string log = path + "-wal";
  auto keeper = keeper_of(path, 4096);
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
  // A commit past the threshold with no snapshot open: its writer copies the log to start it again, and
  // stops at the copy's first page.
  const pid_t writer = reaper.add(spawn([&] {
    auto c = open_connection(path);
    (void)query_text(*c, "PRAGMA synchronous = OFF");
    core::arm_fault_point("checkpoint.copying", core::FaultAction::Stop);
    return run_retrying(*c, "INSERT INTO t VALUES (2, randomblob(" + std::to_string(kLongRow) + "))") ? 0 : 2;
  }));
  ASSERT_EQ(testing::stopped_or_ended(writer), testing::ChildState::Stopped);
  // The writer's commit began the log it copies (its first write found the keeper's commits copied).
  const std::uint32_t generation = generation_of(log);
  // The reader begins its snapshot (at its first statement) while the copy stands still.
  go.send();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
