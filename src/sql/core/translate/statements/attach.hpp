// ATTACH and DETACH: one instruction each, whose operands are evaluated into registers; the connection
// attaches or detaches the database when the program runs. A bare word operand is taken as text
// (ATTACH foo AS bar names the file foo and the schema bar).
#pragma once

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

EngineResult<vdbe::ProgramBuilder> translate_attach(const Schema& schema, const parser::ParsedStatement::Attach& stmt,
                                                    const ExtensionLookup* extensions, vdbe::ProgramBuilder b);

EngineResult<vdbe::ProgramBuilder> translate_detach(const Schema& schema, const parser::ParsedStatement::Detach& stmt,
                                                    const ExtensionLookup* extensions, vdbe::ProgramBuilder b);

}  // namespace quorl::core
