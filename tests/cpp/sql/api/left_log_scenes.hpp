// The scenes of the tests of logs that processes left beside a database file: a writer killed with its
// log, refusals that name the file, the bytes of a closed file, and a file of many tables whose every
// table has a page of its own (so that a log changes as many pages as the test asks).
#pragma once

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "commit_ledger.hpp"

namespace quorl::testing {

inline const char* const kLedgerTables[] = {"CREATE TABLE c(n INTEGER)", "INSERT INTO c VALUES (0)",
                                            "CREATE TABLE r(k INTEGER PRIMARY KEY, who INTEGER, pad BLOB)"};

// A writer of the file at `path` that commits `commits` ledger transactions (n + 1, one row of 300 bytes)
// and is killed without closing; a checkpoint copies the log into the file after the first `copied`.
// With `brand_new` the writer makes the file and its tables itself (the file is page 1 alone, and every
// table and commit is in the log), else the file is a closed ledger already. What the commits add.
inline Ledger leave_log(const std::string& path, bool brand_new, int copied, int commits) {
  const pid_t writer = spawn([&] {
    auto c = open_connection(path);
    if (brand_new) {
      for (const char* sql : kLedgerTables) {
        if (!query_text(*c, sql).empty()) return 2;
      }
    }
    for (int i = 0; i < commits; ++i) {
      if (!ledger_commit(*c, 1, 1, 1, 300)) return 3;
      if (i + 1 == copied && query_text(*c, "PRAGMA wal_checkpoint").rfind("0|", 0) != 0) return 4;
    }
    ::kill(::getpid(), SIGKILL);
    return 5;
  });
  if (exit_status(writer) != 128 + SIGKILL) throw std::runtime_error("the writer was not killed");
  return Ledger{commits, commits};
}

// Moves the log and the index beside `from` beside `to`, named after it.
inline void move_log(const std::string& from, const std::string& to) {
  std::filesystem::rename(from + "-wal", to + "-wal");
  std::filesystem::rename(from + "-wal-index", to + "-wal-index");
}

inline bool refusal_naming(const std::string& error, const std::string& path) {
  return error.find("Locking error: ") != std::string::npos && error.find(path) != std::string::npos;
}

// Whether an open of `path` in a process of its own is refused with a locking error that names it.
inline bool open_refused(const std::string& path) {
  const pid_t opener = spawn([&] {
    auto db = Database::open_file(std::make_shared<core::FileIo>(), path);
    if (db.ok()) return failed(1, "opened " + path);
    return refusal_naming(db.error().to_string(), path) ? 0 : failed(2, "open: " + db.error().to_string());
  });
  return exit_status(opener) == 0;
}

inline std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void put_file_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A database of `tables` tables t0, t1, ..., each with one row (k 1, v 0) and a page of its own.
inline void create_tables(const std::string& path, int tables) {
  auto c = open_connection(path);
  for (int t = 0; t < tables; ++t) {
    const std::string name = "t" + std::to_string(t);
    for (const std::string& sql : {"CREATE TABLE " + name + "(k INTEGER PRIMARY KEY, v INTEGER, pad BLOB)",
                                   "INSERT INTO " + name + " VALUES (1, 0, zeroblob(200))"}) {
      if (!query_text(*c, sql).empty()) throw std::runtime_error("set-up failed: " + sql);
    }
  }
}

// Adds `delta` to v of each table of create_tables in turn, one commit each (retried while busy); before
// the commit of table t, `before(t)` runs (false ends it). Whether every commit reported success.
inline bool update_tables(Connection& c, int tables, int delta, const std::function<bool(int)>& before = {}) {
  for (int t = 0; t < tables; ++t) {
    if (before && !before(t)) return false;
    if (!run_retrying(c, "UPDATE t" + std::to_string(t) + " SET v = v + " + std::to_string(delta))) return false;
  }
  return true;
}

// What the tables of create_tables hold: "<rows>:<sum of v>" for each, in order, then integrity_check.
inline std::string tables_state(Connection& c, int tables) {
  std::string sql = "SELECT ''";
  for (int t = 0; t < tables; ++t) {
    const std::string name = "t" + std::to_string(t);
    sql += " || (SELECT count(*) || ':' || total(v) || ' ' FROM " + name + ")";
  }
  return read_retrying(c, sql) + "|" + read_retrying(c, "PRAGMA integrity_check");
}

// The state tables_state gives for the sums of v `sums` (one row each, except where `rows` says).
inline std::string tables_text(const std::vector<int>& sums, const std::vector<int>& rows = {}) {
  std::string out;
  for (std::size_t t = 0; t < sums.size(); ++t) {
    out += std::to_string(t < rows.size() ? rows[t] : 1) + ":" + std::to_string(sums[t]) + ".0 ";
  }
  return out + "|ok";
}

// Whether a process of its own, opening `path` afresh, finds `want` (tables_text) in its tables.
inline bool tables_hold(const std::string& path, const std::string& want, int tables) {
  const pid_t checker = spawn([&] {
    auto c = open_connection(path);
    const std::string found = tables_state(*c, tables);
    return found == want ? 0 : failed(1, path + " holds " + found + ", the commits that reported success " + want);
  });
  return exit_status(checker) == 0;
}

}  // namespace quorl::testing
