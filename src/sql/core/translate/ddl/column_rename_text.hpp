// RENAME COLUMN in the renamed table's own definition. The rename function of the schema rows renames the
// column, its key lists and its references; the CHECK constraints that name it (unqualified, or qualified
// by the table's own name) are renamed here beside them, since left as they were they would name a column
// that is gone and refuse every later write of the table.
#pragma once

#include <string>

#include "sql/core/error.hpp"
#include "sql/core/schema/btree_table.hpp"

namespace quorl::core {

// The table's CREATE TABLE text once column `from` is renamed `to` (both as written), its CHECK
// constraints included, as the rename stores it.
// requires: the table has column `from` and no other column `to`.
EngineResult<std::string> table_text_after_column_rename(const BTreeTable& table, const std::string& from,
                                                         const std::string& to);

}  // namespace quorl::core
