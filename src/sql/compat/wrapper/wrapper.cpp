/*
 * Opens a database from bytes, connects to it, prepares statements, binds values and steps through
 * rows, turning engine errors into StrellumResult on the way. The handles build on each other: a
 * Database yields a Connection, and prepare() passes that connection's mutex on to the Statement.
 * Work on a connection or a statement runs as a lambda inside Guarded::with(), under that mutex.
 * Such a lambda must not call with() on the same connection or its statements, because std::mutex
 * is not recursive.
 */
#include "sql/compat/wrapper/wrapper.hpp"

#include "common/invariant.hpp"
#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/api/statement.hpp"

namespace strellum {

using meridra::common::Err;
using meridra::common::Unit;
using quorl::core::Value;

WrapperValue to_wrapper_value(const Value& value) {
  switch (value.kind()) {
    case quorl::core::ValueKind::Null: return WrapperValue::null();
    case quorl::core::ValueKind::Integer: return WrapperValue::integer(value.as_integer());
    case quorl::core::ValueKind::Float: return WrapperValue::real(value.as_float());
    // The bytes are copied into a string of the wrapper's own, so the result does not depend on
    // how long the engine value lives.
    case quorl::core::ValueKind::Text: return WrapperValue::text(std::string(value.text_bytes()));
    case quorl::core::ValueKind::Blob: return WrapperValue::blob(value.as_blob());
  }
  return WrapperValue::null();
}

Value to_engine_value(const WrapperValue& value) {
  switch (value.kind()) {
    case WrapperValue::Kind::Null: return Value::null();
    case WrapperValue::Kind::Integer: return Value::integer(value.as_integer());
    case WrapperValue::Kind::Real: return Value::real(value.as_real());
    case WrapperValue::Kind::Text: return Value::text(value.as_text());
    case WrapperValue::Kind::Blob: return Value::blob(value.as_blob());
  }
  return Value::null();
}

WrapperValue WrapperRow::value(std::size_t i) const {
  MERIDRA_INVARIANT(i < values_.size(), "row value index out of range");
  return values_[i];
}

StrellumResult<Database> open_from_bytes(std::span<const std::uint8_t> image) {
  auto db = quorl::Database::open_from_memory(image, false);
  if (!db.ok()) return Err{StrellumError::from_engine(db.error())};
  return Database(std::move(*db));
}

StrellumResult<Connection> connect(const Database& database,
                                   std::span<const quorl::core::BuiltinExtension> extensions) {
  auto connection = database->connect(extensions);
  if (!connection.ok()) return Err{StrellumError::from_engine(connection.error())};
  // No mutex is passed, so Guarded makes a new one: two connections of one database don't block
  // each other here.
  return std::make_shared<Guarded<std::shared_ptr<quorl::Connection>>>(std::move(*connection));
}

StrellumResult<Statement> prepare(const Connection& connection, std::string_view sql) {
  // The new statement is built while the connection's mutex is held. That works because Guarded's
  // constructor only stores the mutex pointer and doesn't lock it. The poison flag is not shared:
  // a statement starts unpoisoned and keeps its own.
  return connection->with([&](std::shared_ptr<quorl::Connection>& c) -> StrellumResult<Statement> {
    auto statement = c->prepare(sql);
    if (!statement.ok()) return Err{StrellumError::from_engine(statement.error())};
    // The statement runs on the connection: it takes the connection's mutex whenever it is used.
    return std::make_shared<Guarded<std::unique_ptr<quorl::Statement>>>(std::move(*statement), connection->mutex());
  });
}

std::vector<ColumnInfo> column_info(const Statement& statement) {
  auto info = statement->with([](std::unique_ptr<quorl::Statement>& s) -> StrellumResult<std::vector<ColumnInfo>> {
    std::vector<ColumnInfo> out;
    for (std::size_t i = 0; i < s->column_count(); ++i) out.push_back({s->column_name(i), s->column_decltype(i)});
    return out;
  });
  // The lambda itself returns no error, so a failed result here means that with() found the
  // statement poisoned.
  return info.ok() ? std::move(*info) : std::vector<ColumnInfo>();
}

StrellumResult<Unit> bind_parameters(const Statement& statement, const Params& params) {
  if (const auto* positional = std::get_if<PositionalParams>(&params)) {
    // Engine parameters count from 1, so element 0 binds at 1 and element 2 at 3. The mutex is
    // taken anew for each value, whereas the named branch below holds it once for the whole list.
    for (std::size_t p = 0; p < positional->size(); ++p) {
      MERIDRA_CHECK(statement->with([&](std::unique_ptr<quorl::Statement>& s) -> StrellumResult<Unit> {
        s->bind_at(p + 1, to_engine_value((*positional)[p]));
        return Unit{};
      }));
    }
    return Unit{};
  }
  if (const auto* named = std::get_if<NamedParams>(&params)) {
    return statement->with([&](std::unique_ptr<quorl::Statement>& s) -> StrellumResult<Unit> {
      for (const auto& [name, value] : *named) {
        const std::size_t index = s->parameters().index_of(name);
        // Index 0 means that the name was not found, as real parameters start at 1. Values bound
        // earlier in the loop stay bound when this returns.
        if (index == 0) {
          return Err{StrellumError::execution("no bind parameter named `" + name + "` in this prepared statement")};
        }
        s->bind_at(index, to_engine_value(value));
      }
      return Unit{};
    });
  }
  // NoParams: the statement isn't touched, so bindings made earlier stay as they are.
  return Unit{};
}

StrellumResult<std::optional<WrapperRow>> next_row(const Statement& statement) {
  // Each pass takes the mutex for one step and lets it go again. A statement that reports IO, IO,
  // Row takes it three times, and other users of the connection may run in between.
  for (;;) {
    bool again = false;
    auto r = statement->with([&](std::unique_ptr<quorl::Statement>& s) -> StrellumResult<std::optional<WrapperRow>> {
      auto step = s->step();
      if (!step.ok()) return Err{StrellumError::from_engine(step.error())};
      switch (*step) {
        case quorl::StepResult::IO: {
          auto io = s->run_once();
          if (!io.ok()) return Err{StrellumError::from_engine(io.error())};
          // Set only once the I/O has succeeded. The empty optional returned next is a
          // placeholder, and this flag is what tells it from the end of the rows.
          again = true;
          return std::optional<WrapperRow>();
        }
        case quorl::StepResult::Row: {
          if (!s->has_row()) return Err{StrellumError::execution("row unavailable after Row step result")};
          std::vector<WrapperValue> values;
          values.reserve(s->column_count());
          for (std::size_t i = 0; i < s->column_count(); ++i) values.push_back(to_wrapper_value(s->row_value(i)));
          return std::optional<WrapperRow>(WrapperRow(std::move(values)));
        }
        case quorl::StepResult::Done: return std::optional<WrapperRow>();
        case quorl::StepResult::Busy: return Err{StrellumError::from_engine(quorl::EngineError::busy())};
        case quorl::StepResult::Interrupt: return Err{StrellumError::execution("statement was interrupted")};
      }
      return std::optional<WrapperRow>();
    });
    // Errors leave the flag false, including the poisoned case, where the lambda never runs, so
    // they end the loop too.
    if (!again) return r;
  }
}

}  // namespace strellum
