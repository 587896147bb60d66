// The bodies of the PRAGMA forms: the query form (read a value, check integrity, checkpoint, list the
// schema) and the set form (change a value). Both only append to the builder: result columns, setting
// actions and instructions; translate_pragma closes the program.
#pragma once

#include <cstddef>

#include "sql/core/translate/pragma/pragma_name.hpp"
#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

struct PragmaTarget {
  const Schema& schema;
  const ExtensionLookup* extensions;
  std::size_t database;  // the database index the qualifier names (0 main)
  // The database's name as the schema's qualified keys use it ("main", "temp", the alias), when the
  // statement named one: the listings then show that database's objects only.
  std::optional<std::string> qualifier = std::nullopt;
};

EngineStatus emit_pragma(vdbe::ProgramBuilder& b, PragmaName pragma, const parser::Expr* value,
                         const PragmaTarget& target);
EngineStatus update_pragma(vdbe::ProgramBuilder& b, PragmaName pragma, const parser::Expr& value,
                           const PragmaTarget& target);

// table_info, index_list, index_info and foreign_key_list: the schema's answer placed in the program as
// constant rows.
EngineStatus emit_schema_listing(vdbe::ProgramBuilder& b, PragmaName pragma, const parser::Expr* value,
                                 const PragmaTarget& target);

}  // namespace quorl::core
