// A cursor over a virtual table: a module's cursor, or the PRAGMA cursor of a pragma_ function. The
// interpreter opens it (VOpen), positions it with filter (VFilter), reads columns (VColumn) and the row
// id, moves it (VNext), and releases it, which closes the module's cursor.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/ext/vtab/pragma_cursor.hpp"
#include "sql/core/ext/vtab/virtual_table_backend.hpp"
#include "sql/core/schema/virtual_table.hpp"

namespace quorl::core {

class VirtualTableCursor {
 public:
  VirtualTableCursor(VirtualTableCursor&&) noexcept;
  VirtualTableCursor& operator=(VirtualTableCursor&&) noexcept;
  VirtualTableCursor(const VirtualTableCursor&) = delete;
  VirtualTableCursor& operator=(const VirtualTableCursor&) = delete;
  // Closes a module cursor; a failing close is only a trace event.
  ~VirtualTableCursor();

  // A PRAGMA function gives a PRAGMA cursor on `connection`. A module table gets a new connection record
  // (kept by the table as its latest and by this cursor for its whole life) and the module's open;
  // InternalError "VirtualTableCursor: cursor is null" when that answers null.
  static EngineResult<VirtualTableCursor> open(const std::shared_ptr<VirtualTable>& table,
                                               std::shared_ptr<ModuleConnection> connection);

  // Positions the cursor (arguments consumed): true when a row is ready, false when there is none;
  // ExtensionError with the code's text for another answer; InternalError "invalid idx_str for CString: {}"
  // for an index string holding a NUL byte. A PRAGMA cursor ignores idx_num and idx_str.
  EngineResult<bool> filter(std::int32_t idx_num, std::optional<std::string> idx_str, std::vector<Value> args);
  // True when the next row is ready, false at the end; ExtensionError "Next failed" for another answer.
  EngineResult<bool> next();
  EngineResult<Value> column(std::size_t index);
  // The row id: a module's answer (0 reads as none), a PRAGMA cursor's row count.
  EngineResult<std::optional<std::int64_t>> rowid();

  bool is_pragma() const noexcept { return state_.index() == 1; }

 private:
  struct External {
    std::shared_ptr<const RegisteredModule> implementation;
    void* cursor;
    std::shared_ptr<ModuleConnectionRecord> record;
  };
  explicit VirtualTableCursor(std::variant<External, PragmaVirtualTableCursor> state) : state_(std::move(state)) {}
  void close() noexcept;

  std::variant<External, PragmaVirtualTableCursor> state_;
};

}  // namespace quorl::core
