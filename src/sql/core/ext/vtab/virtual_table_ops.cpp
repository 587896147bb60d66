#include "sql/core/ext/vtab/virtual_table_ops.hpp"

#include <cstdlib>

#include "common/utf8.hpp"
#include "sql/core/ext/literal_args.hpp"
#include "sql/core/ext/value_ffi.hpp"
#include "sql/core/schema/column_definition.hpp"
#include "sql/core/schema/entry_reader.hpp"

namespace quorl::core {

using meridra::common::Err;

namespace {

EngineError extension_error(std::string text) {
  return EngineError(EngineError::Kind::ExtensionError, std::move(text));
}

EngineError code_error(ResultCode code) { return extension_error(result_code_text(code)); }

// A malloc-allocated string handed to the engine: copied (invalid UTF-8 replaced) and released.
std::string take_c_string(char* s) {
  // A null pointer reads as empty text, so a create that set no schema needs no case of its own.
  if (!s) return {};
  std::string text = meridra::common::to_utf8_lossy(s);
  std::free(s);
  return text;
}

// The table-valued function or virtual table over an instantiated module. The module's destroy belongs
// to DROP alone, so an instance whose declared schema fails is only let go.
EngineResult<std::shared_ptr<VirtualTable>> make_external(std::string name, std::optional<std::vector<ExprRef>> args,
                                                         VirtualTable::Kind kind, InstantiatedModule module) {
  MERIDRA_TRY(std::vector<Column> columns, parse_declared_schema(module.declared_schema));
  auto table = std::make_shared<VirtualTable>();
  table->name = std::move(name);
  table->args = std::move(args);
  table->columns = std::move(columns);
  table->kind = kind;
  // The last field, the watched connection record, starts empty and is filled by
  // VirtualTableCursor::open. table_ptr is a raw pointer that the backend does not release;
  // destroy_virtual_table hands it back to the module.
  table->vtab_type = std::make_shared<VirtualTableBackend>(
      VirtualTableBackend{ExtVirtualTable{std::move(module.implementation), module.table_ptr, {}}});
  return table;
}

}  // namespace

EngineResult<InstantiatedModule> instantiate_module(std::string_view module_name,
                                                    std::shared_ptr<const RegisteredModule> entry, ExtValueList args,
                                                    VTabKind kind) {
  // Callers may pass the result of a lookup unchecked: a null entry is reported here as a module
  // not found.
  if (!entry) return Err{extension_error("Virtual table module not found: " + std::string(module_name))};
  // The kind is compared before create runs, so a module of the wrong kind never makes an instance
  // that would then have to be destroyed.
  if (entry->kind != kind) {
    const char* wanted = kind == VTabKind::VirtualTable ? "virtual table" : "table-valued function";
    return Err{extension_error(std::string(module_name) + " is not a " + wanted + " module")};
  }
  if (!entry->implementation.create) return Err{code_error(ResultCode::Unimplemented)};
  VTabCreateResult created = entry->implementation.create(args.data(), static_cast<std::int32_t>(args.size()));
  // create has returned, so the argument values it was lent are no longer needed.
  args.clear();
  // Taken before the code is tested, so that the module's string is freed on the failing path too.
  std::string schema = take_c_string(created.schema);
  if (created.code != ResultCode::OK) return Err{code_error(created.code)};
  return InstantiatedModule{std::move(entry), std::move(schema), created.table};
}

EngineResult<std::vector<Column>> parse_declared_schema(std::string_view text) {
  MERIDRA_TRY(std::optional<parser::ParsedCommand> command, parse_first_statement(text));
  auto* create = plain_statement<parser::ParsedStatement::CreateTable>(command);
  if (!create || !create->body) return Err{EngineError::parse("Failed to parse schema from virtual table module")};
  auto* body = std::get_if<parser::TableBody::ColumnsAndConstraints>(&create->body->v);
  if (!body) return Err{EngineError::parse("CREATE TABLE body must contain columns and constraints")};
  std::vector<Column> columns;
  // The parsed command is local to this call, so its definitions can be moved out; the columns
  // keep their declared order.
  for (parser::ColumnDefinition& definition : body->columns) {
    columns.push_back(column_from_module_definition(std::move(definition)));
  }
  return columns;
}

EngineResult<std::shared_ptr<VirtualTable>> virtual_table_from_module(std::string_view table_name,
                                                                     std::string_view module_name, ExtValueList args,
                                                                     const ModuleLookup& modules) {
  MERIDRA_TRY(InstantiatedModule module, instantiate_module(module_name, modules.find_module(module_name),
                                                            std::move(args), VTabKind::VirtualTable));
  std::string name(table_name.empty() ? module_name : table_name);
  // The arguments went into create and are not kept as expressions: nullopt here, unlike for a
  // table-valued function.
  return make_external(std::move(name), std::nullopt, VirtualTable::Kind::VirtualTable, std::move(module));
}

EngineResult<std::shared_ptr<VirtualTable>> table_valued_function(
    std::string_view name, std::optional<std::vector<ExprRef>> args, const ModuleLookup& modules,
    const PragmaResolver& resolve_pragma) {
  // A second name for args, not a copy. Moving from it empties the caller's expressions, so the
  // literals have to be read into values before the move.
  std::optional<std::vector<ExprRef>>& kept = args;
  if (auto entry = modules.find_module(name)) {
    ExtValueList values;
    if (args) {
      // An absent expression is passed as NULL, which keeps the later arguments in their
      // positions.
      for (const ExprRef& e : *args) values.push_back(e ? literal_arg_to_ext_value(*e) : ExtValue::null());
    }
    MERIDRA_TRY(InstantiatedModule module,
                instantiate_module(name, std::move(entry), std::move(values), VTabKind::TableValuedFunction));
    return make_external(std::string(name), std::move(kept), VirtualTable::Kind::TableValuedFunction,
                         std::move(module));
  }
  constexpr std::string_view kPrefix = "pragma_";
  if (name.size() >= kPrefix.size() && name.substr(0, kPrefix.size()) == kPrefix && resolve_pragma) {
    MERIDRA_TRY(PragmaFunction pragma, resolve_pragma(name.substr(kPrefix.size())));
    MERIDRA_TRY(std::vector<Column> columns, parse_declared_schema(pragma.declared_schema));
    auto table = std::make_shared<VirtualTable>();
    table->name = std::string(name);
    table->args = std::move(kept);
    table->columns = std::move(columns);
    table->kind = VirtualTable::Kind::TableValuedFunction;
    table->vtab_type = std::make_shared<VirtualTableBackend>(VirtualTableBackend{std::move(pragma.table)});
    return table;
  }
  return Err{EngineError::parse("No such table-valued function: " + std::string(name))};
}

EngineResult<std::optional<std::int64_t>> update_virtual_table(const VirtualTable& table,
                                                                std::span<const Value> values) {
  const ExtVirtualTable* ext = table.vtab_type ? table.vtab_type->external() : nullptr;
  if (!ext) return Err{EngineError(EngineError::Kind::ReadOnly)};
  const VTabModuleImpl& impl = ext->implementation->implementation;
  // A module that has no update callback is read-only as well.
  if (!impl.update) return Err{EngineError(EngineError::Kind::ReadOnly)};
  ExtValueList argv;
  argv.reserve(values.size());
  for (const Value& v : values) argv.push_back(to_ffi(v));
  // Filled in by the module, but read only when it answers RowID; with OK its value is ignored.
  std::int64_t rowid = 0;
  const ResultCode code = impl.update(ext->table_ptr, static_cast<std::uint32_t>(argv.size()), argv.data(), &rowid);
  if (code == ResultCode::OK) return std::optional<std::int64_t>();
  if (code == ResultCode::RowID) return std::optional<std::int64_t>(rowid);
  return Err{code_error(code)};
}

EngineStatus destroy_virtual_table(const VirtualTable& table) {
  const ExtVirtualTable* ext = table.vtab_type ? table.vtab_type->external() : nullptr;
  // Having nothing to destroy counts as success, so DROP also works for a module without the
  // callback.
  if (!ext || !ext->implementation->implementation.destroy) return meridra::common::Unit{};
  // table_ptr stays set afterwards, so this must run once per instance: a second call would pass
  // the same pointer to the module again.
  const ResultCode code = ext->implementation->implementation.destroy(ext->table_ptr);
  if (code != ResultCode::OK) return Err{code_error(code)};
  return meridra::common::Unit{};
}

}  // namespace quorl::core
