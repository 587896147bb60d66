// Pages that deletes, updates and drops free are taken again by later writes before the file grows: a
// file written full and emptied again, round after round, keeps the size of its first round, in every
// auto-vacuum mode, for table, index, interior and overflow pages, in one transaction or many, with a
// cache small enough to spill, and in a file left in rollback-journal mode. A rolled-back transaction or
// savepoint gives back the free pages it took, a process killed while it reuses pages leaves a sound
// file, and a reader in another process keeps its snapshot while the pages it reads are freed and
// written over. Each file is then read by the test's own reader of the file format
// (format_checker.hpp), which gives every page exactly one use and counts the free list against the
// header, and by the engine's integrity check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "format_checker.hpp"
#include "sql/core/io/fault_point.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::query_text;

void run(Connection& c, const std::string& sql) { ASSERT_EQ(query_text(c, sql), "") << sql; }

// Without syncs: the tests read the files after they are closed, and many commits stay quick.
std::shared_ptr<Connection> open_file(const std::string& path) {
  auto c = testing::connect(Database::open_file(std::make_shared<core::FileIo>(), path));
  run(*c, "PRAGMA synchronous = OFF");
  return c;
}

std::int64_t page_count(Connection& c) { return std::stoll(query_text(c, "PRAGMA page_count")); }

// A closed file read by the format's rules alone; every rule it breaks is a failure.
testing::FileCheck sound_file(const std::string& path, const std::string& when) {
  testing::FileCheck check = testing::check_database_file(path);
  EXPECT_TRUE(check.problems.empty()) << when << ":\n" << testing::problems_text(check);
  return check;
}

const char* const kModes[] = {"NONE", "FULL", "INCREMENTAL"};

// A new file in auto-vacuum mode `mode` with the table seq(i) of the row numbers 1 to 128, and the
// connection that made it.
std::shared_ptr<Connection> make_file(const std::string& path, const std::string& mode,
                                      const std::vector<std::string>& schema) {
  auto c = open_file(path);
  run(*c, "PRAGMA auto_vacuum = " + mode);
  run(*c, "CREATE TABLE seq(i INTEGER PRIMARY KEY)");
  for (int i = 1; i <= 128; ++i) run(*c, "INSERT INTO seq VALUES (" + std::to_string(i) + ")");
  for (const std::string& sql : schema) run(*c, sql);
  return c;
}

// What one round writes into the empty table t, row by row number i of seq, and then takes out again.
struct Workload {
  const char* name;
  std::vector<std::string> schema;
  const char* row;                   // the values of row i, over the column i of seq
  std::vector<std::string> changes;  // between the inserts and the deletes
};

const Workload kWorkloads[] = {
    // The rows of 3 KB of the file that grew fivefold: one row to a leaf page, and interior pages above.
    {"rows of 3 KB", {"CREATE TABLE t(k INTEGER, v BLOB)"}, "i, zeroblob(3072)", {}},
    {"overflowing rows", {"CREATE TABLE t(k INTEGER, v BLOB)"}, "i, zeroblob(10000)", {}},
    // Keys of some 1500 bytes: the index's cells overflow, on its leaves and its interior pages.
    {"an index of long keys",
     {"CREATE TABLE t(k INTEGER, v TEXT)", "CREATE INDEX tv ON t(v)"},
     "i, i || hex(zeroblob(750))",
     {}},
    // Values that grow onto overflow pages and shrink off them, rows deleted and added in between.
    {"mixed sizes, updates and deletes",
     {"CREATE TABLE t(k INTEGER, v BLOB)", "CREATE INDEX tk ON t(k)"},
     "i, zeroblob(i * 97 % 9000)",
     {"UPDATE t SET v = zeroblob(12000) WHERE k % 5 = 0", "DELETE FROM t WHERE k % 3 = 0",
      "UPDATE t SET v = zeroblob(10) WHERE k % 4 = 0",
      "INSERT INTO t SELECT i + 1000, zeroblob(i * 31 % 5000) FROM seq WHERE i % 2 = 0"}},
    // A table and its index made and dropped beside t: their roots and pages come from the free list
    // and go back to it (in an auto-vacuum file the roots move to the front and back again).
    {"a table made and dropped",
     {"CREATE TABLE t(k INTEGER, v BLOB)"},
     "i, zeroblob(1000 + i * 13)",
     {"CREATE TABLE w(a TEXT, b BLOB)", "CREATE INDEX wa ON w(a)",
      "INSERT INTO w SELECT i || hex(zeroblob(300)), zeroblob(5000) FROM seq", "DROP TABLE w"}},
};

// How a round's statements are grouped into transactions.
enum class Form { StatementEach, RowByRow, OneTransaction, Spilling };
struct FormCase {
  const char* name;
  Form form;
};
const FormCase kForms[] = {{"a statement each", Form::StatementEach},
                           {"row by row", Form::RowByRow},
                           {"one transaction", Form::OneTransaction},
                           {"one transaction through a cache of 10 pages", Form::Spilling}};

void one_round(Connection& c, const Workload& w, Form form) {
  if (form == Form::Spilling) run(c, "PRAGMA cache_size = 10");
  const bool one = form == Form::OneTransaction || form == Form::Spilling;
  if (one) run(c, "BEGIN");
  if (form == Form::RowByRow) {
    for (int i = 1; i <= 128; ++i) {
      run(c, std::string("INSERT INTO t SELECT ") + w.row + " FROM seq WHERE i = " + std::to_string(i));
    }
  } else {
    run(c, std::string("INSERT INTO t SELECT ") + w.row + " FROM seq");
  }
  for (const std::string& sql : w.changes) run(c, sql);
  if (form == Form::RowByRow) {
    for (int i = 128; i >= 1; --i) run(c, "DELETE FROM t WHERE k = " + std::to_string(i));
  }
  run(c, "DELETE FROM t");
  if (one) run(c, "COMMIT");
}

// The measure: rows written and deleted five times. The first round grows the file; every later
// one finds the pages the first freed and takes them, so the file keeps its size.
TEST(FreePageReuse, AFileWrittenAndEmptiedRoundAfterRoundKeepsItsSize) {
  for (const char* mode : kModes) {
    for (const Workload& w : kWorkloads) {
      for (const FormCase& f : kForms) {
        const std::string what = std::string(mode) + ", " + w.name + ", " + f.name;
        SCOPED_TRACE(what);
        testing::TempDir dir;
        const std::string path = dir.file("rounds.db");
        auto c = make_file(path, mode, w.schema);
        // The database's size after each round, in pages, and the file's once closed.
        std::vector<std::int64_t> pages;
        for (int round = 1; round <= 5; ++round) {
          one_round(*c, w, f.form);
          pages.push_back(page_count(*c));
        }
        EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(query_text(*c, "SELECT count(*) FROM t"), "0");
        c.reset();
        const testing::FileCheck check = sound_file(path, "after five rounds");
        EXPECT_EQ(std::uintmax_t{check.page_count} * check.page_size, std::filesystem::file_size(path));
        EXPECT_EQ(check.page_count, pages.back());
        // Everything the rounds wrote is free again, and none of it twice: the checker gave each page one
        // use, the free list's pages among them.
        EXPECT_GT(check.free_pages, 0u);
        for (int round = 2; round <= 5; ++round) {
          EXPECT_LE(pages[round - 1], pages[0]) << "round " << round << " grew the file from " << pages[0]
                                                << " to " << pages[round - 1] << " pages";
        }
      }
    }
  }
}

// Free pages are all taken before the file grows: an insert that fits into the free list leaves the
// file's size as it is and takes exactly the pages it needs from the list; a larger one takes every
// free page (the trunks too, once their leaves are gone) before the file grows. In an auto-vacuum file
// the value's pages cross the second pointer-map page, which is never given out.
TEST(FreePageReuse, AnInsertTakesEveryFreePageBeforeTheFileGrows) {
  for (const char* mode : kModes) {
    SCOPED_TRACE(mode);
    testing::TempDir dir;
    const std::string path = dir.file("large.db");
    {
      auto c = make_file(path, mode, {"CREATE TABLE t(k INTEGER PRIMARY KEY, v BLOB)"});
      run(*c, "INSERT INTO t VALUES (1, zeroblob(5000000))");
      run(*c, "DELETE FROM t");
    }
    const testing::FileCheck emptied = sound_file(path, "emptied");
    // 5 MB on pages of 4092 bytes: some 1220 pages, more than one trunk holds.
    ASSERT_GT(emptied.free_pages, 1100u);
    {
      auto c = open_file(path);
      run(*c, "INSERT INTO t VALUES (2, zeroblob(2500000))");
      EXPECT_EQ(page_count(*c), emptied.page_count);
    }
    const testing::FileCheck half = sound_file(path, "half refilled");
    EXPECT_EQ(half.page_count, emptied.page_count);
    // The value's overflow pages, and nothing else, left the free list (its cell sits on the root).
    EXPECT_EQ(half.free_pages + half.overflow_pages, emptied.free_pages);
    {
      auto c = open_file(path);
      run(*c, "INSERT INTO t VALUES (3, zeroblob(5000000))");
      EXPECT_EQ(query_text(*c, "SELECT count(*), sum(length(v)) FROM t"), "2|7500000");
      EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
    }
    const testing::FileCheck full = sound_file(path, "refilled past the free list");
    EXPECT_EQ(full.free_pages, 0u);
    EXPECT_GT(full.page_count, emptied.page_count);
    // The value reached past the second map page (page 822), which none of its pages took.
    if (std::string(mode) != "NONE") EXPECT_GE(full.map_pages, 2u);
  }
}

// A file with free pages left in rollback-journal mode by another program (file format versions 1 at
// header bytes 18 and 19; this engine writes through the log only): its first write takes the free pages
// as it moves the file to the log's versions.
TEST(FreePageReuse, AFileLeftInRollbackJournalModeTakesItsFreePages) {
  testing::TempDir dir;
  const std::string path = dir.file("journal.db");
  {
    auto c = make_file(path, "NONE", {"CREATE TABLE t(k INTEGER, v BLOB)"});
    run(*c, "INSERT INTO t SELECT i, zeroblob(3072) FROM seq");
    run(*c, "DELETE FROM t");
  }
  auto versions = [&](const char* set) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    char b[2] = {};
    if (set) {
      f.seekp(18);
      f.write(set, 2);
    }
    f.seekg(18);
    f.read(b, 2);
    return std::to_string(static_cast<int>(b[0])) + "/" + std::to_string(static_cast<int>(b[1]));
  };
  ASSERT_EQ(versions("\1\1"), "1/1");
  const testing::FileCheck before = sound_file(path, "in rollback-journal mode");
  ASSERT_GE(before.free_pages, 128u);
  {
    auto c = open_file(path);
    run(*c, "INSERT INTO t SELECT i, zeroblob(3072) FROM seq");
    EXPECT_EQ(page_count(*c), before.page_count);
    EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
  }
  const testing::FileCheck after = sound_file(path, "written");
  EXPECT_EQ(after.page_count, before.page_count);
  EXPECT_EQ(versions(nullptr), "2/2");
}

// The rows of the file that the rollback tests start from: a free list of two trunks (a value of 4.5 MB
// deleted) and free pages of every kind (rows, overflow pages, index pages deleted) among rows that stay.
void make_free_list(const std::string& path, const std::string& mode) {
  auto c = make_file(path, mode, {"CREATE TABLE t(k INTEGER, v BLOB)", "CREATE INDEX tk ON t(k)"});
  run(*c, "INSERT INTO t SELECT i, zeroblob(3000 + i * 50) FROM seq");
  run(*c, "INSERT INTO t SELECT i + 200, zeroblob(9000) FROM seq WHERE i <= 40");
  run(*c, "INSERT INTO t VALUES (400, zeroblob(4500000))");
  run(*c, "DELETE FROM t WHERE k % 3 != 0");
}

// Writes of a transaction: A and C are kept, B is undone.
const char* const kWriteA = "INSERT INTO t SELECT i + 500, zeroblob(5000) FROM seq WHERE i <= 30";
const char* const kWriteB = "INSERT INTO t VALUES (800, zeroblob(4200000))";
const char* const kWriteC1 = "DELETE FROM t WHERE k % 9 = 0";
const char* const kWriteC2 = "INSERT INTO t VALUES (900, zeroblob(20000))";

// A transaction that took free pages and rolled back leaves the free list as it was, page for page in
// the list's order; a savepoint rolled back gives back what was taken after it, so that the transaction
// ends with the free list of one that never wrote the undone rows (a twin of the file, written so).
TEST(FreePageReuse, ARolledBackTransactionOrSavepointGivesBackTheFreePagesItTook) {
  for (const char* mode : kModes) {
    SCOPED_TRACE(mode);
    testing::TempDir dir;
    const std::string path = dir.file("undo.db");
    const std::string twin = dir.file("twin.db");
    make_free_list(path, mode);
    const testing::FileCheck before = sound_file(path, "made");
    ASSERT_GT(before.free_pages, 1100u);
    std::filesystem::copy_file(path, twin);
    {
      auto c = open_file(twin);
      run(*c, kWriteA);
      run(*c, kWriteC1);
      run(*c, kWriteC2);
    }
    const testing::FileCheck twin_check = sound_file(twin, "the twin");
    {
      auto c = open_file(path);
      run(*c, "BEGIN");
      run(*c, kWriteB);
      run(*c, kWriteA);
      // The writes took free pages: the file did not grow.
      EXPECT_EQ(page_count(*c), before.page_count);
      run(*c, "ROLLBACK");
      EXPECT_EQ(page_count(*c), before.page_count);
      EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
    }
    const testing::FileCheck rolled_back = sound_file(path, "rolled back");
    EXPECT_EQ(rolled_back.page_count, before.page_count);
    EXPECT_EQ(rolled_back.free_list, before.free_list);
    {
      auto c = open_file(path);
      run(*c, "BEGIN");
      run(*c, kWriteA);
      run(*c, "SAVEPOINT s");
      run(*c, kWriteB);
      EXPECT_EQ(page_count(*c), before.page_count);
      run(*c, "ROLLBACK TO s");
      run(*c, "RELEASE s");
      run(*c, kWriteC1);
      run(*c, kWriteC2);
      run(*c, "COMMIT");
      EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
      EXPECT_EQ(query_text(*c, "SELECT count(*), max(length(v)) FROM t WHERE k >= 500"), "28|20000");
    }
    const testing::FileCheck kept = sound_file(path, "A and C kept");
    EXPECT_EQ(kept.page_count, twin_check.page_count);
    EXPECT_EQ(kept.free_list, twin_check.free_list);
  }
}

// The row k of the reader test: 3000 letters, one letter to a row, so that every page holds its own.
std::string letters(const std::string& k) { return "replace(hex(zeroblob(1500)), '0', char(65 + " + k + " % 26))"; }

// A reader in this process holds a snapshot of t (in a transaction, or in a SELECT stepped part way)
// while another process deletes t's rows and writes other rows into the pages they freed, and
// checkpoints: the reader still reads every row of t as it was, and afterwards the new state.
TEST(FreePageReuse, AReaderInAnotherProcessKeepsItsSnapshotWhileItsPagesAreReused) {
  for (const bool in_statement : {false, true}) {
    SCOPED_TRACE(in_statement ? "a SELECT stepped part way" : "a read transaction");
    testing::TempDir dir;
    const std::string path = dir.file("snapshot.db");
    {
      auto c = make_file(path, "NONE",
                         {"CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT)",
                          "CREATE TABLE u(k INTEGER PRIMARY KEY, v BLOB)"});
      run(*c, "INSERT INTO t SELECT i, " + letters("i") + " FROM seq");
    }
    auto reader = open_file(path);
    std::unique_ptr<Statement> walk;
    if (in_statement) {
      auto prepared = reader->prepare("SELECT k, v = " + letters("k") + " FROM t");
      ASSERT_TRUE(prepared.ok());
      walk = std::move(*prepared);
      for (int k = 1; k <= 10; ++k) ASSERT_EQ(testing::step_text(*walk), std::to_string(k) + "|1");
    } else {
      run(*reader, "BEGIN DEFERRED");
      ASSERT_EQ(query_text(*reader, "SELECT count(*) FROM t"), "128");
    }
    testing::Pipe report;
    const pid_t writer = testing::spawn([&] {
      auto c = open_file(path);
      const std::int64_t before = page_count(*c);
      if (query_text(*c, "DELETE FROM t") != "") return 2;
      if (query_text(*c, "INSERT INTO u SELECT i, zeroblob(3000) FROM seq") != "") return 3;
      (void)query_text(*c, "PRAGMA wal_checkpoint(PASSIVE)");
      report.send_number(before);
      report.send_number(page_count(*c));
      return 0;
    });
    ASSERT_EQ(testing::exit_status(writer), 0);
    const std::vector<std::int64_t> counts = report.numbers();
    ASSERT_EQ(counts.size(), 2u);
    // The other process wrote u into the pages t freed.
    EXPECT_EQ(counts[1], counts[0]);
    if (in_statement) {
      for (int k = 11; k <= 128; ++k) ASSERT_EQ(testing::step_text(*walk), std::to_string(k) + "|1");
      EXPECT_EQ(testing::step_text(*walk), "done");
      walk.reset();
    } else {
      EXPECT_EQ(query_text(*reader, "SELECT count(*) FROM t WHERE v = " + letters("k")), "128");
      EXPECT_EQ(query_text(*reader, "SELECT count(*) FROM u"), "0");
      run(*reader, "COMMIT");
    }
    EXPECT_EQ(query_text(*reader, "SELECT count(*) FROM t"), "0");
    EXPECT_EQ(query_text(*reader, "SELECT count(*), sum(length(v)) FROM u"), "128|384000");
    EXPECT_EQ(query_text(*reader, "PRAGMA integrity_check"), "ok");
    reader.reset();
    sound_file(path, "after both");
  }
}

// What the process that is killed does: rounds of 128 new rows written and the previous round's deleted
// in one transaction each (so that each takes the pages the one before freed), each followed by a
// passive checkpoint; the round is reported once committed.
int killed_writer(const std::string& path, const char* place, int after, int cache, const testing::Pipe& report) {
  core::arm_fault_point(place, core::FaultAction::Kill, after);
  auto c = open_file(path);
  if (cache > 0) (void)query_text(*c, "PRAGMA cache_size = " + std::to_string(cache));
  for (int round = 1; round <= 60; ++round) {
    const std::string base = std::to_string(round * 1000);
    for (const std::string& sql : {std::string("BEGIN"),
                                   "INSERT INTO t SELECT " + base + " + i, zeroblob(5000) FROM seq",
                                   "DELETE FROM t WHERE k < " + base, std::string("COMMIT")}) {
      if (query_text(*c, sql) != "") return 2;
    }
    report.send_number(round);
    (void)query_text(*c, "PRAGMA wal_checkpoint(PASSIVE)");
  }
  return 0;  // the place was never passed
}

// A process killed while its transactions take free pages (spilling them to the log, with its commit in
// the log, synced, while a checkpoint copies them into the file) leaves a file that the next process
// reads whole, with the rows of the last commit reported or of the one cut short, and writes on into
// without growing it.
TEST(FreePageReuse, AProcessKilledWhileReusingPagesLeavesASoundFile) {
  struct KillCase {
    const char* place;
    int after;
    int cache;
  };
  // Passes of each place come: a spill for every few pages of a transaction through a cache of 10 pages,
  // one commit and one checkpoint a round, a copy for each of the some 260 pages a round writes; each kill
  // falls in a round after the first, whose transaction takes the pages the one before freed.
  const KillCase cases[] = {{"commit.spilled", 400, 10}, {"commit.appended", 4, 0},     {"commit.synced", 4, 0},
                            {"checkpoint.copying", 400, 0}, {"checkpoint.copied", 3, 0}};
  for (const KillCase& kc : cases) {
    SCOPED_TRACE(kc.place);
    testing::TempDir dir;
    const std::string path = dir.file("killed.db");
    make_file(path, "NONE", {"CREATE TABLE t(k INTEGER, v BLOB)"}).reset();
    testing::Pipe report;
    const pid_t doomed = testing::spawn([&] { return killed_writer(path, kc.place, kc.after, kc.cache, report); });
    ASSERT_EQ(testing::exit_status(doomed), 128 + SIGKILL) << "the writer never passed " << kc.place;
    const std::vector<std::int64_t> reported = report.numbers();
    ASSERT_FALSE(reported.empty());
    const std::int64_t committed = reported.back();
    auto c = open_file(path);
    EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
    const std::string rows = query_text(*c, "SELECT count(*), min(k) / 1000, max(k) % 1000 FROM t");
    EXPECT_TRUE(rows == "128|" + std::to_string(committed) + "|128" ||
                rows == "128|" + std::to_string(committed + 1) + "|128")
        << rows << " (committed round " << committed << ")";
    const std::int64_t size = page_count(*c);
    for (int round = 100; round < 105; ++round) {
      const std::string base = std::to_string(round * 1000);
      run(*c, "BEGIN");
      run(*c, "INSERT INTO t SELECT " + base + " + i, zeroblob(5000) FROM seq");
      run(*c, "DELETE FROM t WHERE k < " + base);
      run(*c, "COMMIT");
    }
    EXPECT_LE(page_count(*c), size) << "the rounds after the kill grew the file";
    EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
    c.reset();
    sound_file(path, "after the rounds that followed the kill");
  }
}

}  // namespace
}  // namespace quorl
