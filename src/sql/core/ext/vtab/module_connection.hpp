// What a virtual table needs of the connection that opened it: preparing and running further statements
// on it (a module's own SQL through the connection record, the PRAGMA behind a pragma_ function) and the
// last inserted row id. The engine's Connection and Statement implement these; the interpreter hands the
// connection over when it opens a virtual-table cursor. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "sql/core/error.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

class ModuleStatement {
 public:
  virtual ~ModuleStatement() = default;
  // One step (Done, IO, Row, Interrupt, Busy) or the statement's error.
  virtual EngineResult<StepResult> step() = 0;
  // Runs the I/O back end once (after a step answered IO).
  virtual EngineStatus run_once() = 0;
  // Binds a value at a 1-based parameter index, replacing one bound before.
  virtual void bind_at(std::size_t index, Value value) = 0;
  virtual std::size_t column_count() const = 0;
  virtual std::string column_name(std::size_t index) const = 0;
  // True after a step that answered Row, while the row is current.
  virtual bool has_row() const = 0;
  // requires: has_row() and index < column_count()
  virtual const Value& row_value(std::size_t index) const = 0;
  // Back to the start of the program, bound values kept.
  virtual void reset() = 0;
};

class ModuleConnection {
 public:
  virtual ~ModuleConnection() = default;
  // The first statement of the text, prepared (EXPLAIN QUERY PLAN refused).
  virtual EngineResult<std::unique_ptr<ModuleStatement>> prepare_statement(std::string_view sql) = 0;
  // The first statement of the text; null when the text holds none.
  virtual EngineResult<std::unique_ptr<ModuleStatement>> query_statement(std::string_view sql) = 0;
  virtual std::int64_t last_insert_row_id() const = 0;
};

}  // namespace quorl::core
