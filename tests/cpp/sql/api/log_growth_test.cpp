// How large the log of a shared file grows while another process reads: one process runs short read
// transactions back to back, so that some snapshot is open at almost every moment, while writer processes
// open the file, commit and close one after another. The log must start again all the same (at the latest
// once it reaches the cap, where a writer waits for the snapshots that read it), so that it never holds
// more than the cap's 10,000 frames and one transaction's; and every acknowledged commit is in the file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "commit_ledger.hpp"

namespace quorl {
namespace {

using testing::exit_status;
using testing::failed;
using testing::Ledger;
using testing::open_connection;
using testing::Pipe;
using testing::query_text;
using testing::spawn;

// The frames at which a commit waits for the snapshots that keep the log from starting again, as the README
// states.
constexpr std::uint64_t kLogFrames = 10000;
constexpr int kRowsPerTransaction = 30;  // of one page each: about 32 frames a transaction
constexpr std::uint64_t kMostFramesOfATransaction = 64;
constexpr int kWriters = 24;
constexpr int kTransactions = 720;

// Read transactions of a few milliseconds each, back to back, until `stop`; sends how many there were.
int back_to_back_reader(const std::string& path, const Pipe& ready, const Pipe& stop, const Pipe& count) {
  auto c = open_connection(path);
  ready.send();
  std::int64_t reads = 0;
  while (!stop.sent()) {
    if (const std::string r = query_text(*c, "BEGIN DEFERRED"); !r.empty()) return failed(2, "BEGIN: " + r);
    const std::string n = query_text(*c, "SELECT n FROM c");
    if (n.rfind("error: ", 0) == 0 && n != "error: Database is busy") return failed(3, "SELECT: " + n);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    if (const std::string r = query_text(*c, "COMMIT"); !r.empty()) return failed(4, "COMMIT: " + r);
    if (n != "error: Database is busy") ++reads;
  }
  count.send_number(reads);
  return 0;
}

// One writer: opens the file, commits `transactions` transactions (sending 1 for each), and closes.
int writer(const std::string& path, int who, int transactions, const Pipe& acknowledged) {
  auto c = open_connection(path);
  (void)query_text(*c, "PRAGMA synchronous = OFF");
  for (int t = 0; t < transactions; ++t) {
    // Rows of nearly a page each: every row a leaf page of its own.
    if (!testing::ledger_commit(*c, 1, kRowsPerTransaction, who, 3900)) return failed(2, "a ledger commit failed");
    acknowledged.send_number(1);
  }
  return 0;
}

std::uint64_t size_of(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<std::uint64_t>(size);
}

// Writers that open the file, commit a few times and close, one after another (their closes copy what
// the reader allows); and one writer that commits all the transactions without closing between them.
TEST(LogGrowth, ALogStaysBoundedBesideAProcessThatReadsBackToBack) {
  const struct {
    const char* name;
    int writers;
    int transactions_each;
  } cases[] = {{"writers that commit and close", kWriters, kTransactions / kWriters},
               {"one writer that keeps committing", 1, kTransactions}};
  for (const auto& k : cases) {
    testing::TempDir dir;
    const std::string path = dir.file("growth.db");
    testing::create_ledger(path);
    std::uint64_t page_size = 0;
    {
      auto c = open_connection(path);
      page_size = std::stoull(query_text(*c, "PRAGMA page_size"));
    }
    Pipe ready, stop, reads;
    testing::ChildrenReaper reaper;
    const pid_t reader = reaper.add(spawn([&] { return back_to_back_reader(path, ready, stop, reads); }));
    ready.wait();
    Pipe acknowledged;
    Ledger want;
    std::uint64_t largest = 0;
    for (int w = 0; w < k.writers; ++w) {
      const pid_t child = reaper.add(spawn([&, w] { return writer(path, w, k.transactions_each, acknowledged); }));
      EXPECT_EQ(exit_status(child), 0) << k.name << ": writer " << w;
      for (std::int64_t n : acknowledged.numbers()) {
        want.n += n;
        want.rows += kRowsPerTransaction;
      }
      largest = std::max(largest, size_of(path + "-wal"));
    }
    stop.send();
    EXPECT_EQ(exit_status(reader), 0) << k.name;
    // The reader read all along, a few milliseconds each time, and the writers wrote several times the bound.
    EXPECT_GT(reads.wait_number(), 20) << k.name;
    EXPECT_EQ(want.n, kTransactions) << k.name;
    const std::uint64_t frame = page_size + 24;
    const std::uint64_t bound = 32 + (kLogFrames + kMostFramesOfATransaction) * frame;
    EXPECT_GT(static_cast<std::uint64_t>(want.n) * kRowsPerTransaction * frame, 2 * bound) << k.name;
    EXPECT_LE(largest, bound) << k.name << ": the log reached " << largest / frame << " frames";
    EXPECT_TRUE(testing::ledger_holds(path, want)) << k.name;
  }
}

// A process whose snapshot began once a checkpoint had copied the whole log reads the file alone: a
// writer in another process starts the log again under it, its frames taking the old frames' numbers, and
// the snapshot still reads its own commit, in pages it had not read yet too. A snapshot that reads frames
// of the log keeps the log from starting again while it lasts.
TEST(LogGrowth, ASnapshotOfACopiedLogLetsAnotherProcessStartTheLogAgain) {
  testing::TempDir dir;
  const std::string path = dir.file("restart.db");
  // This process keeps the file open throughout, so that the log and its frames stay.
  auto keeper = open_connection(path);
  ASSERT_EQ(query_text(*keeper, "CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT, pad BLOB)"), "");
  ASSERT_EQ(query_text(*keeper, "BEGIN"), "");
  for (int k = 1; k <= 200; ++k) {
    ASSERT_EQ(query_text(*keeper, "INSERT INTO t VALUES (" + std::to_string(k) + ", 'first', randomblob(1000))"), "");
  }
  ASSERT_EQ(query_text(*keeper, "COMMIT"), "");
  const std::string copied = query_text(*keeper, "PRAGMA wal_checkpoint");
  const std::uint64_t frames_before = std::stoull(copied.substr(copied.find('|') + 1));
  ASSERT_GT(frames_before, 50u) << copied;
  ASSERT_EQ(copied, "0|" + std::to_string(frames_before) + "|" + std::to_string(frames_before));
  Pipe begun, written, ended;
  testing::ChildrenReaper reaper;
  const pid_t reader = reaper.add(spawn([&] {
    auto c = open_connection(path);
    if (query_text(*c, "BEGIN DEFERRED") != "") return 2;
    if (query_text(*c, "SELECT v FROM t WHERE k = 1") != "first") return 3;
    begun.send();
    written.wait();
    const std::string seen = query_text(*c, "SELECT count(*), min(v), max(v), sum(length(pad)) FROM t");
    if (seen != "200|first|first|200000") return failed(4, "the snapshot read " + seen);
    if (query_text(*c, "COMMIT") != "") return 5;
    const std::string now = query_text(*c, "SELECT count(*), sum(v = 'second') FROM t");
    if (now != "200|10") return failed(6, "after the snapshot: " + now);
    ended.send();
    return 0;
  }));
  begun.wait();
  const pid_t writer = reaper.add(spawn([&] {
    auto c = open_connection(path);
    for (const char* range : {"k <= 5", "k BETWEEN 6 AND 10"}) {
      if (!testing::run_retrying(*c, std::string("UPDATE t SET v = 'second' WHERE ") + range)) return 2;
    }
    return 0;
  }));
  EXPECT_EQ(exit_status(writer), 0);
  // The log started again under the snapshot: it holds the writer's few frames alone.
  const std::string after = query_text(*keeper, "PRAGMA wal_checkpoint");
  EXPECT_LT(std::stoull(after.substr(after.find('|') + 1)), frames_before / 2) << after;
  written.send();
  ended.wait();
  EXPECT_EQ(exit_status(reader), 0);
  EXPECT_EQ(query_text(*keeper, "SELECT count(*), sum(v = 'second') FROM t"), "200|10");
  EXPECT_EQ(query_text(*keeper, "PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace quorl
