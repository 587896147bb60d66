// Several processes on one database file: writers in loops that check the file after every round, a
// reader whose snapshot holds while they write, checkpoint and start the log again, a second writer
// refused while the first holds the write lock, a writer whose process ends in the middle of its
// transaction, writers that reach the file by a symbolic link and by its name, a hard link refused, and
// opens while another process changes the schema. Each child process opens the file itself after the
// fork: a database open in a process is never used by a child made from it.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::exit_status;
using testing::open_connection;
using testing::names_in;
using testing::query_text;
using testing::spawn;
using testing::Pipe;
using testing::failed;
using testing::run_retrying;

void create_table(const std::string& path) {
  auto c = open_connection(path);
  ASSERT_EQ(query_text(*c, "CREATE TABLE t(k INTEGER PRIMARY KEY, p INTEGER, round INTEGER, pad BLOB)"), "");
}

// One writer process: rounds of a transaction of 20 rows, each round followed by an integrity check and
// a count of its own rows; now and then a checkpoint, or the database closed and opened again (whose
// close checkpoints and may start the log again).
int writer(const std::string& path, int p, int rounds) {
  auto c = open_connection(path);
  (void)query_text(*c, "PRAGMA synchronous = OFF");
  for (int round = 0; round < rounds; ++round) {
    std::string insert = "INSERT INTO t(p, round, pad) VALUES (" + std::to_string(p) + ", " + std::to_string(round) +
                         ", randomblob(" + std::to_string(100 + 37 * round) + "))";
    bool committed = false;
    while (!committed) {
      if (!run_retrying(*c, "BEGIN")) return 2;
      bool busy = false;
      for (int i = 0; i < 20 && !busy; ++i) {
        std::string r = query_text(*c, insert);
        if (r == testing::busy_text()) busy = true;
        else if (!r.empty()) return failed(3, "insert: " + r);
      }
      if (!busy) {
        std::string r = query_text(*c, "COMMIT");
        if (r.empty()) committed = true;
        else if (r != testing::busy_text()) return failed(4, "commit: " + r);
      }
      if (!committed) {
        (void)query_text(*c, "ROLLBACK");
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      }
    }
    std::string check, mine;
    if (!run_retrying(*c, "PRAGMA integrity_check", &check) || check != "ok") {
      return failed(5, "process " + std::to_string(p) + " round " + std::to_string(round) + ": " + check);
    }
    if (!run_retrying(*c, "SELECT count(*) FROM t WHERE p = " + std::to_string(p), &mine) ||
        mine != std::to_string(20 * (round + 1))) {
      return failed(6, "process " + std::to_string(p) + " round " + std::to_string(round) + ": " + mine + " rows");
    }
    if (round % 3 == 1) (void)query_text(*c, "PRAGMA wal_checkpoint");
    if (round % 4 == 2) {
      c.reset();
      c = open_connection(path);
      (void)query_text(*c, "PRAGMA synchronous = OFF");
    }
  }
  return 0;
}

// Starts writer processes p = first, first + 1, ... that wait for `go`.
std::vector<pid_t> spawn_writers(const std::string& path, int first, int count, int rounds, const Pipe& go) {
  std::vector<pid_t> children;
  for (int p = first; p < first + count; ++p) {
    children.push_back(spawn([&, p] {
      go.wait();
      return writer(path, p, rounds);
    }));
  }
  return children;
}

TEST(Processes, WritersInLoopsBesideAReaderWhoseSnapshotHolds) {
  testing::TempDir dir;
  const std::string path = dir.file("shared.db");
  create_table(path);
  constexpr int kWriters = 3;
  constexpr int kRounds = 8;
  Pipe go;
  std::vector<pid_t> children = spawn_writers(path, 1, kWriters, kRounds, go);
  auto reader = open_connection(path);
  ASSERT_EQ(query_text(*reader, "BEGIN DEFERRED"), "");
  ASSERT_EQ(query_text(*reader, "SELECT count(*) FROM t"), "0");
  for (int p = 0; p < kWriters; ++p) go.send();
  // Reads while the writers commit: the same snapshot throughout, and no checkpoint copies past it.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(query_text(*reader, "SELECT count(*), count(DISTINCT p) FROM t"), "0|0");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (pid_t child : children) EXPECT_EQ(exit_status(child), 0);
  EXPECT_EQ(query_text(*reader, "SELECT count(*) FROM t"), "0");
  ASSERT_EQ(query_text(*reader, "COMMIT"), "");
  EXPECT_EQ(query_text(*reader, "SELECT count(*) FROM t"), std::to_string(kWriters * kRounds * 20));
  // Writers again with no snapshot open anywhere: now their checkpoints copy everything and their closes
  // start the log again, under the reader's process, which keeps the database open.
  children = spawn_writers(path, kWriters + 1, kWriters, kRounds, go);
  for (int p = 0; p < kWriters; ++p) go.send();
  for (pid_t child : children) EXPECT_EQ(exit_status(child), 0);
  EXPECT_EQ(query_text(*reader, "SELECT count(*) FROM t"), std::to_string(2 * kWriters * kRounds * 20));
  EXPECT_EQ(query_text(*reader, "PRAGMA integrity_check"), "ok");
  reader.reset();
  auto again = open_connection(path);
  EXPECT_EQ(
      query_text(*again,
                 "SELECT count(DISTINCT p), min(n), max(n), count(DISTINCT n) FROM "
                 "(SELECT p, count(*) AS n FROM t GROUP BY p)"),
      std::to_string(2 * kWriters) + "|" + std::to_string(kRounds * 20) + "|" + std::to_string(kRounds * 20) + "|1");
  EXPECT_EQ(query_text(*again, "PRAGMA integrity_check"), "ok");
  again.reset();
  // The last process to close leaves the file alone: the log, all in the file, and the index are gone.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"shared.db"});
}

TEST(Processes, ASecondWriterIsRefusedWhileTheFirstHoldsTheWriteLock) {
  testing::TempDir dir;
  const std::string path = dir.file("busy.db");
  create_table(path);
  Pipe holding, release;
  const pid_t child = spawn([&] {
    auto c = open_connection(path);
    if (query_text(*c, "BEGIN") != "" || query_text(*c, "INSERT INTO t(p) VALUES (1)") != "") return 2;
    holding.send();
    release.wait();
    return query_text(*c, "COMMIT") == "" ? 0 : 3;
  });
  auto c = open_connection(path);
  holding.wait();
  EXPECT_EQ(query_text(*c, "INSERT INTO t(p) VALUES (2)"), testing::busy_text());
  EXPECT_EQ(query_text(*c, "SELECT count(*) FROM t"), "0");
  release.send();
  EXPECT_EQ(exit_status(child), 0);
  EXPECT_EQ(query_text(*c, "SELECT group_concat(p) FROM t"), "1");
  EXPECT_EQ(query_text(*c, "INSERT INTO t(p) VALUES (2)"), "");
  EXPECT_EQ(query_text(*c, "SELECT group_concat(p) FROM t"), "1,2");
}

TEST(Processes, AWriterWhoseProcessEndsMidTransactionIsTakenOver) {
  testing::TempDir dir;
  const std::string path = dir.file("ended.db");
  create_table(path);
  auto c = open_connection(path);
  ASSERT_EQ(query_text(*c, "INSERT INTO t(p) VALUES (0)"), "");
  const pid_t child = spawn([&] {
    auto mine = open_connection(path);
    (void)query_text(*mine, "PRAGMA cache_size = 10");
    if (query_text(*mine, "BEGIN") != "") return 2;
    // More pages than the cache holds: some of them reach the log before the process ends.
    for (int i = 0; i < 50; ++i) {
      if (query_text(*mine, "INSERT INTO t(p, pad) VALUES (1, randomblob(2000))") != "") return 3;
    }
    std::fflush(nullptr);
    ::_exit(0);  // no commit, no rollback, no close
  });
  EXPECT_EQ(exit_status(child), 0);
  EXPECT_EQ(query_text(*c, "INSERT INTO t(p) VALUES (2)"), "");
  EXPECT_EQ(query_text(*c, "SELECT group_concat(p) FROM t"), "0,2");
  EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
  c.reset();
  auto again = open_connection(path);
  EXPECT_EQ(query_text(*again, "SELECT group_concat(p) FROM t"), "0,2");
  EXPECT_EQ(query_text(*again, "PRAGMA integrity_check"), "ok");
}

TEST(Processes, WritersThroughALinkAndThroughTheFileShareOneLog) {
  testing::TempDir dir;
  const std::string real = dir.file("real.db");
  create_table(real);
  std::filesystem::create_symlink("real.db", dir.path / "link.db");
  constexpr int kRounds = 15;  // of 20 rows
  Pipe go;
  const std::vector<pid_t> children = {
      spawn([&] {
        go.wait();
        return writer(real, 1, kRounds);
      }),
      spawn([&] {
        go.wait();
        return writer(dir.file("link.db"), 2, kRounds);
      }),
  };
  go.send();
  go.send();
  for (pid_t child : children) EXPECT_EQ(exit_status(child), 0);
  auto c = open_connection(dir.file("link.db"));
  EXPECT_EQ(query_text(*c, "SELECT p, count(*) FROM t GROUP BY p ORDER BY p"), "1|300\n2|300");
  EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
}

TEST(Processes, AHardLinkOpenedInAnotherProcessIsRefused) {
  testing::TempDir dir;
  const std::string real = dir.file("real.db");
  create_table(real);
  std::filesystem::create_hard_link(real, dir.path / "hard.db");
  Pipe holding, release;
  const pid_t child = spawn([&] {
    auto c = open_connection(dir.file("hard.db"));
    if (query_text(*c, "INSERT INTO t(p) VALUES (1)") != "") return 2;
    holding.send();
    release.wait();
    return 0;
  });
  holding.wait();
  // The other name would meet no peer and write a log of its own, which the child never reads.
  {
    auto refused = Database::open_file(std::make_shared<core::FileIo>(), real);
    EXPECT_FALSE(refused.ok());
    if (!refused.ok()) {
      EXPECT_EQ(refused.error().to_string(),
                "Locking error: database file is open in another process under another name (a hard link): " + real +
                    " (open it by the name that process uses)");
    }
  }
  EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"hard.db", "hard.db-wal", "hard.db-wal-index", "real.db"}));
  // The child's own name is shared as any name is.
  auto same_name = open_connection(dir.file("hard.db"));
  EXPECT_EQ(query_text(*same_name, "SELECT group_concat(p) FROM t"), "1");
  same_name.reset();
  release.send();
  EXPECT_EQ(exit_status(child), 0);
  // With the child gone, the other name opens and reads what the child wrote.
  auto c = open_connection(real);
  EXPECT_EQ(query_text(*c, "SELECT group_concat(p) FROM t"), "1");
}

TEST(Processes, OpensBesideAProcessThatFlipsAnIndexNeverFail) {
  testing::TempDir dir;
  const std::string path = dir.file("flip.db");
  {
    auto c = open_connection(path);
    ASSERT_EQ(query_text(*c, "CREATE TABLE t(x)"), "");
    ASSERT_EQ(query_text(*c, "INSERT INTO t VALUES (1), (2), (3)"), "");
  }
  // The schema version as the file's header stores it (big-endian at offset 40); each CREATE INDEX and
  // DROP INDEX adds one, so the index exists exactly at the odd distances from it.
  std::uint32_t base = 0;
  {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[44] = {};
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(header), sizeof header));
    for (int i = 40; i < 44; ++i) base = (base << 8) | header[i];
  }
  auto* stop = static_cast<std::atomic<bool>*>(
      ::mmap(nullptr, sizeof(std::atomic<bool>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(stop, MAP_FAILED);
  new (stop) std::atomic<bool>(false);
  Pipe started;
  const pid_t child = spawn([&] {
    auto c = open_connection(path);
    (void)query_text(*c, "PRAGMA synchronous = OFF");
    started.send();
    for (int flip = 0; flip < 100000 && !stop->load(); ++flip) {
      if (!run_retrying(*c, flip % 2 == 0 ? "CREATE INDEX i ON t(x)" : "DROP INDEX i")) return 2;
    }
    return 0;
  });
  started.wait();
  int opens = 0, failures = 0, mismatches = 0, with_index = 0, without_index = 0;
  std::string first_failure;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // At least 120 opens, and on until the index was seen both there and gone.
  while ((opens < 120 || with_index == 0 || without_index == 0) && std::chrono::steady_clock::now() < deadline) {
    ++opens;
    auto db = Database::open_file(std::make_shared<core::FileIo>(), path);
    if (!db.ok()) {
      if (failures++ == 0) first_failure = db.error().to_string();
      continue;
    }
    const bool has_index = (*db)->schema().read()->get_index("t", "i") != nullptr;
    ++(has_index ? with_index : without_index);
    // The schema and its version come from one commit.
    if (has_index != (((*db)->schema_cookie() - base) % 2 == 1)) ++mismatches;
  }
  stop->store(true);
  EXPECT_EQ(exit_status(child), 0);
  ::munmap(stop, sizeof(std::atomic<bool>));
  EXPECT_EQ(failures, 0) << "of " << opens << " opens; the first: " << first_failure;
  EXPECT_EQ(mismatches, 0) << "of " << opens << " opens";
  EXPECT_GT(with_index, 0);
  EXPECT_GT(without_index, 0);
}

// Tables in the temporary database and in an attached in-memory one are made, written and dropped while
// another process holds the main file's write lock: they need no lock of main's but a read.
TEST(Processes, TempAndAttachedMemoryTablesAreWrittenBesideAnotherProcessWriter) {
  testing::TempDir dir;
  const std::string path = dir.file("temp.db");
  create_table(path);
  Pipe holding, release;
  const pid_t child = spawn([&] {
    auto c = open_connection(path);
    if (query_text(*c, "BEGIN IMMEDIATE") != "" || query_text(*c, "INSERT INTO t(p) VALUES (1)") != "") return 2;
    holding.send();
    release.wait();
    return query_text(*c, "COMMIT") == "" ? 0 : 3;
  });
  auto c = open_connection(path);
  holding.wait();
  const std::pair<const char*, std::string> steps[] = {
      {"CREATE TEMP TABLE d(x)", ""},
      {"INSERT INTO temp.d VALUES (5)", ""},
      {"CREATE INDEX temp.d_x ON d(x)", ""},
      {"SELECT x FROM temp.d", "5"},
      {"ATTACH ':memory:' AS m", ""},
      {"CREATE TABLE m.e(y)", ""},
      {"INSERT INTO m.e VALUES (3)", ""},
      {"CREATE VIEW m.v AS SELECT y * 2 AS z FROM e", ""},
      {"SELECT z FROM m.v", "6"},
      {"DROP TABLE temp.d", ""},
      {"SELECT count(*) FROM temp.sqlite_master", "0"},
      // Main itself stays the other process's to write.
      {"INSERT INTO t(p) VALUES (2)", testing::busy_text()},
  };
  for (const auto& [sql, want] : steps) EXPECT_EQ(query_text(*c, sql), want) << sql;
  release.send();
  EXPECT_EQ(exit_status(child), 0);
  EXPECT_EQ(query_text(*c, "SELECT group_concat(p) FROM t"), "1");
  EXPECT_EQ(query_text(*c, "SELECT y FROM m.e"), "3");
}

}  // namespace
}  // namespace quorl
