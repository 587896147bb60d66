// The records a virtual-table module uses to run SQL on the connection that opened it: the connection
// record (a handle and the functions prepare_stmt, execute and close) and the statement record Stmt
// that prepare_stmt makes, with its own bind, step, row and column-name functions. Every function is a
// C entry point that reports failure by a null result or a ResultCode; none lets an exception out.
#pragma once

#include <cstdint>
#include <memory>

#include "sql/core/ext/extension_api.hpp"
#include "sql/core/ext/vtab/module_connection.hpp"

namespace quorl::core {

extern "C" {

struct Stmt;

struct ModuleConnectionRecord {
  void* handle;  // a heap box holding one shared reference to the connection
  Stmt* (*prepare_stmt)(const ModuleConnectionRecord* record, const char* sql);
  // Runs a statement that returns no rows, binding argv[i] at i + 1 (each slot is taken, leaving Null);
  // writes the last inserted row id to rowid_out when it is not null.
  ResultCode (*execute)(const ModuleConnectionRecord* record, const char* sql, ExtValue* argv, std::int32_t argc,
                        std::int64_t* rowid_out);
  void (*close)(void* handle);  // releases the handle's reference; null does nothing
};

struct Stmt {
  void* connection;  // a handle of its own: the statement keeps its connection alive until close
  void* statement;   // the engine statement, owned
  ResultCode (*bind)(Stmt* stmt, std::int32_t index, ExtValue value);  // 1-based; takes the value over
  ResultCode (*step)(Stmt* stmt);                                      // 15 finished, 18 a row
  void (*get_row)(Stmt* stmt);                                         // fills current_row
  char** (*get_column_names)(Stmt* stmt, std::int32_t* count);        // malloc-allocated, the caller's
  void (*free_current_row)(Stmt* stmt);
  void (*close)(Stmt* stmt);
  ExtValue* current_row;
  std::int32_t current_row_len;  // -1 when no row is held
};

}  // extern "C"

static_assert(sizeof(ModuleConnectionRecord) == 32);
static_assert(sizeof(Stmt) == 80 && offsetof(Stmt, current_row) == 64 && offsetof(Stmt, current_row_len) == 72);

// A new connection record over `connection`. Releasing the last share calls the record's close on its
// handle, so a record stays valid for every cursor that received it.
std::shared_ptr<ModuleConnectionRecord> make_connection_record(std::shared_ptr<ModuleConnection> connection);

// Releases the row a Stmt holds (when it holds one with values) and marks it as holding none.
void stmt_free_current_row(Stmt& stmt) noexcept;

}  // namespace quorl::core
