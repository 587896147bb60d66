// The bank of the tests of processes that share a database file: 32 accounts whose balances sum to
// 32,000, each change of a balance recorded in `moves` by a trigger, so that every committed state has each
// balance equal to 1000 plus its moves; transfers that keep the sum, and a check of all of it in one read.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "api_fixture.hpp"
#include "child_process.hpp"

namespace quorl::testing {

inline void create_accounts(const std::string& path) {
  auto c = open_connection(path);
  for (const char* sql : {
           "CREATE TABLE acct(id INTEGER PRIMARY KEY, bal INTEGER NOT NULL, pad BLOB)",
           "CREATE TABLE moves(n INTEGER PRIMARY KEY, id INTEGER, delta INTEGER, pad BLOB)",
           "CREATE TABLE filler(b BLOB)",
           "CREATE TRIGGER record AFTER UPDATE OF bal ON acct BEGIN "
           "INSERT INTO moves(id, delta, pad) VALUES (new.id, new.bal - old.bal, randomblob(200)); END",
       }) {
    ASSERT_EQ(query_text(*c, sql), "") << sql;
  }
  std::string accounts = "INSERT INTO acct VALUES (1, 1000, randomblob(500))";
  for (int id = 2; id <= 32; ++id) accounts += ", (" + std::to_string(id) + ", 1000, randomblob(500))";
  ASSERT_EQ(query_text(*c, accounts), "");
}

// The number of moves, the accounts whose balance disagrees with their moves, and the sum of balances,
// in one read transaction.
constexpr char kCheck[] =
    "SELECT (SELECT count(*) FROM moves), (SELECT count(*) FROM acct a WHERE bal != 1000 + "
    "coalesce((SELECT sum(delta) FROM moves m WHERE m.id = a.id), 0)), (SELECT sum(bal) FROM acct)";

inline std::string checked_read(Connection& c) {
  std::string out;
  if (!run_retrying(c, "BEGIN DEFERRED")) return "BEGIN failed";
  out = query_text(c, kCheck);
  (void)query_text(c, "COMMIT");
  return out;
}

inline std::string consistent(std::int64_t moves) { return std::to_string(moves) + "|0|32000"; }

// One transfer of `amount` from account `a` to `b` (two moves), with `fill` bytes of other pages changed
// in the same transaction.
inline bool transfer(Connection& c, int a, int b, int amount, int fill) {
  for (int attempt = 0; attempt < 20000; ++attempt) {
    if (!run_retrying(c, "BEGIN IMMEDIATE")) return false;
    std::string r = query_text(c, "UPDATE acct SET bal = bal - " + std::to_string(amount) +
                                      " WHERE id = " + std::to_string(a));
    if (r.empty()) r = query_text(c, "UPDATE acct SET bal = bal + " + std::to_string(amount) +
                                         " WHERE id = " + std::to_string(b));
    if (r.empty() && fill > 0) {
      r = query_text(c, "INSERT INTO filler VALUES (randomblob(" + std::to_string(fill) + "))");
    }
    if (r.empty()) r = query_text(c, "COMMIT");
    if (r.empty()) return true;
    (void)query_text(c, "ROLLBACK");
    if (r != testing::busy_text()) {
      std::fprintf(stderr, "transfer: %s\n", r.c_str());
      return false;
    }
  }
  return false;
}

inline std::int64_t moves_now(Connection& c) {
  std::string n = query_text(c, "SELECT count(*) FROM moves");
  return n.empty() || n[0] == 'e' ? -1 : std::stoll(n);
}

}  // namespace quorl::testing
