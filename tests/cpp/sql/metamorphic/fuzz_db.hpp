// FuzzDb: a fresh in-memory database driven through the engine's API (Connection, Statement), one
// statement at a time, with every outcome kept as a value: the rows, or the error and whether it is a
// fault of the engine itself (an internal error, a corrupt database, an escaped invariant failure, a
// statement that never ends) rather than an error the SQL asked for.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/api/connection.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::metamorphic {

using Row = std::vector<core::Value>;
using Rows = std::vector<Row>;

struct Outcome {
  bool ok = false;
  Rows rows;
  std::string error;   // the error's display text when !ok
  bool fault = false;  // the error is the engine's own fault
};

class FuzzDb {
 public:
  // A new, empty database in memory.
  FuzzDb();
  // The database file at `path` (created when absent), through the operating system's files; none
  // when it does not open (the error in `error`).
  static std::optional<FuzzDb> open_file(const std::string& path, std::string& error);
  // A second connection to the same database (its own pager and cache, the shared log).
  FuzzDb another_connection() const;

  // Runs the first statement of `sql` to its end with `params` bound at 1, 2, ...
  Outcome run(std::string_view sql, const std::vector<core::Value>& params = {});
  // Prepares the statement once and runs it `times` times, reset in between: the outcome of each run.
  std::vector<Outcome> run_repeatedly(std::string_view sql, int times);
  // Runs every statement, ordinary errors ignored; the first fault's text is returned ("" when none).
  std::string run_all(const std::vector<std::string>& statements);
  // The EXPLAIN QUERY PLAN text of the statement `sql`, or "error: " and the error's text.
  std::string query_plan(std::string_view sql);

 private:
  explicit FuzzDb(std::shared_ptr<Connection> conn) : conn_(std::move(conn)) {}
  std::shared_ptr<Connection> conn_;
};

// A new, empty directory for a case's database files, removed with everything in it when the object
// goes. On a memory-backed file system where there is one: the files' syncs cost nothing there.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& purpose);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  // The path of a file named `name` inside the directory.
  std::string file(const std::string& name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

// More rows than any generated query can make: a statement that goes on past it is a fault.
inline constexpr std::size_t kRowLimit = 200000;

}  // namespace quorl::metamorphic
