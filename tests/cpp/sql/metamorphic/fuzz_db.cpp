/*
 * Runs SQL through the engine's connection and turns the ways a statement can end into an Outcome:
 * rows, an ordinary error, or a fault of the engine. Both run() and run_repeatedly() prepare a
 * statement and hand it to step_all(), which drives it to its end; exceptions that escape are
 * caught there and recorded as faults. The database itself is held only through the connection,
 * from which another_connection() reaches it. ScratchDir supplies separate directories for tests
 * that need database files.
 */
#include "fuzz_db.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "common/invariant.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql/core/api/statement.hpp"

namespace quorl::metamorphic {

namespace {

bool is_fault(const EngineError& e) {
  return e.kind() == EngineError::Kind::InternalError || e.kind() == EngineError::Kind::Corrupt;
}

Outcome failed(const EngineError& e) {
  // The outcome starts empty, so rows read before the error are not reported.
  Outcome o;
  o.error = e.to_string();
  o.fault = is_fault(e);
  return o;
}

Outcome fault(std::string text) {
  Outcome o;
  o.error = std::move(text);
  o.fault = true;
  return o;
}

}  // namespace

FuzzDb::FuzzDb() {
  auto db = Database::open_memory();
  MERIDRA_INVARIANT(db.ok(), "an in-memory database opens");
  auto conn = (*db)->connect();
  MERIDRA_INVARIANT(conn.ok(), "a connection to it");
  // Only the connection is stored; the local database handle goes away when the constructor
  // returns.
  conn_ = *conn;
}

std::optional<FuzzDb> FuzzDb::open_file(const std::string& path, std::string& error) {
  auto db = Database::open_file(std::make_shared<core::FileIo>(), path);
  // Failing to open a file is reported to the caller, while the in-memory constructor treats a
  // failure as a broken invariant.
  if (!db.ok()) {
    error = db.error().to_string();
    return std::nullopt;
  }
  auto conn = (*db)->connect();
  if (!conn.ok()) {
    error = conn.error().to_string();
    return std::nullopt;
  }
  return FuzzDb(*conn);
}

ScratchDir::ScratchDir(const std::string& purpose) {
  static int counter = 0;
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                               : std::filesystem::temp_directory_path();
  // The process id separates concurrent processes and the counter separates directories within
  // one. Purpose "log" in process 812 gives quorl-metamorphic-log812-0 first. Process ids are
  // reused, so anything left under the same name is removed before the directory is created.
  dir_ = base / ("quorl-metamorphic-" + purpose + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The overload with an error code is used because an exception must not leave a destructor.
  std::filesystem::remove_all(dir_, ignored);
}

FuzzDb FuzzDb::another_connection() const {
  auto conn = conn_->database()->connect();
  MERIDRA_INVARIANT(conn.ok(), "a second connection");
  return FuzzDb(*conn);
}

namespace {

// Steps a prepared statement to its end.
Outcome step_all(Statement& s) {
  Outcome out;
  for (;;) {
    auto r = s.step();
    if (!r.ok()) return failed(r.error());
    // The statement is waiting for input or output: run one round of it, then step again. No row
    // has been produced yet.
    if (*r == StepResult::IO) {
      auto io = s.run_once();
      if (!io.ok()) return failed(io.error());
      continue;
    }
    // Busy ends the run as an error; there is no waiting or retrying here.
    if (*r == StepResult::Busy) return failed(EngineError::busy());
    if (*r != StepResult::Row) break;
    // The check comes before the row is stored, so exactly kRowLimit rows still pass and the next
    // one is the fault.
    if (out.rows.size() >= kRowLimit) return fault("more than " + std::to_string(kRowLimit) + " rows");
    Row row;
    for (std::size_t i = 0; i < s.column_count(); ++i) row.push_back(s.row_value(i));
    out.rows.push_back(std::move(row));
  }
  out.ok = true;
  return out;
}

}  // namespace

std::vector<Outcome> FuzzDb::run_repeatedly(std::string_view sql, int times) {
  std::vector<Outcome> outs;
  try {
    auto prepared = conn_->prepare(sql);
    // A statement that does not prepare gives a single outcome, whatever the number of times, so
    // callers cannot assume one entry per run.
    if (!prepared.ok()) return {failed(prepared.error())};
    for (int i = 0; i < times; ++i) {
      if (i > 0) (*prepared)->reset();
      // An error returned by one run does not stop the loop; the next run resets the statement and
      // tries again. An exception does stop it, and its fault becomes the last entry.
      outs.push_back(step_all(**prepared));
    }
  } catch (const meridra::common::InvariantError& e) {
    outs.push_back(fault(std::string("invariant failure escaped: ") + e.what()));
  } catch (const std::exception& e) {
    outs.push_back(fault(std::string("exception escaped: ") + e.what()));
  }
  return outs;
}

Outcome FuzzDb::run(std::string_view sql, const std::vector<core::Value>& params) {
  // MERIDRA_SQL_FUZZ_TRACE=1 writes every statement to standard error before it runs: the last lines
  // before a crash are the case that crashed.
  static const bool trace = std::getenv("MERIDRA_SQL_FUZZ_TRACE") != nullptr;
  // The address tells several connections apart in the trace. The length is given explicitly
  // because a string_view need not end in a null character.
  if (trace) std::fprintf(stderr, "%p: %.*s;\n", static_cast<void*>(this), static_cast<int>(sql.size()), sql.data());
  // An invariant failure is caught at the statement boundary while stepping; one thrown while the
  // statement is prepared reaches us here, and is a fault all the same.
  try {
    auto prepared = conn_->prepare(sql);
    if (!prepared.ok()) return failed(prepared.error());
    Statement& s = **prepared;
    // Parameters are numbered from 1, so params[0] is bound to ?1.
    for (std::size_t i = 0; i < params.size(); ++i) s.bind_at(i + 1, params[i]);
    return step_all(s);
  } catch (const meridra::common::InvariantError& e) {
    return fault(std::string("invariant failure escaped: ") + e.what());
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so its handler must stand before the general one to
    // be reached.
    return fault("out of memory escaped");
  } catch (const std::exception& e) {
    // Nothing else may leave the engine: any other exception would end a caller that only expects
    // error values and the invariant failures.
    return fault(std::string("exception escaped: ") + e.what());
  }
}

std::string FuzzDb::query_plan(std::string_view sql) {
  auto done = conn_->query("EXPLAIN QUERY PLAN " + std::string(sql));
  if (!done.ok()) return "error: " + done.error().to_string();
  // The plan's text is collected from the connection after the query has run, not from result
  // rows.
  return conn_->take_query_plan();
}

std::string FuzzDb::run_all(const std::vector<std::string>& statements) {
  for (const std::string& sql : statements) {
    Outcome o = run(sql);
    // The first fault ends the batch, and the statements after it are not run. The statement is
    // put before the error so that the report shows which one caused it.
    if (o.fault) return sql + "\n  -> " + o.error;
  }
  return "";
}

}  // namespace quorl::metamorphic
