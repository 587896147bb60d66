// Connections of one database on several threads at once, each connection on its own thread: the
// short run of the stress that the thread-sanitizer program (tests/stress) runs for longer.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../../stress/sql_threads_stress.hpp"
#include "api_fixture.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

void expect_clean(const stress::StressReport& report) {
  for (const std::string& failure : report.failures) ADD_FAILURE() << failure;
  // Every writer thread got through: the locks refuse, they never shut a thread out for good.
  EXPECT_GT(report.committed_transfers, 0);
}

TEST(Threads, EightConnectionsOnOneDatabaseInMemory) {
  auto db = *Database::open_memory();
  ASSERT_EQ(stress::prepare_database(**db->connect()), std::nullopt);
  expect_clean(stress::run_threads(db, {8, 60}));
}

TEST(Threads, EightConnectionsOnOneDatabaseFileAndTheFileAfterwards) {
  testing::TempDir dir;
  const std::string path = dir.file("threads.db");
  auto io = std::make_shared<core::FileIo>();
  std::int64_t journal = 0;
  {
    auto db = *Database::open_file(io, path);
    ASSERT_EQ(stress::prepare_database(**db->connect()), std::nullopt);
    auto report = stress::run_threads(db, {8, 60});
    expect_clean(report);
    journal = report.journal_rows;
  }
  auto db = *Database::open_file(io, path);
  auto c = *db->connect();
  EXPECT_EQ(stress::run(*c, "PRAGMA integrity_check").first(), "ok");
  EXPECT_EQ(stress::run(*c, "SELECT count(*) FROM journal").first(), std::to_string(journal));
  EXPECT_EQ(stress::run(*c, "SELECT sum(balance), count(*) FROM accounts").first(), stress::expected_total());
}

}  // namespace
}  // namespace quorl
