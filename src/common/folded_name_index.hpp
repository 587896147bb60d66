// Rows of a static table filed by a name that is looked up in any case (A-Z folded onto a-z): the first row
// of a name in table order is the one found, as a walk of the table finds it. The names are views of the
// rows, which outlive the index. Built once; concurrent lookups are safe.
#pragma once

#include <string_view>
#include <unordered_map>

#include "common/ascii_case.hpp"

namespace meridra::common {

template <typename Row>
class FoldedNameIndex {
 public:
  template <typename Rows, typename NameOf>
  FoldedNameIndex(const Rows& rows, NameOf name_of) {
    for (const Row& row : rows) by_name_.emplace(std::string_view(name_of(row)), &row);
  }
  // The first row of the name; nullptr when no row has it.
  const Row* find(std::string_view name) const {
    const auto found = by_name_.find(name);
    return found == by_name_.end() ? nullptr : found->second;
  }

 private:
  std::unordered_map<std::string_view, const Row*, AsciiFoldedHash, AsciiFoldedEqual> by_name_;
};

}  // namespace meridra::common
