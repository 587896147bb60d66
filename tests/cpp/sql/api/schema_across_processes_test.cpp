// Schema changes that one process makes while another has the same file open: the change is made through
// ATTACH or with the file as main, and the other process has the file as main, as an attached database,
// or in a deferred transaction that has not read yet. Whatever it runs next reads the file by the schema
// of the snapshot it reads in, or stops with "database schema has changed"; it never reads tables at the
// roots they had, and the file stays whole (integrity_check).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "bank_accounts.hpp"
#include "child_process.hpp"

namespace quorl {
namespace {

using testing::exit_status;
using testing::open_connection;
using testing::query_text;
using testing::spawn;

// Runs `sqls` in a child process on a connection to `path`; 0 when every one gave "".
int run_in_child(const std::string& path, const std::vector<std::string>& sqls) {
  const pid_t child = spawn([&] {
    auto c = open_connection(path);
    for (const std::string& sql : sqls) {
      const std::string r = query_text(*c, sql);
      if (!r.empty()) return testing::failed(2, sql + ": " + r);
    }
    return 0;
  });
  return exit_status(child);
}

constexpr std::uint32_t kSchemaCookieOffset = 40;

TEST(SchemaAcrossProcesses, DdlThroughAttachChangesTheFilesSchemaVersion) {
  testing::TempDir dir;
  const std::string x = dir.file("x.db");
  const std::string other = dir.file("other.db");
  const std::string attach = "ATTACH '" + x + "' AS aux";
  auto a = open_connection(x);
  ASSERT_EQ(query_text(*a, "CREATE TABLE t(a INTEGER PRIMARY KEY, b INTEGER)"), "");
  ASSERT_EQ(query_text(*a, "INSERT INTO t VALUES (1, 10), (2, 20)"), "");
  ASSERT_EQ(query_text(*a, "PRAGMA schema_version"), "1");

  // Each schema change made through ATTACH moves the file's version on, as made on main it does.
  struct Step {
    std::vector<std::string> ddl;
    const char* version;
  };
  const Step steps[] = {
      {{attach, "CREATE INDEX aux.tb ON t(b)"}, "2"},
      {{attach, "CREATE TABLE aux.u(x)", "CREATE VIEW aux.v AS SELECT b FROM t"}, "4"},
      {{attach, "CREATE TRIGGER aux.tr AFTER INSERT ON t BEGIN INSERT INTO u(x) VALUES (new.b); END"}, "5"},
      {{attach, "ALTER TABLE aux.u ADD COLUMN y"}, "6"},
      {{attach, "DROP INDEX aux.tb"}, "7"},
      {{attach, "DROP VIEW aux.v", "DROP TRIGGER aux.tr", "DROP TABLE aux.u"}, "10"},
  };
  int rows = 2;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.ddl.back());
    ASSERT_EQ(run_in_child(other, step.ddl), 0);
    EXPECT_EQ(query_text(*a, "PRAGMA schema_version"), step.version);
    // This process writes by the schema the other one left: a new index takes the new rows, a dropped
    // one's pages are no table's.
    for (int i = 0; i < 2; ++i, ++rows) {
      ASSERT_EQ(query_text(*a, "INSERT INTO t(b) VALUES (" + std::to_string(rows * 10 + 10) + ")"), "");
    }
    EXPECT_EQ(query_text(*a, "SELECT count(*) FROM t WHERE b > 0"), std::to_string(rows));
    EXPECT_EQ(query_text(*a, "PRAGMA integrity_check"), "ok");
  }
  EXPECT_EQ(query_text(*a, "SELECT group_concat(name) FROM sqlite_schema"), "t");
  a.reset();
  // The last process to close copied the log into the file: its header holds the version.
  EXPECT_EQ(testing::read_u32(x, kSchemaCookieOffset), 10u);
}

// The bank of bank_accounts.hpp with an index on the moves, which the statements below read by.
void create_indexed_accounts(const std::string& path) {
  testing::create_accounts(path);
  auto c = open_connection(path);
  ASSERT_EQ(query_text(*c, "CREATE INDEX moves_id ON moves(id)"), "");
  ASSERT_TRUE(testing::transfer(*c, 1, 2, 5, 0));
}

// Every account whose balance disagrees with its moves, read through the index on the moves while it is
// there: "" when none does.
std::string disagreeing(const std::string& bank) {
  return "SELECT group_concat(a.id) FROM " + bank + "acct a WHERE a.bal != 1000 + coalesce((SELECT sum(delta) FROM " +
         bank + "moves m WHERE m.id = a.id), 0)";
}

// What another process changes, then writes enough transfers (150, 300 moves) that the pages of what it
// dropped hold other rows.
struct Change {
  const char* what;
  std::vector<std::string> ddl;
};

const Change kChanges[] = {
    {"an index dropped", {"DROP INDEX moves_id"}},
    {"an index dropped and made again", {"DROP INDEX moves_id", "CREATE INDEX moves_id ON moves(id, delta)"}},
    {"a table dropped and made again",
     {"DROP TABLE filler", "DROP INDEX moves_id", "CREATE TABLE filler(b BLOB, c)",
      "CREATE INDEX moves_id ON moves(id)"}},
};

int change_then_transfer(const std::string& path, const Change& change) {
  auto c = open_connection(path);
  for (const std::string& sql : change.ddl) {
    if (!testing::run_retrying(*c, sql)) return 2;
  }
  for (int i = 0; i < 150; ++i) {
    if (!testing::transfer(*c, 1 + i % 32, 1 + (i * 7 + 3) % 32, 1 + i % 5, 0)) return 3;
  }
  return 0;
}

// A statement on an attached database, prepared and run before another process changed that database's
// schema, runs again after this connection prepared other statements (which read the new schema): it
// stops with "database schema has changed", or reads by the new schema; prepared again it reads the bank
// whole.
TEST(SchemaAcrossProcesses, AStatementOnAnAttachedDatabaseKeepsToItsSchema) {
  for (const char* between : {"", "SELECT 1", "SELECT count(*) FROM aux.acct"}) {
    for (const Change& change : kChanges) {
      SCOPED_TRACE(std::string(change.what) + ", then: " + between);
      testing::TempDir dir;
      const std::string bank = dir.file("bank.db");
      create_indexed_accounts(bank);
      auto live = open_connection(dir.file("main.db"));
      ASSERT_EQ(query_text(*live, "ATTACH '" + bank + "' AS aux"), "");
      auto prepared = live->prepare(disagreeing("aux."));
      ASSERT_TRUE(prepared.ok()) << prepared.error().to_string();
      Statement& stale = **prepared;
      ASSERT_EQ(testing::rows_of(stale).ok(), true);
      stale.reset();
      ASSERT_EQ(exit_status(spawn([&] { return change_then_transfer(bank, change); })), 0);
      if (*between) EXPECT_EQ(query_text(*live, between).rfind("error", 0), std::string::npos);
      auto rows = testing::rows_of(stale);
      if (rows.ok()) {
        EXPECT_EQ(*rows, std::vector<std::string>{""});
      } else {
        EXPECT_EQ(rows.error().kind(), EngineError::Kind::SchemaChanged) << rows.error().to_string();
      }
      EXPECT_EQ(query_text(*live, disagreeing("aux.")), "");
      EXPECT_EQ(query_text(*live, "SELECT count(*) FROM aux.moves"), "302");
      EXPECT_EQ(query_text(*live, "PRAGMA aux.integrity_check"), "ok");
    }
  }
}

// A deferred transaction takes its snapshot with its first statement: begun, then another process changes
// the schema and commits, the first statement reads by the schema of the snapshot it takes.
TEST(SchemaAcrossProcesses, TheFirstStatementOfADeferredTransactionReadsTheSchemaOfItsSnapshot) {
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.what);
    testing::TempDir dir;
    const std::string path = dir.file("bank.db");
    create_indexed_accounts(path);
    auto live = open_connection(path);
    ASSERT_EQ(query_text(*live, disagreeing("")), "");
    ASSERT_EQ(query_text(*live, "BEGIN DEFERRED"), "");
    ASSERT_EQ(exit_status(spawn([&] { return change_then_transfer(path, change); })), 0);
    EXPECT_EQ(query_text(*live, disagreeing("")), "");
    EXPECT_EQ(query_text(*live, "SELECT count(*) FROM moves"), "302");
    EXPECT_EQ(query_text(*live, "COMMIT"), "");
    EXPECT_EQ(query_text(*live, "PRAGMA integrity_check"), "ok");
  }
}

}  // namespace
}  // namespace quorl
