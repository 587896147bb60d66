// Generated transaction scripts (BEGIN, COMMIT, END, ROLLBACK, SAVEPOINT, RELEASE, ROLLBACK TO with
// savepoint names in every quoting, between writes to main, to the temporary database, to an attached
// file, reads, and TEMP DDL), each statement's outcome checked against a model of the rules: COMMIT, END
// and ROLLBACK end every savepoint, whatever the transaction wrote; a RELEASE or ROLLBACK TO of a name no
// longer open fails and changes nothing; RELEASE of the savepoint that began the transaction commits it;
// a quoted savepoint name is the bare name, its letter case ignored. A new process reads the files last.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>

#include "../io/named_memory_io.hpp"
#include "child_process.hpp"
#include "common/ascii_case.hpp"

namespace quorl {
namespace {

using testing::exit_status;
using testing::open_connection;
using testing::query_text;
using testing::spawn;

// The rows of t in main, in the attached file and in the temporary database.
using Counts = std::array<int, 3>;
constexpr const char* kDatabases[] = {"main", "aux", "temp"};

struct Savepoint {
  std::string name;  // bare
  bool begins_transaction = false;
  Counts rows{};
};

// What a statement must answer ("" or the error's text) and what it leaves, by the rules alone.
class TransactionModel {
 public:
  Counts committed{};
  Counts current{};
  bool in_transaction = false;

  std::string begin() {
    if (in_transaction) return "error: Transaction error: cannot start a transaction within a transaction";
    in_transaction = true;
    return "";
  }
  std::string end(bool commit) {
    if (!in_transaction) {
      return commit ? "error: Transaction error: cannot commit - no transaction is active"
                    : "error: Transaction error: cannot rollback - no transaction is active";
    }
    if (commit) committed = current;
    current = committed;
    finish();
    return "";
  }
  std::string savepoint(const std::string& name) {
    savepoints_.push_back(Savepoint{name, !in_transaction, current});
    in_transaction = true;
    return "";
  }
  std::string release(const std::string& name) {
    const std::optional<std::size_t> i = find(name);
    if (!i) return "error: Parse error: no such savepoint: " + name;
    const bool begins = savepoints_[*i].begins_transaction;
    savepoints_.resize(*i);
    if (begins) {
      committed = current;
      finish();
    }
    return "";
  }
  std::string rollback_to(const std::string& name) {
    const std::optional<std::size_t> i = find(name);
    if (!i) return "error: Parse error: no such savepoint: " + name;
    savepoints_.resize(*i + 1);
    current = savepoints_[*i].rows;
    return "";
  }
  std::string insert(std::size_t database) {
    ++current[database];
    if (!in_transaction) committed = current;
    return "";
  }

 private:
  std::optional<std::size_t> find(const std::string& name) const {
    for (std::size_t i = savepoints_.size(); i-- > 0;) {
      if (meridra::common::equals_ignore_ascii_case(savepoints_[i].name, name)) return i;
    }
    return std::nullopt;
  }
  void finish() {
    savepoints_.clear();
    in_transaction = false;
  }
  std::vector<Savepoint> savepoints_;
};

struct Statement {
  std::string sql;
  std::function<std::string(TransactionModel&)> expect;
};

// A savepoint name as the script writes it: two names, each in any letter case and quoting.
std::pair<std::string, std::string> savepoint_name(std::mt19937& rng) {
  const std::string bare = rng() % 2 ? "sp" : "Other";
  std::string written = bare;
  if (rng() % 3 == 0) written = rng() % 2 ? "SP" : "other";
  if (rng() % 3 == 0 && bare == "sp") written = "sP";
  const std::string bare_written = written;
  switch (rng() % 4) {
    case 0: written = "\"" + written + "\""; break;
    case 1: written = "[" + written + "]"; break;
    case 2: written = "`" + written + "`"; break;
    default: break;
  }
  return {written, bare_written};
}

Statement random_statement(std::mt19937& rng) {
  const auto [written, bare] = savepoint_name(rng);
  switch (rng() % 14) {
    case 0: return {"BEGIN", [](TransactionModel& m) { return m.begin(); }};
    case 1: return {"BEGIN DEFERRED", [](TransactionModel& m) { return m.begin(); }};
    case 2: return {"COMMIT", [](TransactionModel& m) { return m.end(true); }};
    case 3: return {"END", [](TransactionModel& m) { return m.end(true); }};
    case 4: return {"ROLLBACK", [](TransactionModel& m) { return m.end(false); }};
    case 5:
    case 6: return {"SAVEPOINT " + written, [bare](TransactionModel& m) { return m.savepoint(bare); }};
    case 7: return {"RELEASE " + written, [bare](TransactionModel& m) { return m.release(bare); }};
    case 8: return {"RELEASE SAVEPOINT " + written, [bare](TransactionModel& m) { return m.release(bare); }};
    case 9: return {"ROLLBACK TO " + written, [bare](TransactionModel& m) { return m.rollback_to(bare); }};
    case 10: {
      // Reads only, of every database: a transaction that does nothing more writes nothing.
      return {"SELECT (SELECT count(*) FROM main.t) || ',' || (SELECT count(*) FROM aux.t) || ',' || "
              "(SELECT count(*) FROM temp.t)",
              [](TransactionModel& m) {
                return std::to_string(m.current[0]) + "," + std::to_string(m.current[1]) + "," +
                       std::to_string(m.current[2]);
              }};
    }
    case 11: return {"CREATE TEMP TABLE IF NOT EXISTS scratch(x)", [](TransactionModel&) { return ""; }};
    default: {
      const std::size_t db = rng() % 3;
      return {std::string("INSERT INTO ") + kDatabases[db] + ".t VALUES (1)",
              [db](TransactionModel& m) { return m.insert(db); }};
    }
  }
}

std::string counts_text(const Counts& c) {
  return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

constexpr const char* kCountsQuery =
    "SELECT (SELECT count(*) FROM main.t) || ',' || (SELECT count(*) FROM aux.t) || ',' || "
    "(SELECT count(*) FROM temp.t)";

TEST(SavepointEnds, GeneratedTransactionScriptsFollowTheRules) {
  testing::TempDir dir;
  const std::string main_path = dir.file("main.db");
  const std::string aux_path = dir.file("aux.db");
  TransactionModel model;
  {
    auto c = open_connection(main_path);
    ASSERT_EQ(query_text(*c, "PRAGMA synchronous = OFF"), "");
    ASSERT_EQ(query_text(*c, "ATTACH '" + aux_path + "' AS aux"), "");
    for (const char* db : kDatabases) ASSERT_EQ(query_text(*c, std::string("CREATE TABLE ") + db + ".t(x)"), "");
    std::mt19937 rng(89);
    for (int script = 0; script < 400; ++script) {
      std::string trail;
      const int length = 2 + static_cast<int>(rng() % 10);
      for (int n = 0; n < length; ++n) {
        const Statement statement = random_statement(rng);
        trail += statement.sql + "; ";
        const std::string expected = statement.expect(model);
        ASSERT_EQ(query_text(*c, statement.sql), expected) << "script " << script << ": " << trail;
      }
      if (model.in_transaction) ASSERT_EQ(query_text(*c, "ROLLBACK"), model.end(false));
      ASSERT_EQ(query_text(*c, kCountsQuery), counts_text(model.committed)) << "script " << script << ": " << trail;
    }
    for (const char* db : {"main", "aux"}) {
      EXPECT_EQ(query_text(*c, std::string("PRAGMA ") + db + ".integrity_check"), "ok") << db;
    }
  }
  // What was committed is in the files, read by a process that never saw the scripts.
  const int status = exit_status(spawn([&] {
    auto c = open_connection(main_path);
    if (query_text(*c, "ATTACH '" + aux_path + "' AS aux") != "") return 1;
    const std::string want = std::to_string(model.committed[0]) + "," + std::to_string(model.committed[1]);
    if (query_text(*c, "SELECT (SELECT count(*) FROM main.t) || ',' || (SELECT count(*) FROM aux.t)") != want) {
      return 2;
    }
    if (query_text(*c, "PRAGMA main.integrity_check") != "ok" || query_text(*c, "PRAGMA aux.integrity_check") != "ok") {
      return 3;
    }
    return 0;
  }));
  EXPECT_EQ(status, 0);
}

// A commit that fails (its log sync) takes the transaction back, and its savepoints end with it: a later
// transaction's RELEASE or ROLLBACK TO of their names fails and changes nothing. So for a RELEASE that
// commits, as the release of the savepoint that began the transaction does.
TEST(SavepointEnds, AFailedCommitEndsTheSavepointsOfItsTransaction) {
  for (const char* commit : {"COMMIT", "RELEASE s"}) {
    SCOPED_TRACE(commit);
    auto io = std::make_shared<core::NamedMemoryIo>();
    auto db = *Database::open_file(io, "fail.db");
    auto c = *db->connect();
    ASSERT_EQ(query_text(*c, "CREATE TABLE t(x)"), "");
    for (const char* sql : {"SAVEPOINT s", "INSERT INTO t VALUES (1)", "SAVEPOINT r", "INSERT INTO t VALUES (2)"}) {
      ASSERT_EQ(query_text(*c, sql), "") << sql;
    }
    io->fail_syncs("fail.db-wal", true);
    EXPECT_EQ(query_text(*c, commit), "error: I/O error: Input/output error");
    io->fail_syncs("fail.db-wal", false);
    EXPECT_EQ(query_text(*c, "SELECT count(*) FROM t"), "0");
    ASSERT_EQ(query_text(*c, "BEGIN"), "");
    ASSERT_EQ(query_text(*c, "INSERT INTO t VALUES (3)"), "");
    EXPECT_EQ(query_text(*c, "ROLLBACK TO r"), "error: Parse error: no such savepoint: r");
    EXPECT_EQ(query_text(*c, "RELEASE s"), "error: Parse error: no such savepoint: s");
    ASSERT_EQ(query_text(*c, "ROLLBACK"), "");
    EXPECT_EQ(query_text(*c, "SELECT count(*) FROM t"), "0");
    EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
  }
}

}  // namespace
}  // namespace quorl
