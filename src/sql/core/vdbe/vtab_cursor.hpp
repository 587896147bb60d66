// VirtualTableCursor: a cursor over a virtual table's rows, opened through the connection (an extension
// module's cursor, or a PRAGMA run as a table-valued function). The engine API implements it; the
// virtual-table instructions drive it. Closing happens in the destructor and never fails the statement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "sql/core/error.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core::vdbe {

class VirtualTableCursor {
 public:
  virtual ~VirtualTableCursor() = default;
  // Starts a scan with the planner's index choice and the constraint values; true when a row is current.
  virtual EngineResult<bool> filter(std::int64_t idx_num, const std::optional<std::string>& idx_str,
                                    std::span<const Value> args) = 0;
  // Column `i` of the current row.
  virtual EngineResult<Value> column(std::size_t i) = 0;
  // Advances; true while a row is current.
  virtual EngineResult<bool> next() = 0;
  // The row id of the current row (0 reads as NULL).
  virtual EngineResult<std::int64_t> rowid() = 0;
};

}  // namespace quorl::core::vdbe
