/*
 * Decodes and measures b-tree cells and turns the fault codes of the inline readers into errors.
 * PageContent::cell and cell_extent both locate a cell through its pointer slot; the first returns
 * its decoded fields, the second the bytes it occupies. The size calculation shares its
 * local-payload rule with the decoder, so both agree on where the overflow page number lies.
 */
#include "sql/core/storage/btree_page_layout.hpp"

#include <string>

namespace quorl::core {

using meridra::common::Err;

namespace {

EngineError corrupt(const char* m) { return EngineError::corrupt(m); }

}  // namespace

EngineResult<PageType> page_type_from_byte(std::uint8_t b) {
  switch (b) {
    case 2: case 5: case 10: case 13: return static_cast<PageType>(b);
    default: return Err{EngineError::corrupt("Invalid page type: " + std::to_string(b))};
  }
}

std::size_t payload_overflow_threshold_min(PageType, std::size_t u) { return (u - 12) * 32 / 255 - 23; }

std::size_t local_payload_size(std::uint64_t p, std::size_t x, std::size_t m, std::size_t u) {
  if (p <= x) return static_cast<std::size_t>(p);
  // Keeps enough bytes local for the overflow pages to be filled exactly, if that fits. With u =
  // 4096, x = 4061 and m = 489, a payload of 5000 gives 489 + 4511 % 4092 = 908 local bytes and
  // one full overflow page. A payload of 4300 gives 4300, above x, so only 489 stay.
  std::size_t k = m + static_cast<std::size_t>((p - m) % (u - 4));
  return k <= x ? k : m;
}

EngineError cell_fault_error(CellFault f, const PageContent& pc, std::size_t i) {
  switch (f) {
    case CellFault::IndexOutOfBounds:
      return EngineError::corrupt("cell_get: idx out of bounds: idx=" + std::to_string(i) +
                                  ", ncells=" + std::to_string(pc.cell_count()));
    case CellFault::SlotOutOfRange: return corrupt("Cell pointer array slot out of range");
    case CellFault::PointerOutOfRange: return corrupt("Cell pointer out of range");
    case CellFault::InvalidVarint: return corrupt("Invalid varint");
    case CellFault::PayloadBeyondPage: return corrupt("cell payload extends beyond page");
    case CellFault::None: break;
  }
  return EngineError::internal("a sound cell reported as damaged");
}

EngineResult<std::size_t> cell_size_in(PageType t, std::span<const std::uint8_t> b, std::size_t c, std::size_t u) {
  CellFront d;
  if (CellFault f = decode_cell_front(t, b, c, d); f != CellFault::None) {
    // decode_cell_front reports no faults besides these two.
    return Err{corrupt(f == CellFault::InvalidVarint ? "Invalid varint" : "Cell pointer out of range")};
  }
  std::size_t size = d.header_len;
  if (t != PageType::TableInterior) {
    std::size_t x = payload_overflow_threshold_max(t, u);
    std::size_t m = payload_overflow_threshold_min(t, u);
    std::size_t local = local_payload_size(d.payload_size, x, m, u);
    // A payload that spills is followed by the 4-byte number of its first overflow page.
    size += d.payload_size <= x ? local : local + 4;
  }
  // Freed cell space must be able to hold a freeblock's 4-byte header.
  return size < 4 ? std::size_t{4} : size;
}

EngineResult<BTreeCell> PageContent::cell(std::size_t i, std::size_t u) const {
  MERIDRA_TRY(PageType t, page_type());
  CellFront d;
  // Table interior cells carry no payload, which read_cell_payload requires, so they are decoded
  // from the front alone.
  if (t == PageType::TableInterior) {
    if (CellFault f = read_cell_front(*this, i, d); f != CellFault::None) return Err{cell_fault_error(f, *this, i)};
    return BTreeCell{TableInteriorCell{d.child, d.rowid}};
  }
  LocalPayload p;
  if (CellFault f = read_cell_payload(*this, i, u, d, p); f != CellFault::None)
    return Err{cell_fault_error(f, *this, i)};
  switch (t) {
    case PageType::TableLeaf: return BTreeCell{TableLeafCell{d.rowid, p.local, p.size, p.first_overflow}};
    case PageType::IndexInterior: return BTreeCell{IndexInteriorCell{d.child, p.local, p.size, p.first_overflow}};
    // Only IndexLeaf remains. Its struct has the overflow page before the size, unlike the other
    // two.
    default: return BTreeCell{IndexLeafCell{p.local, p.first_overflow, p.size}};
  }
}

EngineResult<std::pair<std::size_t, std::size_t>> PageContent::cell_extent(std::size_t i, std::size_t u) const {
  MERIDRA_TRY(PageType t, page_type());
  std::size_t c = 0;
  // Strict, because the length returned is at least 4 even for a tiny leaf cell.
  if (CellFault f = locate_cell(*this, t, i, true, c); f != CellFault::None) return Err{cell_fault_error(f, *this, i)};
  MERIDRA_TRY(std::size_t size, cell_size_in(t, as_span(), c, u));
  return std::pair{c, size};
}

void btree_init_page(PageContent& pc, PageType t, std::size_t h, std::size_t u) {
  // Must come first: the writes below are relative to the offset.
  pc.offset = h;
  pc.overflow_cells.clear();
  pc.write_u8(0, static_cast<std::uint8_t>(t));
  pc.write_u16(1, 0);
  pc.write_u16(3, 0);
  pc.write_u16(5, static_cast<std::uint16_t>(u));  // 65536 is stored as 0
  pc.write_u8(7, 0);
  // Clears the rightmost pointer of an interior page. On a leaf these bytes begin the cell pointer
  // array, which is still empty.
  pc.write_u32(8, 0);
}

}  // namespace quorl::core
