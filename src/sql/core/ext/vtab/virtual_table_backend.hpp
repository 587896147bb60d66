// What backs a VirtualTable: an instance of a registered module (ExtVirtualTable) or a PRAGMA function
// (PragmaVirtualTable, made by the PRAGMA resolver of the statement translators).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <variant>

#include "sql/core/ext/registered_module.hpp"
#include "sql/core/ext/vtab/connection_record.hpp"

namespace quorl::core {

struct PragmaVirtualTable {
  std::string pragma_name;            // without the "pragma_" prefix
  std::size_t visible_column_count = 0;  // the PRAGMA's own result columns
  std::size_t max_arg_count = 0;
  bool has_pragma_arg = false;        // the first function argument is the PRAGMA's argument
};

// A module's table instance; the module's destroy runs only for DROP. The connection record handed to
// the last open is only watched here: the cursors own their records, and each record is closed when the
// last cursor holding it closes. Holding it here would keep the connection alive through a table that
// the connection itself holds (its registry, its schema), so it would never close.
struct ExtVirtualTable {
  std::shared_ptr<const RegisteredModule> implementation;
  void* table_ptr = nullptr;
  std::weak_ptr<ModuleConnectionRecord> connection_record;  // the record handed to the last open
};

struct VirtualTableBackend {
  std::variant<PragmaVirtualTable, ExtVirtualTable> v;

  const PragmaVirtualTable* pragma() const { return std::get_if<PragmaVirtualTable>(&v); }
  ExtVirtualTable* external() { return std::get_if<ExtVirtualTable>(&v); }
  const ExtVirtualTable* external() const { return std::get_if<ExtVirtualTable>(&v); }
};

}  // namespace quorl::core
