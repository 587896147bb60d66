// The names by which a statement reaches a rowid table's rowid where the engine writes the name itself.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "sql/core/schema/column.hpp"

namespace quorl::core {

// The first of the rowid's names (rowid, oid, _rowid_) that no column declares (a column of such a name
// hides that name of the rowid); none when the columns take all three, and the rowid has no name.
std::optional<std::string_view> free_rowid_name(const std::vector<Column>& columns);

}  // namespace quorl::core
