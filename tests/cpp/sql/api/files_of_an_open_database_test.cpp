// The files of a database this process has open (the database file, its log, the log's index) opened and
// closed again by another path: attached under their own names, through a symbolic or a hard link, or
// opened through the API. Record locks belong to the process and go with any close of the file, so every
// such open shares the descriptor the process has: the locks it holds stay, and another process's write is
// refused while this one holds the write lock. The ledger of commit_ledger.hpp counts every commit that
// reported success.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "commit_ledger.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::exit_status;
using testing::Ledger;
using testing::ledger_commit;
using testing::ledger_writes;
using testing::open_connection;
using testing::Pipe;
using testing::query_text;
using testing::spawn;

enum class Reach { Attach, Api };
struct OtherPath {
  const char* label;
  const char* suffix;  // of the database's path: the file opened
  const char* link;    // "": by its own name; "sym" or "hard": through a link made to it
  Reach reach;
};

class FileOfAnOpenDatabase : public ::testing::TestWithParam<OtherPath> {};

TEST_P(FileOfAnOpenDatabase, OpenedAndClosedByAnotherPathLeavesTheLocks) {
  const OtherPath& op = GetParam();
  testing::TempDir dir;
  const std::string path = dir.file("main.db");
  testing::create_ledger(path);
  Ledger want;
  auto c = open_connection(path);
  ASSERT_TRUE(ledger_commit(*c, 1, 1, 1));
  want.n += 1;
  want.rows += 1;
  std::string other = path + op.suffix;
  if (std::string(op.link) == "sym") {
    std::filesystem::create_symlink(other, dir.path / "link");
    other = dir.file("link");
  } else if (std::string(op.link) == "hard") {
    std::filesystem::create_hard_link(other, dir.path / "link");
    other = dir.file("link");
  }
  if (op.reach == Reach::Attach) {
    // Refused (the log and its index are no databases) or attached and detached again.
    const std::string attached = query_text(*c, "ATTACH '" + other + "' AS q");
    if (attached.empty()) {
      EXPECT_EQ(query_text(*c, "DETACH q"), "") << op.label;
    }
  } else {
    auto opened = Database::open_file(std::make_shared<core::FileIo>(), other);
    if (opened.ok()) EXPECT_EQ(testing::query_text(*testing::connect(opened), "SELECT 1"), "1") << op.label;
  }
  // This process writes; another's write is refused meanwhile and goes through afterwards.
  ASSERT_EQ(query_text(*c, "BEGIN IMMEDIATE"), "") << op.label;
  ASSERT_EQ(ledger_writes(*c, 1, 1, 1), "") << op.label;
  Pipe first, go, done;
  const pid_t other_process = spawn([&] { return testing::ledger_racer(path, nullptr, 1, 2, first, go, done); });
  EXPECT_EQ(first.wait_number(), 0) << op.label << ": another process wrote beside this one";
  ASSERT_EQ(query_text(*c, "COMMIT"), "") << op.label;
  want.n += 1;
  want.rows += 1;
  go.send();
  EXPECT_EQ(exit_status(other_process), 0) << op.label;
  if (!done.numbers().empty()) {
    want.n += 1;
    want.rows += 1;
  }
  EXPECT_EQ(want.n, 3) << op.label;
  EXPECT_EQ(testing::ledger_state(*c), testing::ledger_text(want)) << op.label;
  c.reset();
  EXPECT_TRUE(testing::ledger_holds(path, want)) << op.label;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FileOfAnOpenDatabase,
    ::testing::Values(OtherPath{"index_attached", "-wal-index", "", Reach::Attach},
                      OtherPath{"index_attached_by_symlink", "-wal-index", "sym", Reach::Attach},
                      OtherPath{"index_attached_by_hard_link", "-wal-index", "hard", Reach::Attach},
                      OtherPath{"index_opened", "-wal-index", "", Reach::Api},
                      OtherPath{"log_attached", "-wal", "", Reach::Attach},
                      OtherPath{"log_opened_by_hard_link", "-wal", "hard", Reach::Api},
                      OtherPath{"database_attached_by_hard_link", "", "hard", Reach::Attach},
                      OtherPath{"database_opened_by_symlink", "", "sym", Reach::Api}),
    [](const ::testing::TestParamInfo<OtherPath>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quorl
