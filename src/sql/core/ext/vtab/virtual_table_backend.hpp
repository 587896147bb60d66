// What backs a VirtualTable: an instance of a registered module (ExtVirtualTable) or a PRAGMA function
// (PragmaVirtualTable, made by the PRAGMA resolver of the statement translators).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <variant>

#include "sql/core/ext/extension_registry.hpp"
#include "sql/core/ext/vtab/connection_record.hpp"

namespace quorl::core {

struct PragmaVirtualTable {
  std::string pragma_name;            // without the "pragma_" prefix
  std::size_t visible_column_count = 0;  // the PRAGMA's own result columns
  std::size_t max_arg_count = 0;
  bool has_pragma_arg = false;        // the first function argument is the PRAGMA's argument
};

// A module's table instance. Releasing the last reference closes the connection record kept from the
// last open; the module's destroy runs only for DROP.
struct ExtVirtualTable {
  std::shared_ptr<const RegisteredModule> implementation;
  void* table_ptr = nullptr;
  std::shared_ptr<ModuleConnectionRecord> connection_record;  // the record handed to the last open
};

struct VirtualTableBackend {
  std::variant<PragmaVirtualTable, ExtVirtualTable> v;

  const PragmaVirtualTable* pragma() const { return std::get_if<PragmaVirtualTable>(&v); }
  ExtVirtualTable* external() { return std::get_if<ExtVirtualTable>(&v); }
  const ExtVirtualTable* external() const { return std::get_if<ExtVirtualTable>(&v); }
};

}  // namespace quorl::core
