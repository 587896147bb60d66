// CREATE VIRTUAL TABLE: checks that the module is a registered virtual-table module, lets it create the
// table when the program runs (VCreate) and writes the table's schema row. Virtual tables live in the
// main database.
#pragma once

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

EngineResult<vdbe::ProgramBuilder> translate_create_virtual_table(
    const Schema& schema, const parser::ParsedStatement::CreateVirtualTable& stmt, const ExtensionLookup* extensions,
    vdbe::ProgramBuilder b);

}  // namespace quorl::core
