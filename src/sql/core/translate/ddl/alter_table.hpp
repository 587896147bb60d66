// ALTER TABLE: RENAME TO and RENAME COLUMN rewrite every sqlite_schema row through the rename functions;
// ADD COLUMN and DROP COLUMN edit the table's stored CREATE TABLE text in place (every clause the user
// wrote survives) and store it with a generated UPDATE of sqlite_schema, DROP COLUMN then rewriting every
// row without the column. What the stored text or the rows could not carry (an indexed or key column, a
// WITHOUT ROWID table's rows) is refused.
#pragma once

#include <memory>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

EngineResult<vdbe::ProgramBuilder> translate_alter_table(const Schema& schema,
                                                         std::unique_ptr<parser::ParsedStatement::AlterTable> stmt,
                                                         const ExtensionLookup* extensions, vdbe::ProgramBuilder b);

}  // namespace quorl::core
