// CREATE VIEW and DROP VIEW. A view is stored as a schema row whose sql holds the CREATE VIEW statement
// written back as text (never with TEMP or IF NOT EXISTS); its SELECT is read when the schema loads it.
// Dropping a view deletes its rows, its INSTEAD OF triggers included, and removes it from the schema.
#pragma once

#include "sql/core/schema/schema.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

EngineResult<vdbe::ProgramBuilder> translate_create_view(const Schema& schema, parser::ParsedStatement::CreateView stmt,
                                                         vdbe::ProgramBuilder b);

EngineResult<vdbe::ProgramBuilder> translate_drop_view(const Schema& schema, const parser::QualifiedName& name,
                                                       bool if_exists, vdbe::ProgramBuilder b);

}  // namespace quorl::core
