// ADD COLUMN over the rows a table already holds: each of them reads the new column's DEFAULT, which must
// pass what the new definition asks of a row written with that value (a CHECK the column declares, even
// one reading other columns alone, or one that names the column; a STRICT table's column type). A row
// that fails it would read fine and yet refuse every later write of it, so the change is refused instead,
// with the error such a write meets.
#pragma once

#include <memory>
#include <string_view>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

// Emits a pass over the rows of `after` (the table as its new definition reads it, at the table's root
// page and database) that stops the statement at the first row a CHECK that `column` (normalised) declares
// or that names it refuses, or whose values a STRICT table's column types refuse. Emits nothing when there is nothing
// such to test.
EngineStatus emit_added_column_row_checks(vdbe::ProgramBuilder& b, const Schema& schema,
                                          const std::shared_ptr<BTreeTable>& after, std::string_view column,
                                          const ExtensionLookup* extensions);

}  // namespace quorl::core
