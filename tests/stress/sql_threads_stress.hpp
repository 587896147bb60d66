// Many threads on one database, each with a connection of its own: transfers between accounts (whose
// total never changes), a writer that rolls back to savepoints and releases them, passive checkpoints and
// the log restarts that closing a connection runs, schema changes, and readers that check, inside one
// snapshot, that the total holds and that nothing they counted moves. Busy, a schema that changed under
// a prepared statement and a schema locked by a writer are the answers a thread waits out and retries;
// anything else is a failure. Shared by the ordinary test (a short run) and the thread-sanitizer program
// (a long one).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/api/statement.hpp"

namespace quorl::stress {

inline constexpr std::int64_t kAccounts = 64;
inline constexpr std::int64_t kOpeningBalance = 1000;

struct StressOptions {
  int threads = 8;
  int operations = 100;  // transactions per thread
};

struct StressReport {
  std::vector<std::string> failures;
  std::int64_t committed_transfers = 0;
  std::int64_t journal_rows = 0;  // rows the writers report committed
  std::int64_t busy = 0;          // retries
};

// The outcome of one statement: its rows (values joined by '|'), or the error.
struct Outcome {
  std::vector<std::string> rows;
  std::optional<EngineError> error;
  bool retry() const {
    if (!error) return false;
    const auto k = error->kind();
    return k == EngineError::Kind::Busy || k == EngineError::Kind::SchemaChanged ||
           k == EngineError::Kind::SchemaLocked;
  }
  std::string first() const { return rows.empty() ? std::string() : rows.front(); }
};

inline Outcome run(Connection& c, std::string_view sql) {
  Outcome out;
  auto prepared = c.query(sql);
  if (!prepared.ok()) {
    out.error = prepared.error();
    return out;
  }
  if (!*prepared) return out;
  Statement& s = **prepared;
  for (;;) {
    auto step = s.step();
    if (!step.ok()) {
      out.error = step.error();
      return out;
    }
    if (*step == StepResult::IO) {
      if (auto io = s.run_once(); !io.ok()) {
        out.error = io.error();
        return out;
      }
      continue;
    }
    if (*step == StepResult::Busy) {
      out.error = EngineError::busy();
      return out;
    }
    if (*step != StepResult::Row) return out;
    std::string line;
    for (std::size_t i = 0; i < s.column_count(); ++i) {
      if (i) line += '|';
      if (!s.row_value(i).is_null()) line += s.row_value(i).display_text();
    }
    out.rows.push_back(std::move(line));
  }
}

inline std::string expected_total() {
  return std::to_string(kAccounts * kOpeningBalance) + "|" + std::to_string(kAccounts);
}

// Creates the tables the threads work on.
inline std::optional<std::string> prepare_database(Connection& c) {
  std::vector<std::string> setup = {
      "CREATE TABLE accounts(id INTEGER PRIMARY KEY, balance INTEGER NOT NULL)",
      "CREATE TABLE journal(id INTEGER PRIMARY KEY, thread INTEGER, n INTEGER, pad BLOB)",
      "BEGIN",
  };
  for (std::int64_t id = 1; id <= kAccounts; ++id) {
    setup.push_back("INSERT INTO accounts VALUES (" + std::to_string(id) + ", " + std::to_string(kOpeningBalance) +
                    ")");
  }
  setup.push_back("COMMIT");
  for (const std::string& sql : setup) {
    Outcome o = run(c, sql);
    if (o.error) return sql + ": " + o.error->to_string();
  }
  return std::nullopt;
}

class Worker {
 public:
  Worker(std::shared_ptr<Database> db, int index, StressReport& report, std::mutex& report_mutex)
      : db_(std::move(db)), index_(index), rng_(static_cast<std::uint64_t>(index) * 7919 + 1), report_(report),
        report_mutex_(report_mutex) {}

  void operator()(int operations) {
    auto c = db_->connect();
    if (!c.ok()) return fail("connect: " + c.error().to_string());
    connection_ = *c;
    for (int done = 0; done < operations && !failed_;) {
      bool finished = false;
      switch (index_ % 8) {
        case 0:
        case 1: finished = transfer(); break;
        case 2: finished = index_ % 16 == 2 ? schema_change() : transfer(); break;
        case 3: finished = savepoints(); break;
        case 4: finished = checkpoint(); break;
        default: finished = read_snapshot(); break;
      }
      if (finished) {
        ++done;
      } else {
        ++busy_;
        std::this_thread::yield();
      }
    }
    connection_.reset();
    std::lock_guard guard(report_mutex_);
    report_.committed_transfers += transfers_;
    report_.journal_rows += journal_rows_;
    report_.busy += busy_;
  }

 private:
  void fail(const std::string& what) {
    failed_ = true;
    std::lock_guard guard(report_mutex_);
    report_.failures.push_back("thread " + std::to_string(index_) + ": " + what);
  }

  // Runs `sql`; false when the thread must give up the transaction (retry later or a failure).
  bool step(std::string_view sql, Outcome* out = nullptr) {
    Outcome o = run(*connection_, sql);
    if (o.error && !o.retry()) fail(std::string(sql) + ": " + o.error->to_string());
    if (out) *out = o;
    return !o.error;
  }

  // Ends an open transaction after a refusal; true when the statements before were all accepted.
  bool abandon() {
    if (!connection_->auto_commit) (void)run(*connection_, "ROLLBACK");
    return false;
  }

  std::int64_t pick() { return static_cast<std::int64_t>(rng_() % kAccounts) + 1; }

  std::string move_money(std::int64_t from, std::int64_t to, std::int64_t amount) {
    return "UPDATE accounts SET balance = balance + CASE id WHEN " + std::to_string(from) + " THEN -" +
           std::to_string(amount) + " ELSE " + std::to_string(amount) + " END WHERE id IN (" +
           std::to_string(from) + ", " + std::to_string(to) + ")";
  }

  std::string journal_row() {
    return "INSERT INTO journal(thread, n, pad) VALUES (" + std::to_string(index_) + ", " +
           std::to_string(rng_() % 1000) + ", randomblob(" + std::to_string(50 + rng_() % 400) + "))";
  }

  bool transfer() {
    std::int64_t from = pick(), to = pick();
    if (from == to) to = to % kAccounts + 1;
    if (!step("BEGIN")) return false;
    if (!step(move_money(from, to, 1 + static_cast<std::int64_t>(rng_() % 50))) || !step(journal_row()) ||
        !step("COMMIT")) {
      return abandon();
    }
    ++transfers_;
    ++journal_rows_;
    return true;
  }

  bool savepoints() {
    std::int64_t a = pick(), b = pick();
    if (a == b) b = b % kAccounts + 1;
    if (!step("BEGIN") || !step("SAVEPOINT outer_sp") || !step(move_money(a, b, 7)) ||
        !step("SAVEPOINT inner_sp") || !step(journal_row()) || !step("ROLLBACK TO inner_sp") ||
        !step(move_money(b, a, 3)) || !step("RELEASE inner_sp") || !step("ROLLBACK TO outer_sp") ||
        !step(journal_row()) || !step("RELEASE outer_sp") || !step("COMMIT")) {
      return abandon();
    }
    ++journal_rows_;
    return true;
  }

  // A passive checkpoint, and now and then a connection closed (which checkpoints and, with no other
  // snapshot open, starts the log again and truncates it) and a new one made.
  bool checkpoint() {
    if (!step("PRAGMA wal_checkpoint(PASSIVE)")) return abandon();
    if (rng_() % 4 == 0) {
      connection_->close();
      auto c = db_->connect();
      if (!c.ok()) {
        fail("connect: " + c.error().to_string());
        return false;
      }
      connection_ = *c;
    }
    return read_snapshot();
  }

  bool schema_change() {
    const bool create = rng_() % 2 == 0;
    if (!step(create ? "CREATE INDEX IF NOT EXISTS journal_n ON journal(n)" : "DROP INDEX IF EXISTS journal_n")) {
      return abandon();
    }
    return transfer();
  }

  bool read_snapshot() {
    Outcome total, count1, count2, rows;
    // Plain BEGIN takes the write lock at once; a reader's snapshot begins with its first read.
    if (!step("BEGIN DEFERRED") || !step("SELECT sum(balance), count(*) FROM accounts", &total) ||
        !step("SELECT count(*), max(id) FROM journal", &count1) ||
        !step("SELECT count(*) FROM journal WHERE n >= 0 AND length(pad) >= 50", &rows)) {
      return abandon();
    }
    std::this_thread::yield();
    if (!step("SELECT count(*), max(id) FROM journal", &count2) || !step("COMMIT")) return abandon();
    if (total.first() != expected_total()) fail("accounts total " + total.first() + ", expected " + expected_total());
    if (count1.first() != count2.first())
      fail("journal moved inside a snapshot: " + count1.first() + " then " + count2.first());
    if (count1.first().substr(0, count1.first().find('|')) != rows.first()) {
      fail("journal rows " + rows.first() + " disagree with its count " + count1.first());
    }
    return true;
  }

  std::shared_ptr<Database> db_;
  int index_;
  std::mt19937_64 rng_;
  StressReport& report_;
  std::mutex& report_mutex_;
  std::shared_ptr<Connection> connection_;
  bool failed_ = false;
  std::int64_t transfers_ = 0, journal_rows_ = 0, busy_ = 0;
};

// Runs the threads on `db` (its tables made by prepare_database) and checks what they left behind.
inline StressReport run_threads(const std::shared_ptr<Database>& db, const StressOptions& options) {
  StressReport report;
  std::mutex report_mutex;
  std::vector<std::thread> threads;
  for (int i = 0; i < options.threads; ++i) {
    threads.emplace_back([&, i] { Worker(db, i, report, report_mutex)(options.operations); });
  }
  for (std::thread& t : threads) t.join();
  auto c = db->connect();
  if (!c.ok()) {
    report.failures.push_back("connect: " + c.error().to_string());
    return report;
  }
  const std::string total = run(**c, "SELECT sum(balance), count(*) FROM accounts").first();
  if (total != expected_total()) report.failures.push_back("final total " + total);
  const std::string journal = run(**c, "SELECT count(*) FROM journal").first();
  if (journal != std::to_string(report.journal_rows)) {
    report.failures.push_back("journal holds " + journal + " rows, writers committed " +
                              std::to_string(report.journal_rows));
  }
  const std::string integrity = run(**c, "PRAGMA integrity_check").first();
  if (integrity != "ok") report.failures.push_back("integrity_check: " + integrity);
  return report;
}

}  // namespace quorl::stress
