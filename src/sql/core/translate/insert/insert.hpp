// INSERT: the refusals, the path by table kind (rowid table, WITHOUT ROWID table, virtual table), the row
// source (DEFAULT VALUES, one VALUES row evaluated in place, or a SELECT or several VALUES rows run as a
// coroutine, first copied aside when the SELECT reads the target), the statement savepoint and the
// program's frame. What happens to each row of a rowid table is insert_row.hpp.
#pragma once

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

EngineResult<vdbe::ProgramBuilder> translate_insert(const Schema& schema, parser::ParsedStatement::Insert stmt,
                                                    const ExtensionLookup* extensions, vdbe::ProgramBuilder b);

}  // namespace quorl::core
