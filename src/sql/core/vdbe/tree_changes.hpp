// TreeChanges: how many times each b-tree of a connection's databases has been written (a row or an index
// entry inserted, replaced or removed) since the connection opened. Rows a program keeps on the side (a
// view's or a subquery's rows, an automatic index) remember the counts of the trees they were read from,
// and stand for those trees while the counts are unchanged. The counts only grow: a write rolled back
// still counts, so a copy is at worst read again for nothing.
// Thread-safety: belongs to one connection, whose statements run one at a time.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>

#include "sql/core/schema/tree_root.hpp"

namespace quorl::core::vdbe {

class TreeChanges {
 public:
  // Counts one write of `tree`.
  void note(const TreeRoot& tree) { ++counts_[key(tree)]; }
  // The writes of `tree` counted so far (0 for a tree never written).
  std::uint64_t count(const TreeRoot& tree) const;
  // The sum of the counts of `trees`. The counts only grow, so an unchanged sum means that none of those
  // trees has been written since: one number stands for the whole list.
  std::uint64_t total(std::span<const TreeRoot> trees) const;

 private:
  // Root pages are 32-bit page numbers: the database's index fills the high half of the key.
  static std::uint64_t key(const TreeRoot& tree) {
    return (std::uint64_t{tree.db} << 32) | (tree.root_page & 0xffffffffu);
  }
  std::unordered_map<std::uint64_t, std::uint64_t> counts_;
};

}  // namespace quorl::core::vdbe
