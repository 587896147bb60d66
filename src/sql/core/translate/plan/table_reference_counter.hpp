// The numbering of table references within one statement: every table a planner adds (FROM items,
// subqueries, views, common table expressions, the tables of copied plans) takes the next number, so no
// two references of one statement share one. It also counts how deeply views are being expanded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sql/parser/ast/name.hpp"

namespace quorl::core {

struct TableReferenceCounter {
  static constexpr std::uint32_t kMaxViewDepth = 32;
  std::size_t next_id = 1;
  std::uint32_t view_depth = 0;

  parser::TableReferenceId take() { return parser::TableReferenceId{next_id++}; }
};

}  // namespace quorl::core
