#include "sql/core/ext/vtab/virtual_table_cursor.hpp"

#include <cstdlib>
#include <cstring>

#include "common/numbers.hpp"
#include "common/trace.hpp"
#include "sql/core/ext/value_ffi.hpp"

namespace quorl::core {

using meridra::common::Err;

VirtualTableCursor::VirtualTableCursor(VirtualTableCursor&& o) noexcept : state_(std::move(o.state_)) {
  // Moving a variant leaves the source with the same alternative, and moving a raw pointer only
  // copies it. Without this reset both objects would close the same cursor.
  if (auto* e = std::get_if<External>(&o.state_)) e->cursor = nullptr;
}

VirtualTableCursor& VirtualTableCursor::operator=(VirtualTableCursor&& o) noexcept {
  if (this != &o) {
    // The cursor held so far is closed before state_ is overwritten, or its pointer would be lost.
    // The self-assignment test above keeps this from closing a cursor that is meant to stay open.
    close();
    state_ = std::move(o.state_);
    if (auto* e = std::get_if<External>(&o.state_)) e->cursor = nullptr;
  }
  return *this;
}

// close runs before the members are destroyed, so the implementation and the connection record are
// still held while the module's callback works.
VirtualTableCursor::~VirtualTableCursor() { close(); }

void VirtualTableCursor::close() noexcept {
  auto* e = std::get_if<External>(&state_);
  if (!e || !e->cursor) return;
  // The pointer is cleared before the callback runs, so a later close finds null and returns.
  void* cursor = std::exchange(e->cursor, nullptr);
  if (!e->implementation->implementation.close) return;
  if (e->implementation->implementation.close(cursor) != ResultCode::OK) {
    QUORL_TRACE_EVENT(error, "quorl_core::vtab", "Failed to close virtual table cursor");
  }
}

EngineResult<VirtualTableCursor> VirtualTableCursor::open(const std::shared_ptr<VirtualTable>& table,
                                                          std::shared_ptr<ModuleConnection> connection) {
  if (!table || !table->vtab_type) return Err{EngineError::internal("virtual table has no module")};
  if (const PragmaVirtualTable* pragma = table->vtab_type->pragma()) {
    return VirtualTableCursor(PragmaVirtualTableCursor(*pragma, std::move(connection)));
  }
  ExtVirtualTable& ext = *table->vtab_type->external();
  std::shared_ptr<ModuleConnectionRecord> record = make_connection_record(std::move(connection));
  // The table watches the latest record; every record lives with the cursors that received it and is
  // closed with the last of them.
  ext.connection_record = record;
  const VTabModuleImpl& impl = ext.implementation->implementation;
  // A module without an open callback ends in the same error as one whose open returns null.
  void* cursor = impl.open ? impl.open(ext.table_ptr, record.get()) : nullptr;
  if (!cursor) return Err{EngineError::internal("VirtualTableCursor: cursor is null")};
  // The module received only a raw pointer to the record; the shared_ptr moved in here keeps the
  // record alive as long as the cursor.
  return VirtualTableCursor(External{ext.implementation, cursor, std::move(record)});
}

EngineResult<bool> VirtualTableCursor::filter(std::int32_t idx_num, std::optional<std::string> idx_str,
                                              std::vector<Value> args) {
  QUORL_TRACE_EVENT(trace, "quorl_core::vtab", "xFilter");
  if (auto* pragma = std::get_if<PragmaVirtualTableCursor>(&state_)) return pragma->filter(std::move(args));
  External& e = std::get<External>(state_);
  ExtValueList argv;
  argv.reserve(args.size());
  for (const Value& v : args) argv.push_back(to_ffi(v));
  char* c_idx_str = nullptr;
  if (idx_str) {
    // A C string ends at its first NUL, so the module would see a shortened text: one with a NUL
    // after "ab" is refused with position 2. The test comes before malloc, so this return has
    // nothing to free.
    if (auto nul = idx_str->find('\0'); nul != std::string::npos) {
      return Err{EngineError::internal("invalid idx_str for CString: nul byte found in provided data at position: " +
                                       meridra::common::format_int(static_cast<std::int64_t>(nul)))};
    }
    c_idx_str = static_cast<char*>(std::malloc(idx_str->size() + 1));
    if (c_idx_str) std::memcpy(c_idx_str, idx_str->c_str(), idx_str->size() + 1);
  }
  const VTabModuleImpl& impl = e.implementation->implementation;
  if (!impl.filter) {
    // The callback will not receive the string, so it is released here; free accepts the null of a
    // missing idx_str.
    std::free(c_idx_str);
    return Err{EngineError(EngineError::Kind::ExtensionError, result_code_text(ResultCode::Unimplemented))};
  }
  const ResultCode code =
      impl.filter(e.cursor, static_cast<std::int32_t>(argv.size()), argv.data(), c_idx_str, idx_num);
  if (code == ResultCode::OK) return true;
  if (code == ResultCode::Eof) return false;
  return Err{EngineError(EngineError::Kind::ExtensionError, result_code_text(code))};
}

EngineResult<bool> VirtualTableCursor::next() {
  if (auto* pragma = std::get_if<PragmaVirtualTableCursor>(&state_)) return pragma->next();
  External& e = std::get<External>(state_);
  // A missing callback reads as Unimplemented and so ends as "Next failed" below.
  const ResultCode code = e.implementation->implementation.next ? e.implementation->implementation.next(e.cursor)
                                                                 : ResultCode::Unimplemented;
  if (code == ResultCode::OK) return true;
  if (code == ResultCode::Eof) return false;
  return Err{EngineError(EngineError::Kind::ExtensionError, "Next failed")};
}

EngineResult<Value> VirtualTableCursor::column(std::size_t index) {
  if (auto* pragma = std::get_if<PragmaVirtualTableCursor>(&state_)) return pragma->column(index);
  External& e = std::get<External>(state_);
  if (!e.implementation->implementation.column) {
    return Err{EngineError(EngineError::Kind::ExtensionError, result_code_text(ResultCode::Unimplemented))};
  }
  return from_ffi(e.implementation->implementation.column(e.cursor, index));
}

EngineResult<std::optional<std::int64_t>> VirtualTableCursor::rowid() {
  if (auto* pragma = std::get_if<PragmaVirtualTableCursor>(&state_)) {
    // The count is raised before a row is reported, so the first row has id 1.
    return std::optional<std::int64_t>(pragma->row_count());
  }
  External& e = std::get<External>(state_);
  // Without a rowid callback the id is 0, which the next line turns into no row id.
  const std::int64_t id = e.implementation->implementation.rowid ? e.implementation->implementation.rowid(e.cursor) : 0;
  if (id == 0) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(id);
}

}  // namespace quorl::core
