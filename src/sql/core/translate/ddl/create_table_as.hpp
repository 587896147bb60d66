// CREATE TABLE ... AS SELECT: the new table's columns are derived from the SELECT's result columns (name,
// and the declared type of a plain column reference), its text written from them, and the SELECT's rows
// copied into it in the same program.
#pragma once

#include <cstddef>
#include <string_view>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/select.hpp"

namespace quorl::core {

// `written` is the table's name as the statement writes it; `db` its database.
EngineResult<vdbe::ProgramBuilder> translate_create_table_as_select(const Schema& schema, std::size_t db,
                                                                    std::string_view written, parser::Select select,
                                                                    const ExtensionLookup* extensions,
                                                                    vdbe::ProgramBuilder b);

}  // namespace quorl::core
