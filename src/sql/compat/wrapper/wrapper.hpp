// The engine wrapper: a thread-safe face over the engine's Database, Connection and Statement for the
// compatibility layer and the CRS database access. Any thread may use any handle: a database makes
// connections on any thread, and each connection, together with the statements prepared on it, sits
// behind one mutex (an engine connection and its statements are used by one thread at a time), so two
// connections of one database run in parallel while two statements of one connection take turns. A
// holder that stops with a broken invariant leaves its handle poisoned and every later user of that
// handle gets MutexLock. Every call completes at once (the engine drives its I/O inline).
//
// It hands on only its own names: the engine's types appear here declared, never defined, so that a user
// of the wrapper sees nothing of the engine's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sql/compat/wrapper/strellum_error.hpp"
#include "sql/compat/wrapper/wrapper_value.hpp"

namespace quorl {
class Connection;
class Database;
class Statement;
namespace core {
struct BuiltinExtension;
class Value;
}  // namespace core
}  // namespace quorl

namespace strellum {

// A value behind a mutex, with a poison flag: a critical section that throws marks the value poisoned
// (and the exception goes on); every later use answers MutexLock. Values may share one mutex (a
// connection and its statements), so that at most one of them is in use at a time.
template <class T>
class Guarded {
 public:
  explicit Guarded(T value, std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>())
      : mutex_(std::move(mutex)), value_(std::move(value)) {}
  // The value goes under the mutex too: a statement's cursors and pages belong to its connection, which
  // another thread may be using.
  ~Guarded() {
    std::lock_guard lock(*mutex_);
    [[maybe_unused]] T gone(std::move(value_));
  }
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  template <class F>
  auto with(F&& f) -> decltype(f(std::declval<T&>())) {
    std::lock_guard lock(*mutex_);
    if (poisoned_) return meridra::common::Err{StrellumError::poisoned()};
    try {
      return f(value_);
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }
  bool poisoned() const {
    std::lock_guard lock(*mutex_);
    return poisoned_;
  }
  const std::shared_ptr<std::mutex>& mutex() const noexcept { return mutex_; }

 private:
  std::shared_ptr<std::mutex> mutex_;
  bool poisoned_ = false;  // guarded by *mutex_
  T value_;
};

using Database = std::shared_ptr<quorl::Database>;
using Connection = std::shared_ptr<Guarded<std::shared_ptr<quorl::Connection>>>;
using Statement = std::shared_ptr<Guarded<std::unique_ptr<quorl::Statement>>>;

// One result row: its values copied out of the statement.
class WrapperRow {
 public:
  explicit WrapperRow(std::vector<WrapperValue> values) : values_(std::move(values)) {}
  std::size_t size() const noexcept { return values_.size(); }
  // A copy of value i. requires: i < size()
  WrapperValue value(std::size_t i) const;

 private:
  std::vector<WrapperValue> values_;
};

struct ColumnInfo {
  std::string name;
  std::optional<std::string> decl_type;  // none for anything but a plain table column with a type
};

struct NoParams {};
using PositionalParams = std::vector<WrapperValue>;
using NamedParams = std::vector<std::pair<std::string, WrapperValue>>;
using Params = std::variant<NoParams, PositionalParams, NamedParams>;

StrellumResult<Database> open_from_bytes(std::span<const std::uint8_t> image);
// A connection with `extensions` registered on it (Database::connect).
StrellumResult<Connection> connect(const Database& database,
                                   std::span<const quorl::core::BuiltinExtension> extensions = {});
StrellumResult<Statement> prepare(const Connection& connection, std::string_view sql);
// Name and declared type per result column; empty for a poisoned statement.
std::vector<ColumnInfo> column_info(const Statement& statement);
// Positional values bind at 1, 2, ...; a named value at the index of the first parameter of exactly
// that name (ExecutionFailure "no bind parameter named `{}` in this prepared statement" without one).
StrellumResult<meridra::common::Unit> bind_parameters(const Statement& statement, const Params& params);
// The next row, or none at the end. A failing step, a busy database or an interrupt is an error: the
// caller never mistakes a cut-off result for a complete one.
StrellumResult<std::optional<WrapperRow>> next_row(const Statement& statement);

// The engine value a bound wrapper value becomes.
quorl::core::Value to_engine_value(const WrapperValue& value);
WrapperValue to_wrapper_value(const quorl::core::Value& value);

}  // namespace strellum
