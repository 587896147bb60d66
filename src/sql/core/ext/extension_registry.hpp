// ExtensionRegistry: a connection's extension symbol table: the functions and virtual-table modules that
// extensions registered, and the virtual tables that CREATE VIRTUAL TABLE made on the connection. Keys
// are names exactly as registered (no case folding). Translation reads it; registration and VCreate
// change it. Used by the connection's thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "sql/core/ext/extension_api.hpp"
#include "sql/core/ext/registered_module.hpp"
#include "sql/core/schema/row_source.hpp"
#include "sql/core/schema/virtual_table.hpp"

namespace quorl::core {

class ExtensionRegistry final : public VirtualTableRegistry, public ModuleLookup {
 public:
  ExtensionRegistry() = default;
  ExtensionRegistry(const ExtensionRegistry&) = delete;
  ExtensionRegistry& operator=(const ExtensionRegistry&) = delete;

  // Registration replaces an entry of the same name; holders of the old entry keep it alive.
  void add_function(std::shared_ptr<const ExternalFunc> function);
  void add_module(std::string name, RegisteredModule module);
  void add_virtual_table(std::string name, std::shared_ptr<VirtualTable> table);
  void remove_virtual_table(std::string_view name);

  std::shared_ptr<const ExternalFunc> find_function(std::string_view name) const;
  std::shared_ptr<const RegisteredModule> find_module(std::string_view name) const override;
  std::shared_ptr<VirtualTable> find_virtual_table(std::string_view name) const;

  std::size_t function_count() const noexcept { return functions_.size(); }
  std::size_t module_count() const noexcept { return modules_.size(); }

  // VirtualTableRegistry, for the schema loader.
  std::shared_ptr<VirtualTable> find_instance(std::string_view name) const override;
  EngineResult<std::shared_ptr<VirtualTable>> create_from_module(std::string_view table_name,
                                                                std::string_view module_name,
                                                                ExtValueList args) override;

 private:
  std::map<std::string, std::shared_ptr<const ExternalFunc>, std::less<>> functions_;
  std::map<std::string, std::shared_ptr<const RegisteredModule>, std::less<>> modules_;
  std::map<std::string, std::shared_ptr<VirtualTable>, std::less<>> virtual_tables_;
};

}  // namespace quorl::core
