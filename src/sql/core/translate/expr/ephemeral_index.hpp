// The description of an index the program builds while it runs (DISTINCT sets, the values of an IN list):
// no root page, no rowid, entries that are the listed columns, compared under the given collations.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sql/core/schema/index.hpp"

namespace quorl::core {

// One column per name; column i compares under collations[i] where given, else the default.
std::shared_ptr<Index> ephemeral_index(std::string name, const std::vector<std::string>& column_names,
                                       const std::vector<std::optional<Collation>>& collations = {});

}  // namespace quorl::core
