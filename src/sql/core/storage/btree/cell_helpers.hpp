// Small helpers on cell bytes shared by the write paths of the b-tree cursor.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sql/core/storage/btree/page_ops.hpp"

namespace quorl::core::cells {

// The cell with a 4-byte child page number in front of `rest`.
CellBytes with_child(std::uint32_t child, std::span<const std::uint8_t> rest);
// The rowid of a table leaf cell.
EngineResult<std::int64_t> leaf_cell_rowid(std::span<const std::uint8_t> cell);

}  // namespace quorl::core::cells
