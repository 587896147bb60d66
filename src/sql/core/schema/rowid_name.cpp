/*
 * Tries the rowid's names in a fixed order, ignoring ASCII case: with columns RowID and x, the
 * first free name is oid.
 */
#include "sql/core/schema/rowid_name.hpp"

#include <algorithm>

#include "sql/core/types/ascii.hpp"

namespace quorl::core {

std::optional<std::string_view> free_rowid_name(const std::vector<Column>& columns) {
  for (std::string_view name : {"rowid", "oid", "_rowid_"}) {
    const bool taken = std::any_of(columns.begin(), columns.end(), [&](const Column& c) {
      return c.name && equals_ignore_ascii_case(*c.name, name);
    });
    if (!taken) return name;
  }
  return std::nullopt;
}

}  // namespace quorl::core
