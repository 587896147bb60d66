/*
 * Reads and builds raw cell bytes. cell_bytes gives a view into the page's buffer, valid only
 * while that buffer stays as it is, and copy_cell builds an owned copy from it. Damaged page data
 * comes back as a Corrupt error, while a caller's wrong kind of cell breaks an invariant.
 */
#include "sql/core/storage/btree/cell_helpers.hpp"

#include <algorithm>

#include "common/invariant.hpp"

namespace quorl::core::cells {

using meridra::common::Err;

std::uint32_t left_child(const BTreeCell& cell) {
  if (auto* t = std::get_if<TableInteriorCell>(&cell)) return t->left_child_page;
  auto* i = std::get_if<IndexInteriorCell>(&cell);
  MERIDRA_INVARIANT(i != nullptr, "only interior cells have a left child");
  return i->left_child_page;
}

std::uint32_t left_child(std::span<const std::uint8_t> interior_cell) {
  MERIDRA_INVARIANT(interior_cell.size() >= 4, "an interior cell starts with its child page number");
  return get_u32(interior_cell.data());
}

EngineResult<std::span<const std::uint8_t>> cell_bytes(const PageContent& pc, std::size_t i, std::size_t u) {
  MERIDRA_TRY(auto range, pc.cell_extent(i, u));
  // Tested before the span is formed: with a limit of 4096, offset 4090 and length 10 end at 4100
  // and are refused.
  if (range.first + range.second > std::min(u, pc.size())) {
    return Err{EngineError::corrupt("cell extends beyond the usable space of its page")};
  }
  return std::span<const std::uint8_t>(pc.buffer->data() + range.first, range.second);
}

EngineResult<CellBytes> copy_cell(const PageContent& pc, std::size_t i, std::size_t u) {
  MERIDRA_TRY(auto bytes, cell_bytes(pc, i, u));
  return CellBytes(bytes.begin(), bytes.end());
}

CellBytes with_child(std::uint32_t child, std::span<const std::uint8_t> rest) {
  CellBytes c(4 + rest.size());
  put_u32(c.data(), child);
  std::copy(rest.begin(), rest.end(), c.begin() + 4);
  return c;
}

EngineResult<std::int64_t> leaf_cell_rowid(std::span<const std::uint8_t> cell) {
  auto p = read_varint(cell);
  // The first varint is read just for its length; the rowid follows it, its 64 bits taken as
  // signed.
  if (!p) return Err{EngineError::corrupt("Invalid varint")};
  auto r = read_varint(cell.subspan(p->length));
  if (!r) return Err{EngineError::corrupt("Invalid varint")};
  return static_cast<std::int64_t>(r->value);
}

}  // namespace quorl::core::cells
