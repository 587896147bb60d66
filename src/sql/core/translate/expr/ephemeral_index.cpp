/*
 * Builds the in-memory description of a run-time index, taking its columns in the order of the
 * given names.
 */
#include "sql/core/translate/expr/ephemeral_index.hpp"

namespace quorl::core {

std::shared_ptr<Index> ephemeral_index(std::string name, const std::vector<std::string>& column_names,
                                       const std::vector<std::optional<Collation>>& collations) {
  auto idx = std::make_shared<Index>();
  idx->name = std::move(name);
  idx->root_page = 0;
  idx->unique = false;
  idx->ephemeral = true;
  idx->has_rowid = false;
  for (std::size_t i = 0; i < column_names.size(); ++i) {
    IndexColumn c;
    c.name = column_names[i];
    c.pos_in_table = i;
    // The collations list may be shorter than the names; columns past its end keep IndexColumn's
    // default.
    if (i < collations.size()) c.collation = collations[i];
    idx->columns.push_back(std::move(c));
  }
  return idx;
}

}  // namespace quorl::core
