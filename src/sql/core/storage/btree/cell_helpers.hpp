// The helpers on cell bytes that the cursor, balancing and the tree walks share: where an interior cell
// points, reading a cell off its page, and building a cell with a child pointer in front.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sql/core/storage/pager/pager.hpp"

namespace quorl::core {

// The bytes of one cell, as they lie on a page.
using CellBytes = std::vector<std::uint8_t>;

}  // namespace quorl::core

namespace quorl::core::cells {

// The child page left of an interior cell (requires: an interior cell; a leaf cell is a broken
// invariant, since only interior page types decode to interior cells).
std::uint32_t left_child(const BTreeCell& cell);
// The child page number that leads an interior cell's bytes (requires: at least 4 bytes).
std::uint32_t left_child(std::span<const std::uint8_t> interior_cell);
// Cell `i` of the page where it lies on the page; Corrupt when it reaches past the usable space.
EngineResult<std::span<const std::uint8_t>> cell_bytes(const PageContent& pc, std::size_t i, std::size_t usable_space);
// The same bytes, copied, for cells that must outlive edits of their page.
EngineResult<CellBytes> copy_cell(const PageContent& pc, std::size_t i, std::size_t usable_space);
// The cell with a 4-byte child page number in front of `rest`.
CellBytes with_child(std::uint32_t child, std::span<const std::uint8_t> rest);
// The rowid of a table leaf cell.
EngineResult<std::int64_t> leaf_cell_rowid(std::span<const std::uint8_t> cell);

}  // namespace quorl::core::cells
