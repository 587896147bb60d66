// A statement prepared while a name denoted one attached database, run after DETACH, after another file took
// the name (or only its place in the database list), or after the same file came back changed by another
// process: it stops with "database schema has changed", or reads the database its name denotes now by that
// database's own schema. It never reads one file by the tables and roots of another, and never a database
// that is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api_fixture.hpp"
#include "child_process.hpp"

namespace quorl {
namespace {

using testing::exit_status;
using testing::open_connection;
using testing::query_text;
using testing::rows_of;
using testing::spawn;
using testing::step_text;

// Writes `sqls` into a new database file at `path`.
void make_file(const std::string& path, const std::vector<std::string>& sqls) {
  auto c = open_connection(path);
  for (const std::string& sql : sqls) ASSERT_EQ(query_text(*c, sql), "") << sql;
}

// Files of the same schema version (2) whose table t sits at other root pages: in `first` at page 3
// (after pad), in `second` at page 2, where `first` has pad. Each t holds rows of its own.
struct TwoFiles {
  testing::TempDir dir;
  std::string first = dir.file("first.db");
  std::string second = dir.file("second.db");
  std::string main = dir.file("main.db");
  TwoFiles() {
    make_file(first, {"CREATE TABLE pad(x)", "CREATE TABLE t(a INTEGER, b TEXT)",
                      "INSERT INTO pad VALUES ('pad of first')",
                      "INSERT INTO t VALUES (1, 'first one'), (2, 'first two')"});
    make_file(second, {"CREATE TABLE t(a INTEGER, b TEXT)", "CREATE TABLE pad(x)",
                       "INSERT INTO pad VALUES ('pad of second')", "INSERT INTO t VALUES (7, 'second seven')"});
  }
};

constexpr char kRead[] = "SELECT a, b FROM aux.t ORDER BY a";
const std::vector<std::string> kFirstRows = {"1|first one", "2|first two"};

// What a run of a statement gave: its rows, or "error: " and the error's text.
std::vector<std::string> outcome(Statement& s) {
  auto rows = rows_of(s);
  if (!rows.ok()) return {"error: " + rows.error().to_string()};
  return *rows;
}

// `live` with the first file attached as aux, and a statement of kRead prepared on it that has read the
// first file's rows once and been reset; null (with a failure) when that does not hold.
std::unique_ptr<Statement> read_of_first(Connection& live, const TwoFiles& files) {
  if (const std::string r = query_text(live, "ATTACH '" + files.first + "' AS aux"); !r.empty()) {
    ADD_FAILURE() << r;
    return nullptr;
  }
  auto prepared = live.prepare(kRead);
  if (!prepared.ok()) {
    ADD_FAILURE() << prepared.error().to_string();
    return nullptr;
  }
  EXPECT_EQ(outcome(**prepared), kFirstRows);
  (*prepared)->reset();
  return std::move(*prepared);
}

const std::vector<std::string> kSchemaChanged = {"error: " + EngineError(EngineError::Kind::SchemaChanged).to_string()};

// The ways the name aux (index 2) stops denoting the file the statement was prepared on, and what the
// statement may answer then: the schema-changed error, or (where the file is the same, unchanged) its rows.
TEST(AttachmentIdentity, AStatementNeverReadsAnotherAttachmentByItsSchema) {
  struct Case {
    const char* what;
    std::vector<std::string> then;
    std::vector<std::vector<std::string>> allowed;
  };
  const std::vector<Case> cases = {
      {"another file of the same schema version under the name",
       {"DETACH aux", "ATTACH '{second}' AS aux"},
       {kSchemaChanged}},
      {"another file in the place under another name", {"DETACH aux", "ATTACH '{second}' AS other"}, {kSchemaChanged}},
      {"main's own file under the name", {"DETACH aux", "ATTACH '{main}' AS aux"}, {kSchemaChanged}},
      {"the name gone", {"DETACH aux"}, {kSchemaChanged}},
      {"the same file again", {"DETACH aux", "ATTACH '{first}' AS aux"}, {kSchemaChanged, kFirstRows}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoFiles files;
    // main.db gets a t of its own at page 2 and the same version, so that its file read by first's roots
    // would give rows too.
    make_file(files.main, {"CREATE TABLE t(a INTEGER, b TEXT)", "CREATE TABLE pad(x)",
                           "INSERT INTO t VALUES (9, 'main nine')"});
    auto live = open_connection(files.main);
    std::unique_ptr<Statement> prepared = read_of_first(*live, files);
    ASSERT_NE(prepared, nullptr);
    Statement& stale = *prepared;
    for (std::string sql : c.then) {
      for (const auto& [key, path] : {std::pair<std::string, std::string>{"{first}", files.first},
                                      {"{second}", files.second},
                                      {"{main}", files.main}}) {
        if (auto at = sql.find(key); at != std::string::npos) sql.replace(at, key.size(), path);
      }
      ASSERT_EQ(query_text(*live, sql), "") << sql;
    }
    const std::vector<std::string> got = outcome(stale);
    EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), got), c.allowed.end())
        << (got.empty() ? std::string("no rows") : got.front());
    // Nothing stays open: the connection goes on, and every file is whole.
    EXPECT_TRUE(live->auto_commit);
    EXPECT_EQ(query_text(*live, "SELECT b FROM main.t"), "main nine");
    EXPECT_EQ(query_text(*live, "PRAGMA integrity_check"), "ok");
    for (const std::string name : {"aux", "other"}) {
      if (live->database_index(name)) {
        EXPECT_EQ(query_text(*live, "PRAGMA " + name + ".integrity_check"), "ok");
      }
    }
  }
}

// The same file attached again after another process changed its schema: t dropped and made again at
// another root, pad grown over t's old pages.
TEST(AttachmentIdentity, TheSameFileChangedByAnotherProcessIsReadByItsNewSchema) {
  TwoFiles files;
  auto live = open_connection(files.main);
  std::unique_ptr<Statement> prepared = read_of_first(*live, files);
  ASSERT_NE(prepared, nullptr);
  Statement& stale = *prepared;
  ASSERT_EQ(query_text(*live, "DETACH aux"), "");
  const std::string path = files.first;
  const int status = exit_status(spawn([&] {
    auto c = open_connection(path);
    for (const char* sql : {"DROP TABLE t", "INSERT INTO pad VALUES (randomblob(3000)), (randomblob(3000))",
                            "CREATE TABLE t(a INTEGER, b TEXT)", "INSERT INTO t VALUES (3, 'first three')"}) {
      if (const std::string r = query_text(*c, sql); !r.empty()) return testing::failed(2, std::string(sql) + r);
    }
    return 0;
  }));
  ASSERT_EQ(status, 0);
  ASSERT_EQ(query_text(*live, "ATTACH '" + files.first + "' AS aux"), "");
  EXPECT_EQ(outcome(stale), kSchemaChanged);
  EXPECT_EQ(query_text(*live, kRead), "3|first three");
  EXPECT_EQ(query_text(*live, "PRAGMA aux.integrity_check"), "ok");
}

// DETACH is refused inside a transaction and while a statement reads the database; a statement that has
// not read it yet when it goes stops with "database schema has changed" at its first read of it, even
// with another file attached in its place by then.
TEST(AttachmentIdentity, DetachBesideTransactionsAndOpenStatements) {
  TwoFiles files;
  auto live = open_connection(files.main);
  ASSERT_EQ(query_text(*live, "CREATE TABLE t(a INTEGER, b TEXT)"), "");
  ASSERT_EQ(query_text(*live, "INSERT INTO t VALUES (0, 'main zero')"), "");
  ASSERT_EQ(query_text(*live, "ATTACH '" + files.first + "' AS aux"), "");

  ASSERT_EQ(query_text(*live, "BEGIN"), "");
  EXPECT_EQ(query_text(*live, "SELECT count(*) FROM aux.t"), "2");
  EXPECT_EQ(query_text(*live, "DETACH aux"), "error: Transaction error: cannot DETACH database within transaction");
  ASSERT_EQ(query_text(*live, "COMMIT"), "");

  // Reading aux, a statement keeps it attached, and reads on.
  auto reading = live->prepare(kRead);
  ASSERT_TRUE(reading.ok());
  EXPECT_EQ(step_text(**reading), "1|first one");
  EXPECT_EQ(query_text(*live, "DETACH aux"), "error: Transaction error: database aux is locked");
  EXPECT_EQ(step_text(**reading), "2|first two");
  EXPECT_EQ(step_text(**reading), "done");

  // Reading main first, a statement has not begun to read aux when it goes.
  auto both = live->prepare("SELECT a, b FROM main.t UNION ALL SELECT a, b FROM aux.t");
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(step_text(**both), "0|main zero");
  ASSERT_EQ(query_text(*live, "DETACH aux"), "");
  ASSERT_EQ(query_text(*live, "ATTACH '" + files.second + "' AS aux"), "");
  EXPECT_EQ(step_text(**both), "error: " + EngineError(EngineError::Kind::SchemaChanged).to_string());
  both->reset();
  EXPECT_TRUE(live->auto_commit);
  EXPECT_EQ(query_text(*live, "SELECT a, b FROM main.t UNION ALL SELECT a, b FROM aux.t"),
            "0|main zero\n7|second seven");
  EXPECT_EQ(query_text(*live, "PRAGMA aux.integrity_check"), "ok");
}

// One file attached under two names: a schema change made through one name is the other's too, and a
// statement prepared through the other before it keeps to its schema; writes through either name reach the
// one file.
TEST(AttachmentIdentity, OneFileUnderTwoNames) {
  TwoFiles files;
  auto live = open_connection(files.main);
  ASSERT_EQ(query_text(*live, "ATTACH '" + files.first + "' AS a"), "");
  ASSERT_EQ(query_text(*live, "ATTACH '" + files.first + "' AS b"), "");
  auto prepared = live->prepare("SELECT a, b FROM b.t ORDER BY a");
  ASSERT_TRUE(prepared.ok());
  Statement& stale = **prepared;
  ASSERT_EQ(outcome(stale), kFirstRows);
  stale.reset();
  for (const char* sql : {"DROP TABLE a.t", "INSERT INTO a.pad VALUES (randomblob(3000)), (randomblob(3000))",
                          "CREATE TABLE a.t(a INTEGER, b TEXT)", "INSERT INTO a.t VALUES (5, 'five')"}) {
    ASSERT_EQ(query_text(*live, sql), "") << sql;
  }
  EXPECT_EQ(outcome(stale), kSchemaChanged);
  EXPECT_EQ(query_text(*live, "SELECT a, b FROM b.t"), "5|five");
  EXPECT_EQ(query_text(*live, "INSERT INTO b.t VALUES (6, 'six')"), "");
  EXPECT_EQ(query_text(*live, "INSERT INTO a.t VALUES (7, 'seven')"), "");
  EXPECT_EQ(query_text(*live, "SELECT group_concat(a) FROM a.t"), "5,6,7");
  EXPECT_EQ(query_text(*live, "SELECT group_concat(a) FROM b.t"), "5,6,7");
  EXPECT_EQ(query_text(*live, "PRAGMA a.integrity_check"), "ok");
  EXPECT_EQ(query_text(*live, "PRAGMA b.integrity_check"), "ok");
}

}  // namespace
}  // namespace quorl
