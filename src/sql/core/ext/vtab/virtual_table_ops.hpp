// Virtual tables: making one from a registered module (CREATE VIRTUAL TABLE, schema load) or for a
// table-valued function in FROM, the columns a module declares, and the calls the interpreter makes on
// a table (open, update, destroy). Cursors are in virtual_table_cursor.hpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/ext/registered_module.hpp"
#include "sql/core/ext/vtab/virtual_table_backend.hpp"
#include "sql/core/schema/column.hpp"
#include "sql/core/schema/virtual_table.hpp"
#include "sql/core/types/value.hpp"
#include "sql/parser/ast/expr.hpp"

namespace quorl::core {

// The module's instance and the CREATE TABLE text it declared.
struct InstantiatedModule {
  std::shared_ptr<const RegisteredModule> implementation;
  std::string declared_schema;
  void* table_ptr;
};

// Calls the module's create with the arguments (consumed on every path). ExtensionError "Virtual table
// module not found: {}" without an entry, "{} is not a {} module" for the other kind, the code's text when
// create answers a nonzero code.
EngineResult<InstantiatedModule> instantiate_module(std::string_view module_name,
                                                    std::shared_ptr<const RegisteredModule> entry, ExtValueList args,
                                                    VTabKind kind);

// The columns of the first command of a declared CREATE TABLE text (HIDDEN columns marked hidden; the
// table name in the text ignored). ParseError "Failed to parse schema from virtual table module" for anything
// but CREATE TABLE, "CREATE TABLE body must contain columns and constraints" for CREATE TABLE AS.
EngineResult<std::vector<Column>> parse_declared_schema(std::string_view text);

// CREATE VIRTUAL TABLE: a table named `table_name` (the module name when empty).
EngineResult<std::shared_ptr<VirtualTable>> virtual_table_from_module(std::string_view table_name,
                                                                     std::string_view module_name, ExtValueList args,
                                                                     const ModuleLookup& modules);

// A PRAGMA function: its declared CREATE TABLE text and its settings.
struct PragmaFunction {
  std::string declared_schema;
  PragmaVirtualTable table;
};
// The statement translators' resolver of "pragma_" names (the name without the prefix). Unknown names
// fail with "No such table-valued function: pragma_{}".
using PragmaResolver = std::function<EngineResult<PragmaFunction>(std::string_view pragma_name)>;

// A function named in FROM: a module registered under exactly that name (kind TableValuedFunction, the
// literal arguments passed to create), else a name beginning "pragma_" through `resolve_pragma`, else
// ParseError "No such table-valued function: {}". The table keeps the argument expressions.
EngineResult<std::shared_ptr<VirtualTable>> table_valued_function(
    std::string_view name, std::optional<std::vector<ExprRef>> args, const ModuleLookup& modules,
    const PragmaResolver& resolve_pragma);

// DML on a module table: the module's update with the values (old rowid, new rowid, columns as the
// VUpdate instruction lays them out). The new row id when the module answers RowID (17), none for OK;
// ReadOnly for a PRAGMA function; ExtensionError with the code's text otherwise.
EngineResult<std::optional<std::int64_t>> update_virtual_table(const VirtualTable& table,
                                                                std::span<const Value> values);

// DROP: the module's destroy (nothing for a PRAGMA function); a nonzero code is ExtensionError.
EngineStatus destroy_virtual_table(const VirtualTable& table);

}  // namespace quorl::core
