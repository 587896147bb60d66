/*
 * Gives a virtual-table module C entry points for running SQL on the connection that opened it.
 * make_connection_record boxes a shared connection; prepare_stmt turns SQL into a Stmt that the
 * module binds, steps, reads and finally closes, while execute binds and runs a statement without
 * rows in one call. The opaque pointers in both records are cast back here to ConnectionHandle and
 * ModuleStatement. Values cross through from_ffi and to_ffi. A Stmt holds at most one copied row,
 * described by current_row and current_row_len together.
 */
#include "sql/core/ext/vtab/connection_record.hpp"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/trace.hpp"
#include "common/utf8.hpp"
#include "sql/core/ext/value_ffi.hpp"

namespace quorl::core {

namespace {

constexpr const char* kTarget = "quorl_core::ext::vtab_xconnect";

// Boxes the shared_ptr so that a plain void pointer can carry one reference through a C record;
// close_handle deletes the box and so drops that reference.
struct ConnectionHandle {
  std::shared_ptr<ModuleConnection> connection;
};

ModuleConnection* connection_of(const void* handle) {
  auto* h = static_cast<const ConnectionHandle*>(handle);
  return h ? h->connection.get() : nullptr;
}

// The cast relies on prepare_stmt having stored the pointer as a ModuleStatement*. Callers check
// stmt and its statement for null first.
ModuleStatement* statement_of(const Stmt* stmt) { return static_cast<ModuleStatement*>(stmt->statement); }

// out views the caller's buffer and holds no copy, so it is good only while sql is.
bool read_sql(const char* sql, std::string_view& out) {
  if (!sql) return false;
  out = std::string_view(sql);
  return meridra::common::is_valid_utf8(out);
}

// Steps until the statement answers something other than IO. An I/O run that fails ends the loop with
// its error instead of stepping again into the same failure.
EngineResult<StepResult> step_through_io(ModuleStatement& statement) {
  for (;;) {
    MERIDRA_TRY(StepResult r, statement.step());
    if (r != StepResult::IO) return r;
    MERIDRA_CHECK(statement.run_once());
  }
}

ResultCode step_code(StepResult r) {
  switch (r) {
    case StepResult::Done: return ResultCode::Eof;
    case StepResult::Row: return ResultCode::Row;
    case StepResult::Interrupt: return ResultCode::Interrupt;
    case StepResult::Busy: return ResultCode::Busy;
    // step_through_io never returns IO, so this case only completes the switch.
    case StepResult::IO: break;
  }
  return ResultCode::Error;
}

ResultCode stmt_bind_args_fn(Stmt* stmt, std::int32_t index, ExtValue value) {
  // Takes the value at once, so the early returns below release it too.
  UniqueExtValue owned(value);
  try {
    if (!stmt || !stmt->statement) {
      QUORL_TRACE_EVENT(error, kTarget, "prepare_stmt: null stmt pointer");
      return ResultCode::Error;
    }
    // from_ffi releases its argument itself, so ownership has to leave owned here or the value
    // would be freed twice.
    EngineResult<Value> v = from_ffi(owned.release());
    if (!v.ok()) {
      QUORL_TRACE_EVENT(error, kTarget, "stmt_bind_args_fn: failed to convert arg to Value");
      return ResultCode::Error;
    }
    // Without this a negative index would become a huge size_t. The value is already consumed by
    // now, so a refused index still uses it up.
    if (index <= 0) {
      QUORL_TRACE_EVENT(error, kTarget, "stmt_bind_args_fn: invalid index");
      return ResultCode::Error;
    }
    statement_of(stmt)->bind_at(static_cast<std::size_t>(index), std::move(*v));
    return ResultCode::OK;
  } catch (...) {
    return ResultCode::Error;
  }
}

ResultCode stmt_step(Stmt* stmt) {
  try {
    if (!stmt) {
      QUORL_TRACE_EVENT(error, kTarget, "stmt_step: failed to convert stmt to Stmt");
      return ResultCode::Error;
    }
    if (!stmt->connection || !stmt->statement) {
      QUORL_TRACE_EVENT(error, kTarget, "stmt_step: null connection or context");
      return ResultCode::Error;
    }
    EngineResult<StepResult> r = step_through_io(*statement_of(stmt));
    return r.ok() ? step_code(*r) : ResultCode::Error;
  } catch (...) {
    return ResultCode::Error;
  }
}

// Replaces the held row with copies of the current one. It returns nothing, so a module reads the
// outcome from the record: with no row to give, or no memory for it, current_row is null and the
// length 0.
void stmt_get_row(Stmt* stmt) {
  try {
    if (!stmt) {
      QUORL_TRACE_EVENT(error, kTarget, "stmt_get_row: failed to convert stmt to Stmt");
      return;
    }
    stmt_free_current_row(*stmt);
    ModuleStatement* s = stmt->statement ? statement_of(stmt) : nullptr;
    if (!s || !s->has_row()) {
      stmt->current_row_len = 0;
      return;
    }
    const std::size_t n = s->column_count();
    // One slot is allocated even for zero columns, so such a row has a non-null current_row with
    // length 0, unlike no row at all.
    auto* row = static_cast<ExtValue*>(std::calloc(n == 0 ? 1 : n, sizeof(ExtValue)));
    if (!row) {
      stmt->current_row_len = 0;
      return;
    }
    for (std::size_t i = 0; i < n; ++i) row[i] = to_ffi(s->row_value(i));
    stmt->current_row = row;
    stmt->current_row_len = static_cast<std::int32_t>(n);
  } catch (...) {
  }
}

void free_names(char** names, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) std::free(names[i]);
  std::free(names);
}

char** stmt_get_column_names(Stmt* stmt, std::int32_t* count) {
  try {
    if (count) *count = 0;
    if (!stmt || !stmt->statement) {
      QUORL_TRACE_EVENT(error, kTarget, "stmt_get_column_names: null Stmt pointer");
      return nullptr;
    }
    ModuleStatement& s = *statement_of(stmt);
    const std::size_t n = s.column_count();
    if (n == 0) {
      QUORL_TRACE_EVENT(info, kTarget, "stmt_get_column_names: no columns");
      return nullptr;
    }
    auto** names = static_cast<char**>(std::calloc(n, sizeof(char*)));
    if (!names) return nullptr;
    for (std::size_t i = 0; i < n; ++i) {
      std::string name = s.column_name(i);
      // A name with an inner NUL would be cut short as a C string, so it fails the whole call just
      // as a failed malloc does. Failing at i = 2 frees names 0 and 1 and then the array.
      names[i] = name.find('\0') == std::string::npos ? static_cast<char*>(std::malloc(name.size() + 1)) : nullptr;
      if (!names[i]) {
        free_names(names, i);
        return nullptr;
      }
      std::memcpy(names[i], name.c_str(), name.size() + 1);
    }
    if (count) *count = static_cast<std::int32_t>(n);
    return names;
  } catch (...) {
    return nullptr;
  }
}

// Leaves current_row_len as it was; stmt_free_current_row is what puts it back to -1. The nulled
// pointer makes a second call do nothing.
void stmt_free_row_fn(Stmt* stmt) {
  if (!stmt || !stmt->current_row) return;
  for (std::int32_t i = 0; i < stmt->current_row_len; ++i) stmt->current_row[i].free();
  std::free(stmt->current_row);
  stmt->current_row = nullptr;
}

void close_handle(void* handle) { delete static_cast<ConnectionHandle*>(handle); }

void stmt_close(Stmt* stmt) {
  if (!stmt) return;
  try {
    if (stmt->statement) {
      // The row and the statement go before the connection handle, because the statement runs on
      // that connection and the handle may hold its last reference.
      stmt_free_current_row(*stmt);
      statement_of(stmt)->reset();
      delete statement_of(stmt);
    }
  } catch (...) {
  }
  close_handle(stmt->connection);
  delete stmt;
}

Stmt* prepare_stmt(const ModuleConnectionRecord* record, const char* sql) {
  try {
    std::string_view text;
    if (!read_sql(sql, text)) {
      QUORL_TRACE_EVENT(error, kTarget, "prepare_stmt: failed to convert sql to string");
      return nullptr;
    }
    ModuleConnection* connection = record ? connection_of(record->handle) : nullptr;
    if (!connection) {
      QUORL_TRACE_EVENT(error, kTarget, "prepare_stmt: null connection");
      return nullptr;
    }
    EngineResult<std::unique_ptr<ModuleStatement>> prepared = connection->prepare_statement(text);
    if (!prepared.ok()) {
      QUORL_TRACE_EVENT(error, kTarget, "prepare_stmt: failed to prepare statement: " + prepared.error().to_string());
      return nullptr;
    }
    auto* stmt = new Stmt{};
    stmt->connection = new ConnectionHandle{static_cast<const ConnectionHandle*>(record->handle)->connection};
    stmt->statement = prepared->release();
    stmt->bind = stmt_bind_args_fn;
    stmt->step = stmt_step;
    stmt->get_row = stmt_get_row;
    stmt->get_column_names = stmt_get_column_names;
    stmt->free_current_row = stmt_free_row_fn;
    stmt->close = stmt_close;
    stmt->current_row = nullptr;
    stmt->current_row_len = -1;
    return stmt;
  } catch (...) {
    return nullptr;
  }
}

ResultCode execute(const ModuleConnectionRecord* record, const char* sql, ExtValue* argv, std::int32_t argc,
                   std::int64_t* rowid_out) {
  try {
    std::string_view text;
    if (!read_sql(sql, text)) {
      QUORL_TRACE_EVENT(error, kTarget, "query: failed to convert sql to string");
      return ResultCode::Error;
    }
    ModuleConnection* connection = record ? connection_of(record->handle) : nullptr;
    if (!connection) {
      QUORL_TRACE_EVENT(error, kTarget, "query: null connection");
      return ResultCode::Error;
    }
    EngineResult<std::unique_ptr<ModuleStatement>> queried = connection->query_statement(text);
    if (!queried.ok()) {
      QUORL_TRACE_EVENT(error, kTarget, "query: failed to execute query: " + queried.error().to_string());
      return ResultCode::Error;
    }
    if (!*queried) {
      QUORL_TRACE_EVENT(error, kTarget, "query: no statement returned");
      return ResultCode::Error;
    }
    ModuleStatement& statement = **queried;
    for (std::int32_t i = 0; argv && i < argc; ++i) {
      // The slot is left Null so that the caller's own cleanup cannot release the value again. If
      // conversion fails at i = 1, slots 0 and 1 are already taken and later ones still belong to
      // the caller.
      ExtValue taken = std::exchange(argv[i], ExtValue::null());
      EngineResult<Value> v = from_ffi(taken);
      // A value the engine cannot take is an error of the call, not a silent NULL.
      if (!v.ok()) {
        QUORL_TRACE_EVENT(error, kTarget, "execute: failed to convert arg to Value");
        return ResultCode::Error;
      }
      statement.bind_at(static_cast<std::size_t>(i) + 1, std::move(*v));
    }
    EngineResult<StepResult> r = step_through_io(statement);
    if (!r.ok()) {
      QUORL_TRACE_EVENT(error, kTarget, "execute: failed to execute query: " + r.error().to_string());
      return ResultCode::Error;
    }
    // rowid_out is written only on Done, so on other answers it keeps its old content. Interrupt
    // and Busy reach the module as their own codes.
    switch (*r) {
      case StepResult::Done:
        if (rowid_out) *rowid_out = connection->last_insert_row_id();
        return ResultCode::OK;
      case StepResult::Row:
        QUORL_TRACE_EVENT(error, kTarget, "execute used for query returning a row");
        return ResultCode::Error;
      default: return step_code(*r);
    }
  } catch (...) {
    return ResultCode::Error;
  }
}

}  // namespace

void stmt_free_current_row(Stmt& stmt) noexcept {
  // The record's function frees the values and the array and nulls current_row. The next line then
  // acts only when this call was skipped, as for a row of length 0, whose array holds no values.
  if (stmt.current_row && stmt.current_row_len > 0 && stmt.free_current_row) stmt.free_current_row(&stmt);
  if (stmt.current_row) std::free(stmt.current_row);
  stmt.current_row = nullptr;
  stmt.current_row_len = -1;
}

std::shared_ptr<ModuleConnectionRecord> make_connection_record(std::shared_ptr<ModuleConnection> connection) {
  auto* record = new ModuleConnectionRecord{new ConnectionHandle{std::move(connection)}, prepare_stmt, execute,
                                            close_handle};
  // Runs when the last share goes. Statements prepared through the record keep working, as they
  // hold handles of their own.
  return std::shared_ptr<ModuleConnectionRecord>(record, [](ModuleConnectionRecord* r) {
    if (r->handle) r->close(r->handle);
    r->handle = nullptr;
    delete r;
  });
}

}  // namespace quorl::core
