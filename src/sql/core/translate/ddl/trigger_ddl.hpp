// CREATE TRIGGER and DROP TRIGGER. CREATE TRIGGER checks the trigger against its table (a view takes only
// INSTEAD OF triggers, a table no INSTEAD OF; every NEW and OLD reference must name a column of the row the
// event has; the WHEN clause and body must translate as a write of the table would fire them) and stores
// the statement as a schema row, which the program has the connection load; DROP TRIGGER deletes that row
// and removes the trigger from the schema.
#pragma once

#include <memory>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

EngineResult<vdbe::ProgramBuilder> translate_create_trigger(
    const Schema& schema, std::unique_ptr<parser::ParsedStatement::CreateTrigger> stmt,
    const ExtensionLookup* extensions, vdbe::ProgramBuilder b);

EngineResult<vdbe::ProgramBuilder> translate_drop_trigger(const Schema& schema, const parser::QualifiedName& name,
                                                          bool if_exists, vdbe::ProgramBuilder b);

}  // namespace quorl::core
