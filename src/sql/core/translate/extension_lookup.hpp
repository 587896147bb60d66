// What translation needs of the connection's registry of extension functions and virtual-table modules:
// an extension function by its exact name, and the virtual table behind a table-valued function named in
// FROM. The connection implements it; translation only reads it, on the translating thread.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "sql/core/error.hpp"
#include "sql/core/functions/external_func.hpp"
#include "sql/core/schema/virtual_table.hpp"
#include "sql/parser/ast/expr.hpp"

namespace quorl::core {

class ExtensionLookup {
 public:
  virtual ~ExtensionLookup() = default;
  // The function registered under exactly `name` (no case folding, no argument count), or null.
  virtual ExternalFuncRef find_function(std::string_view name) const = 0;
  // The virtual table of the table-valued function `name` (normalised) with the call's arguments; its
  // error (an unknown module, "No such table-valued function: {}") ends the statement's planning.
  virtual EngineResult<std::shared_ptr<VirtualTable>> table_valued_function(
      std::string_view name, const std::optional<parser::ExprList>& args) const = 0;
};

// The refusal for a FROM-clause table-valued function when no registry is present.
EngineError no_such_table_valued_function(std::string_view name);

}  // namespace quorl::core
