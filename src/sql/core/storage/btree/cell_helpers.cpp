#include "sql/core/storage/btree/cell_helpers.hpp"

#include <algorithm>

namespace quorl::core::cells {

using meridra::common::Err;

CellBytes with_child(std::uint32_t child, std::span<const std::uint8_t> rest) {
  CellBytes c(4 + rest.size());
  put_u32(c.data(), child);
  std::copy(rest.begin(), rest.end(), c.begin() + 4);
  return c;
}

EngineResult<std::int64_t> leaf_cell_rowid(std::span<const std::uint8_t> cell) {
  auto p = read_varint(cell);
  if (!p) return Err{EngineError::corrupt("Invalid varint")};
  auto r = read_varint(cell.subspan(p->length));
  if (!r) return Err{EngineError::corrupt("Invalid varint")};
  return static_cast<std::int64_t>(r->value);
}

}  // namespace quorl::core::cells
