// A virtual-table module as an extension registered it, and the look-up by name through which a virtual
// table is made from one. The connection's ExtensionRegistry answers the look-up; the making of virtual
// tables (vtab/) stands under the registry, which makes the tables of CREATE VIRTUAL TABLE and of the
// schema through it.
#pragma once

#include <memory>
#include <string_view>

#include "sql/core/ext/extension_api.hpp"

namespace quorl::core {

// A registered virtual-table module: a copy of the extension's record and the kind it serves.
struct RegisteredModule {
  VTabModuleImpl implementation;
  VTabKind kind;
};

class ModuleLookup {
 public:
  virtual ~ModuleLookup() = default;
  // The module registered under exactly `name`; null when there is none.
  virtual std::shared_ptr<const RegisteredModule> find_module(std::string_view name) const = 0;
};

}  // namespace quorl::core
