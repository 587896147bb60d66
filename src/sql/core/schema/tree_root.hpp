// TreeRoot: one b-tree of a connection's databases (a table's rows, or an index's entries), named by the
// database's index in the connection's list (0 main, 1 temp, then the attached ones) and its root page.
// A plain value: copyable, comparable.
#pragma once

#include <cstdint>

namespace quorl::core {

struct TreeRoot {
  std::uint32_t db = 0;
  std::uint64_t root_page = 0;

  constexpr bool operator==(const TreeRoot&) const = default;
};

}  // namespace quorl::core
