// A transaction of many statements that change the same pages, with a page cache far smaller than the
// table: each page it changes is in the log once, whichever statement wrote it there first, and a page an
// earlier statement wrote is written over in place. What a savepoint or a failing statement rolls back to
// is still found: the frames written over since are given back. The transaction runs in a process of its
// own; this process reads the log file's size once it has committed, and the rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../io/named_memory_io.hpp"
#include "api_fixture.hpp"
#include "child_process.hpp"

namespace quorl {
namespace {

using testing::exit_status;
using testing::open_connection;
using testing::query_text;
using testing::spawn;

constexpr std::uint64_t kPageSize = 4096;

// 1000 rows of about 400 bytes: a table of about a hundred pages.
void create_table(Connection& c) {
  for (const char* sql : {"CREATE TABLE t(k INTEGER PRIMARY KEY, v INTEGER NOT NULL, pad TEXT)",
                          "CREATE TABLE d(x INTEGER PRIMARY KEY)",
                          "INSERT INTO d VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)",
                          "INSERT INTO t SELECT a.x * 100 + b.x * 10 + e.x, 0, hex(zeroblob(180)) "
                          "FROM d a, d b, d e"}) {
    ASSERT_EQ(query_text(c, sql), "") << sql;
  }
}

std::int64_t number(Connection& c, const std::string& sql) { return std::stoll(query_text(c, sql)); }

struct ManyStatements {
  const char* what;
  std::vector<std::string> statements;  // after BEGIN and PRAGMA cache_size = 5, before COMMIT
  const char* rows;                     // count(*), sum(v) of t afterwards
};

std::vector<std::string> updates(int n, const std::string& set = "v = v + 1") {
  return std::vector<std::string>(n, "UPDATE t SET " + set);
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<ManyStatements>& cases() {
  static const std::vector<ManyStatements> all = {
      {"40 updates", updates(40), "1000|40000"},
      // A savepoint rolled back after statements that wrote over what the ones before it left.
      {"a savepoint rolled back", joined(joined(updates(5), {"SAVEPOINT s"}), joined(updates(5), {"ROLLBACK TO s",
                                                                                                "RELEASE s"})),
       "1000|5000"},
      {"savepoints in savepoints",
       joined(joined(updates(3), {"SAVEPOINT a"}),
              joined(joined(updates(2), {"SAVEPOINT b"}), joined(updates(4), {"ROLLBACK TO b", "RELEASE b",
                                                                              "UPDATE t SET v = v + 10"}))),
       "1000|15000"},
      // Statements that fail at their last row: each goes back to where the one before it left the pages.
      {"failing statements",
       joined(updates(3), joined(updates(1, "v = CASE WHEN k = 999 THEN NULL ELSE v + 100 END"),
                                 joined(updates(2), updates(1, "v = CASE WHEN k = 999 THEN NULL ELSE v * 7 END")))),
       "1000|5000"},
  };
  return all;
}

TEST(LogAcrossStatements, APageWrittenByAnEarlierStatementIsWrittenOverInPlace) {
  for (const ManyStatements& c : cases()) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    const std::string path = dir.file("many.db");
    std::int64_t pages = 0;
    {
      // The last process to close copies the log into the file and removes it: the transaction's frames are
      // all the next log holds.
      auto setup = open_connection(path);
      create_table(*setup);
      pages = number(*setup, "PRAGMA page_count");
    }
    ASSERT_GT(pages, 90);
    testing::Pipe committed, go;
    const pid_t writer = spawn([&] {
      auto w = open_connection(path);
      for (const std::string& sql : joined(joined({"PRAGMA cache_size = 5", "BEGIN"}, c.statements), {"COMMIT"})) {
        const std::string r = query_text(*w, sql);
        if (r.rfind("error", 0) == 0 && r.find("NOT NULL constraint failed") == std::string::npos) {
          return testing::failed(2, sql + ": " + r);
        }
      }
      // Open until the log is measured: a last close would copy it into the file and remove it.
      committed.send();
      go.wait();
      return 0;
    });
    committed.wait();
    const std::uint64_t log_bytes = std::filesystem::file_size(path + "-wal");
    go.send();
    ASSERT_EQ(exit_status(writer), 0);
    const std::uint64_t frames = (log_bytes - 32) / (kPageSize + 24);
    // Each changed page once (page 1 among them) and the commit frame.
    EXPECT_LE(frames, static_cast<std::uint64_t>(pages) + 1) << log_bytes << " bytes of log";
    auto live = open_connection(path);
    EXPECT_EQ(query_text(*live, "SELECT count(*), sum(v) FROM t"), c.rows);
    EXPECT_EQ(query_text(*live, "PRAGMA integrity_check"), "ok");
  }
}

// What a crash leaves after such a transaction, at any moment of it, reopens at one of its two states.
TEST(LogAcrossStatements, ACrashCopyHoldsTheLastCommitWhole) {
  auto io = std::make_shared<core::NamedMemoryIo>();
  auto c = testing::connect(Database::open_file(io, "crash.db"));
  create_table(*c);
  ASSERT_EQ(query_text(*c, "PRAGMA cache_size = 5"), "");
  ASSERT_EQ(query_text(*c, "BEGIN"), "");
  std::vector<std::shared_ptr<core::NamedMemoryIo>> copies;
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(query_text(*c, "UPDATE t SET v = v + 1"), "");
    copies.push_back(io->crash_copy());
  }
  ASSERT_EQ(query_text(*c, "COMMIT"), "");
  copies.push_back(io->crash_copy());
  for (std::size_t i = 0; i < copies.size(); ++i) {
    auto reopened = testing::connect(Database::open_file(copies[i], "crash.db"));
    EXPECT_EQ(query_text(*reopened, "SELECT count(*), sum(v) FROM t"), i + 1 < copies.size() ? "1000|0" : "1000|6000")
        << i;
    EXPECT_EQ(query_text(*reopened, "PRAGMA integrity_check"), "ok") << i;
  }
}

}  // namespace
}  // namespace quorl
