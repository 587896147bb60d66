// Running SQL text in the benchmarks: a failure ends the benchmark program with its message, since a
// figure measured after a failed set-up would mean nothing.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/api/statement.hpp"

namespace quorl::bench {

[[noreturn]] inline void die(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

template <class T>
T must(EngineResult<T> r, const char* what) {
  if (!r.ok()) die(std::string(what) + ": " + r.error().to_string());
  return std::move(*r);
}

// Steps to the end; the first column of the last row (0 without a row).
inline EngineResult<std::int64_t> run_to_end(Statement& s) {
  std::int64_t last = 0;
  for (;;) {
    MERIDRA_TRY(StepResult r, s.step());
    switch (r) {
      case StepResult::Row: last = s.row_value(0).is_integer() ? s.row_value(0).as_integer() : 0; break;
      case StepResult::IO: MERIDRA_CHECK(s.run_once()); break;
      case StepResult::Done: return last;
      case StepResult::Busy: return meridra::common::Err{EngineError::busy()};
      case StepResult::Interrupt: return meridra::common::Err{EngineError::internal("interrupted")};
    }
  }
}

// Prepares and runs one statement to its end; a failure ends the program.
inline void execute(Connection& c, const std::string& sql) {
  auto s = must(c.prepare(sql), sql.c_str());
  (void)must(run_to_end(*s), sql.c_str());
}

// A connection to a new database in memory whose page cache holds `cache_pages` pages.
inline std::shared_ptr<Connection> memory_database(int cache_pages) {
  auto c = must(must(Database::open_memory(), "open")->connect(), "connect");
  execute(*c, "PRAGMA cache_size = " + std::to_string(cache_pages));
  return c;
}

// Inserts the rows 1 .. n through `sql`, each with its number bound to ?1; a failure ends the program.
inline void insert_numbers(Connection& c, const char* sql, std::int64_t n) {
  auto insert = must(c.prepare(sql), sql);
  for (std::int64_t i = 1; i <= n; ++i) {
    insert->reset();
    insert->bind_at(1, core::Value::integer(i));
    (void)must(run_to_end(*insert), sql);
  }
}

// Times `sql` run to its end once per iteration; its first column must be `expected`.
inline void count_rows(benchmark::State& state, Connection& c, const std::string& sql, std::int64_t expected) {
  auto s = must(c.prepare(sql), sql.c_str());
  for (auto _ : state) {
    s->reset();
    auto r = run_to_end(*s);
    if (!r.ok() || *r != expected) {
      state.SkipWithError(r.ok() ? ("wrong count " + std::to_string(*r)).c_str() : r.error().to_string().c_str());
      return;
    }
  }
}

// Times `s` run once per iteration with a key from 1 to `rows` bound to ?1; a stride coprime with the
// row count visits keys all over the tree, not one hot path. With `returns_key` the statement's first
// column must be the key.
inline void run_keyed(benchmark::State& state, Statement& s, std::int64_t rows, bool returns_key) {
  std::int64_t key = 1;
  for (auto _ : state) {
    s.reset();
    s.bind_at(1, core::Value::integer(key));
    auto r = run_to_end(s);
    if (!r.ok() || (returns_key && *r != key)) {
      state.SkipWithError(r.ok() ? "key not found" : r.error().to_string().c_str());
      return;
    }
    key = (key + 7919) % rows + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

// Times `sql` (a write that must change `expected` rows, by changes()) run once per iteration inside a
// transaction rolled back untimed, so that every iteration finds the same rows.
inline void time_rolled_back(benchmark::State& state, Connection& c, const std::string& sql, std::int64_t expected) {
  auto write = must(c.prepare(sql), "write");
  auto begin = must(c.prepare("BEGIN"), "begin");
  auto rollback = must(c.prepare("ROLLBACK"), "rollback");
  auto count = must(c.prepare("SELECT changes()"), "changes");
  for (auto _ : state) {
    state.PauseTiming();
    begin->reset();
    (void)must(run_to_end(*begin), "begin");
    state.ResumeTiming();
    write->reset();
    auto r = run_to_end(*write);
    state.PauseTiming();
    count->reset();
    auto changed = run_to_end(*count);
    rollback->reset();
    (void)must(run_to_end(*rollback), "rollback");
    state.ResumeTiming();
    if (!r.ok() || !changed.ok() || *changed != expected) {
      state.SkipWithError(r.ok() ? "wrong row count" : r.error().to_string().c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * expected);
}

}  // namespace quorl::bench
