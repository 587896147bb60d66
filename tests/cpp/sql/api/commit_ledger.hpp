// The ledger of the tests of processes that take over, keep or must not drop each other's locks: a
// counter c.n and the rows of r, which every transaction adds to. The test counts each commit that
// reported success (children report theirs through a pipe), and at the end a process of its own opens
// the file and finds exactly what was counted, with the file intact.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "sql/core/io/fault_point.hpp"

namespace quorl::testing {

struct Ledger {
  std::int64_t n = 0;
  std::int64_t rows = 0;
};

inline void create_ledger(const std::string& path) {
  auto c = open_connection(path);
  for (const char* sql : {"CREATE TABLE c(n INTEGER)", "INSERT INTO c VALUES (0)",
                          "CREATE TABLE r(k INTEGER PRIMARY KEY, who INTEGER, pad BLOB)"}) {
    if (query_text(*c, sql) != "") throw std::runtime_error(std::string("ledger set-up failed: ") + sql);
  }
}

// The statements of one ledger transaction after its BEGIN: n grows by `delta`, and `rows` rows of
// `pad` bytes are added by `who`; "" when each ran, else the first error.
inline std::string ledger_writes(Connection& c, std::int64_t delta, int rows, int who, int pad = 40) {
  std::string r = query_text(c, "UPDATE c SET n = n + " + std::to_string(delta));
  for (int i = 0; i < rows && r.empty(); ++i) {
    r = query_text(c, "INSERT INTO r(who, pad) VALUES (" + std::to_string(who) + ", randomblob(" +
                          std::to_string(pad) + "))");
  }
  return r;
}

// A whole ledger transaction, retried while it is refused as busy; true once it committed.
inline bool ledger_commit(Connection& c, std::int64_t delta, int rows, int who, int pad = 40) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!run_retrying(c, "BEGIN IMMEDIATE")) return false;
    std::string r = ledger_writes(c, delta, rows, who, pad);
    if (r.empty()) r = query_text(c, "COMMIT");
    if (r.empty()) return true;
    (void)query_text(c, "ROLLBACK");
    if (r != testing::busy_text()) {
      std::fprintf(stderr, "ledger transaction: %s\n", r.c_str());
      return false;
    }
  }
  return false;
}

// One writer of a race, in a process of its own: opens the file (and signals `opened`, then waits for
// `start`, when given), begins (stopping at the fault place `stop_at` when given), reports on `first`
// whether it got the write lock (1) or was refused as busy (0), then either writes n + 1 and `rows` rows,
// waits for `go` and commits (having got it), or waits for `go` and commits the same with retries. Reports
// 1 on `done` once committed.
inline int ledger_racer(const std::string& path, const char* stop_at, int rows, int who, const Pipe& first,
                        const Pipe& go, const Pipe& done, const Pipe* opened = nullptr,
                        const Pipe* start = nullptr) {
  auto c = open_connection(path);
  if (opened) opened->send();
  if (start) start->wait();
  if (stop_at) core::arm_fault_point(stop_at, core::FaultAction::Stop);
  const std::string begun = query_text(*c, "BEGIN IMMEDIATE");
  core::disarm_fault_point();
  if (!begun.empty() && begun != testing::busy_text()) return failed(2, "BEGIN: " + begun);
  first.send_number(begun.empty() ? 1 : 0);
  if (begun.empty()) {
    if (const std::string r = ledger_writes(*c, 1, rows, who); !r.empty()) return failed(3, "writes: " + r);
    go.wait();
    if (const std::string r = query_text(*c, "COMMIT"); !r.empty()) return failed(4, "COMMIT: " + r);
  } else {
    go.wait();
    if (!ledger_commit(*c, 1, rows, who)) return 5;
  }
  done.send_number(1);
  return 0;
}

// The rows of `sql`, retried for up to 20 seconds while it is refused as busy (a file whose snapshots can
// never begin again is refused so for ever).
inline std::string read_retrying(Connection& c, const std::string& sql) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::string r = query_text(c, sql);
  while (r == testing::busy_text() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    r = query_text(c, sql);
  }
  return r;
}

// What a fresh process finds in the file: "<n>|<rows>|<integrity_check>".
inline std::string ledger_state(Connection& c) {
  return read_retrying(c, "SELECT (SELECT n FROM c), (SELECT count(*) FROM r)") + "|" +
         read_retrying(c, "PRAGMA integrity_check");
}

inline std::string ledger_text(const Ledger& want) {
  return std::to_string(want.n) + "|" + std::to_string(want.rows) + "|ok";
}

// Whether a process of its own, opening the file at `path` afresh, finds `want` in it (a mismatch is
// printed).
inline bool ledger_holds(const std::string& path, const Ledger& want) {
  const pid_t checker = spawn([&] {
    auto c = open_connection(path);
    const std::string found = ledger_state(*c);
    if (found == ledger_text(want)) return 0;
    return failed(1, "the file holds " + found + ", the commits that reported success " + ledger_text(want));
  });
  return exit_status(checker) == 0;
}

}  // namespace quorl::testing
