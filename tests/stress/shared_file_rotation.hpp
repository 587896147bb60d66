// The README's rotation of a database file under load: worker processes open app.db, commit orders (each
// in a transaction that reads the file's own number from meta, inserts its row and adds it to the totals),
// close and open again, while the rotator, every `rotate_every` seconds, makes a new file with the
// application's own set-up statements under another name, moves app.db to old-<number>.db and the new
// file to app.db. The processes that have the old file open write on into it; the others are refused until
// they closed. Every order a worker saw committed is reported with the file it read its number from; at
// the end each file must hold exactly the orders reported for it, its totals must add up, it must pass
// integrity_check, and nothing may lie beside any file. Shared by the short test and the long stress run.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/api/statement.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql_threads_stress.hpp"

namespace quorl::stress {

struct RotationOptions {
  int workers = 8;
  double rotate_every = 1.5;  // seconds
  double seconds = 12;        // of load
};

struct RotationReport {
  std::vector<std::string> failures;
  std::int64_t orders = 0;     // reported committed
  int rotations = 0;
  std::int64_t refusals = 0;   // opens refused (the file replaced under open processes) or busy
};

namespace rotation {

// One order a worker saw committed: the file's number, the worker, its sequence number, the amount.
struct Ack {
  std::int64_t file, worker, seq, amount;
};

// The rows of `sql` joined by '|' per row and '\n' between rows, or "error: <text>".
inline std::string text_of(Connection& c, const std::string& sql) {
  const Outcome out = run(c, sql);
  if (out.error) return "error: " + out.error->to_string();
  std::string text;
  for (const std::string& row : out.rows) text += (text.empty() ? "" : "\n") + row;
  return text;
}

inline bool is_error(const std::string& r) { return r.rfind("error: ", 0) == 0; }
inline bool is_busy(const std::string& r) { return r == "error: " + EngineError::busy().to_string(); }

// The application's set-up statements, and the file's number.
inline std::string make_file(const std::string& path, std::int64_t number) {
  auto db = Database::open_file(std::make_shared<core::FileIo>(), path);
  if (!db.ok()) return db.error().to_string();
  auto c = (*db)->connect();
  if (!c.ok()) return c.error().to_string();
  for (const std::string& sql :
       {std::string("CREATE TABLE meta(id INTEGER)"), "INSERT INTO meta VALUES (" + std::to_string(number) + ")",
        std::string("CREATE TABLE orders(k INTEGER PRIMARY KEY, worker INTEGER, seq INTEGER, amount INTEGER, "
                    "note BLOB)"),
        std::string("CREATE INDEX orders_by_worker ON orders(worker, seq)"),
        std::string("CREATE TABLE totals(n INTEGER, amount INTEGER)"),
        std::string("INSERT INTO totals VALUES (0, 0)")}) {
    if (const std::string r = text_of(**c, sql); is_error(r)) return sql + ": " + r;
  }
  return "";
}

// One worker process: orders until `deadline`, each committed one written to `acks`; 0, or 1 after a
// failure (printed).
inline int worker(const std::string& app, int who, std::chrono::steady_clock::time_point deadline, int acks) {
  std::mt19937 random(static_cast<unsigned>(who * 7919 + ::getpid()));
  std::int64_t seq = 0;
  auto fail = [&](const std::string& what) {
    std::fprintf(stderr, "worker %d: %s\n", who, what.c_str());
    return 1;
  };
  while (std::chrono::steady_clock::now() < deadline) {
    // Opened without making the file: between the rotation's two moves the path names none.
    auto db = Database::open_file(std::make_shared<core::FileIo>(), app, 0);
    if (!db.ok()) {
      const std::string e = db.error().to_string();
      const bool expected = e == EngineError::busy().to_string() ||
                            e.find("database file was replaced while another process has the file") !=
                                std::string::npos ||
                            e.find("No such file") != std::string::npos;
      if (!expected) return fail("open: " + e);
      const Ack refused{0, who, 0, 0};  // amount 0: a refusal, no order
      if (::write(acks, &refused, sizeof refused) != static_cast<ssize_t>(sizeof refused)) return fail("ack pipe");
      std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 1500));
      continue;
    }
    auto connected = (*db)->connect();
    if (!connected.ok()) return fail("connect: " + connected.error().to_string());
    Connection& c = **connected;
    const int orders = 1 + static_cast<int>(random() % 25);
    for (int i = 0; i < orders && std::chrono::steady_clock::now() < deadline;) {
      const std::int64_t amount = 1 + static_cast<std::int64_t>(random() % 1000);
      std::string r = text_of(c, "BEGIN IMMEDIATE");
      std::string file;
      if (r.empty()) file = r = text_of(c, "SELECT id FROM meta");
      if (!is_error(r)) {
        r = text_of(c, "INSERT INTO orders(worker, seq, amount, note) VALUES (" + std::to_string(who) + ", " +
                           std::to_string(seq) + ", " + std::to_string(amount) + ", randomblob(" +
                           std::to_string(20 + random() % 400) + "))");
      }
      if (r.empty()) r = text_of(c, "UPDATE totals SET n = n + 1, amount = amount + " + std::to_string(amount));
      if (r.empty()) r = text_of(c, "COMMIT");
      if (r.empty()) {
        const Ack ack{std::stoll(file), who, seq, amount};
        if (::write(acks, &ack, sizeof ack) != static_cast<ssize_t>(sizeof ack)) return fail("ack pipe");
        ++seq;
        ++i;
        continue;
      }
      (void)text_of(c, "ROLLBACK");
      if (!is_busy(r)) return fail("order: " + r);
      std::this_thread::sleep_for(std::chrono::microseconds(100 + random() % 400));
    }
    // Closed: the connection, then the database (the last process to close empties the log).
  }
  return 0;
}

}  // namespace rotation

// Runs the rotation in the folder `dir` (which must be empty) and checks every file afterwards.
inline RotationReport run_rotation(const std::filesystem::path& dir, const RotationOptions& options) {
  namespace fs = std::filesystem;
  using rotation::Ack;
  RotationReport report;
  const std::string app = (dir / "app.db").string();
  std::int64_t current = 0;
  if (std::string e = rotation::make_file((dir / "new-0.db").string(), 0); !e.empty()) {
    report.failures.push_back("set-up: " + e);
    return report;
  }
  fs::rename(dir / "new-0.db", app);
  int acks[2];
  if (::pipe(acks) != 0) {
    report.failures.push_back("pipe");
    return report;
  }
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::milliseconds(static_cast<int>(options.seconds * 1000));
  std::vector<pid_t> workers;
  std::fflush(nullptr);
  for (int w = 0; w < options.workers; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(acks[0]);
      int status = 1;
      try {
        status = rotation::worker(app, w, deadline, acks[1]);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "worker %d: %s\n", w, e.what());
      }
      std::fflush(nullptr);
      ::_exit(status);
    }
    workers.push_back(pid);
  }
  ::close(acks[1]);
  std::map<std::int64_t, std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t>> acked;  // file: orders
  auto drain = [&](int timeout_ms) {
    struct pollfd ready {acks[0], POLLIN, 0};
    if (::poll(&ready, 1, timeout_ms) != 1) return false;
    Ack batch[256];
    const ssize_t n = ::read(acks[0], batch, sizeof batch);
    if (n <= 0) return false;
    for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof(Ack)); ++i) {
      const Ack& a = batch[i];
      if (a.amount == 0) {
        ++report.refusals;
        continue;
      }
      if (!acked[a.file].emplace(std::pair{a.worker, a.seq}, a.amount).second) {
        report.failures.push_back("order acknowledged twice");
      }
      ++report.orders;
    }
    return true;
  };
  auto next_rotation = start + std::chrono::milliseconds(static_cast<int>(options.rotate_every * 1000));
  while (std::chrono::steady_clock::now() < deadline) {
    drain(5);
    if (std::chrono::steady_clock::now() < next_rotation) continue;
    const std::int64_t next = current + 1;
    const fs::path made = dir / ("new-" + std::to_string(next) + ".db");
    if (std::string e = rotation::make_file(made.string(), next); !e.empty()) {
      report.failures.push_back("make file: " + e);
      break;
    }
    fs::rename(app, dir / ("old-" + std::to_string(current) + ".db"));
    fs::rename(made, app);
    current = next;
    ++report.rotations;
    next_rotation += std::chrono::milliseconds(static_cast<int>(options.rotate_every * 1000));
  }
  while (drain(200)) {
  }
  for (const pid_t pid : workers) {
    int status = 0;
    (void)::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report.failures.push_back("a worker failed");
  }
  while (drain(0)) {
  }
  ::close(acks[0]);

  // Every process closed normally: nothing lies beside any file.
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string file = entry.path().filename().string();
    if (file.ends_with("-wal") || file.ends_with("-wal-index")) {
      report.failures.push_back("left beside a file: " + file);
    }
  }
  // Every file: exactly the orders acknowledged for it, its totals, intact.
  for (std::int64_t number = 0; number <= current; ++number) {
    const std::string path = number == current ? app : (dir / ("old-" + std::to_string(number) + ".db")).string();
    const std::string name = fs::path(path).filename().string() + " (file " + std::to_string(number) + ")";
    auto db = Database::open_file(std::make_shared<core::FileIo>(), path, 0);
    if (!db.ok()) {
      report.failures.push_back(name + ": open: " + db.error().to_string());
      continue;
    }
    auto c = (*db)->connect();
    if (!c.ok()) {
      report.failures.push_back(name + ": connect: " + c.error().to_string());
      continue;
    }
    const auto& want = acked[number];
    std::int64_t sum = 0;
    std::string rows;
    for (const auto& [key, amount] : want) {
      sum += amount;
      rows += (rows.empty() ? "" : "\n") + std::to_string(key.first) + "|" + std::to_string(key.second) + "|" +
              std::to_string(amount);
    }
    const std::string found_meta = rotation::text_of(**c, "SELECT id FROM meta");
    const std::string found_rows =
        rotation::text_of(**c, "SELECT worker, seq, amount FROM orders ORDER BY worker, seq");
    const std::string found_totals = rotation::text_of(**c, "SELECT n, amount FROM totals");
    const std::string integrity = rotation::text_of(**c, "PRAGMA integrity_check");
    if (found_meta != std::to_string(number)) report.failures.push_back(name + ": meta says " + found_meta);
    if (found_rows != rows) {
      const auto count = [](const std::string& s) { return s.empty() ? 0 : 1 + std::count(s.begin(), s.end(), '\n'); };
      report.failures.push_back(name + ": holds " + std::to_string(count(found_rows)) + " orders, " +
                                std::to_string(want.size()) + " were acknowledged for it, and they differ");
    }
    if (found_totals != std::to_string(want.size()) + "|" + std::to_string(sum)) {
      report.failures.push_back(name + ": totals " + found_totals);
    }
    if (integrity != "ok") report.failures.push_back(name + ": integrity_check: " + integrity.substr(0, 200));
  }
  return report;
}

}  // namespace quorl::stress
