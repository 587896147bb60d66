// PRAGMA: the statement PRAGMA [schema.]name [= value | (value)] becomes a program that reads or changes
// a setting of the connection or a database, checks the database's integrity, or lists part of the schema.
// Settings change when the program runs (never merely because it was prepared); the pseudo-pragma
// pragma_list lists the seventeen names.
#pragma once

#include <optional>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

EngineResult<vdbe::ProgramBuilder> translate_pragma(const Schema& schema, const parser::ParsedStatement::Pragma& stmt,
                                                    const ExtensionLookup* extensions, vdbe::ProgramBuilder b);

}  // namespace quorl::core
