/*
 * Keeps three separate name-keyed maps for functions, modules and virtual tables, so one name may
 * appear in each. Adding overwrites the entry of that name, and lookups go through find_in, which
 * hands out shared ownership. Creating a table from a module is passed on to
 * virtual_table_from_module together with this registry.
 */
#include "sql/core/ext/extension_registry.hpp"

#include "sql/core/ext/vtab/virtual_table_ops.hpp"

namespace quorl::core {

namespace {

template <class Map>
typename Map::mapped_type find_in(const Map& map, std::string_view name) {
  // The maps use std::less<>, so a string_view is looked up without building a std::string.
  auto it = map.find(name);
  return it == map.end() ? nullptr : it->second;
}

}  // namespace

void ExtensionRegistry::add_function(std::shared_ptr<const ExternalFunc> function) {
  // The pointer must not be null. The name is copied because the record is const and shared.
  std::string name = function->name;
  functions_.insert_or_assign(std::move(name), std::move(function));
}

void ExtensionRegistry::add_module(std::string name, RegisteredModule module) {
  modules_.insert_or_assign(std::move(name), std::make_shared<const RegisteredModule>(module));
}

void ExtensionRegistry::add_virtual_table(std::string name, std::shared_ptr<VirtualTable> table) {
  virtual_tables_.insert_or_assign(std::move(name), std::move(table));
}

void ExtensionRegistry::remove_virtual_table(std::string_view name) {
  // Removing an unknown name does nothing.
  if (auto it = virtual_tables_.find(name); it != virtual_tables_.end()) virtual_tables_.erase(it);
}

std::shared_ptr<const ExternalFunc> ExtensionRegistry::find_function(std::string_view name) const {
  return find_in(functions_, name);
}

std::shared_ptr<const RegisteredModule> ExtensionRegistry::find_module(std::string_view name) const {
  return find_in(modules_, name);
}

std::shared_ptr<VirtualTable> ExtensionRegistry::find_virtual_table(std::string_view name) const {
  return find_in(virtual_tables_, name);
}

std::shared_ptr<VirtualTable> ExtensionRegistry::find_instance(std::string_view name) const {
  return find_virtual_table(name);
}

EngineResult<std::shared_ptr<VirtualTable>> ExtensionRegistry::create_from_module(std::string_view table_name,
                                                                                 std::string_view module_name,
                                                                                 ExtValueList args) {
  return virtual_table_from_module(table_name, module_name, std::move(args), *this);
}

}  // namespace quorl::core
