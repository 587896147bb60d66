/*
 * Decodes b-tree cells from a page's bytes and works out how much of each payload lies on the
 * page. Both cell_get and cell_range go through locate_cell, which finds the cell by its pointer,
 * and decode_front, which reads the fields before the payload. The first then returns the cell's
 * contents, the second its place and size. Damaged input comes back as a corruption error, while
 * the threshold functions do plain arithmetic and rely on a sensible usable size.
 */
#include "sql/core/storage/sqlite3_ondisk.hpp"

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

// The largest payload kept whole on the page. For u = 4096 a table page gives 4061 and an index
// page 261376 / 255 - 23 = 1002.
std::size_t payload_overflow_threshold_max(PageType t, std::size_t u) {
  if (is_table_type(t)) return u - 35;
  return (u - 12) * 64 / 255 - 23;
}

std::size_t payload_overflow_threshold_min(PageType, std::size_t u) { return (u - 12) * 32 / 255 - 23; }

// A spilled payload keeps k bytes here so that the rest fills its overflow pages, of u - 4 bytes
// each, exactly; if k exceeds x, only m stay. On a table leaf with u = 4096 and m = 489, p = 5000
// gives k = 908, leaving 4092 for one full overflow page, while p = 4500 gives k = 4500, above
// 4061, so 489 stay.
std::size_t local_payload_size(std::uint64_t p, std::size_t x, std::size_t m, std::size_t u) {
  if (p <= x) return static_cast<std::size_t>(p);
  std::size_t k = m + static_cast<std::size_t>((p - m) % (u - 4));
  return k <= x ? k : m;
}

namespace {

// Shared front of cell_get and cell_range: validates type, index and pointer; returns (type, c).
EngineResult<std::pair<PageType, std::size_t>> locate_cell(const PageContent& pc, std::size_t i, bool strict) {
  MERIDRA_TRY(PageType t, pc.page_type());
  std::size_t n = pc.cell_count();
  if (i >= n) {
    return Err{EngineError::corrupt("cell_get: idx out of bounds: idx=" + std::to_string(i) +
                                    ", ncells=" + std::to_string(n))};
  }
  // The pointer array follows the page header, which is four bytes longer on interior pages for
  // the right-most child. The slot is counted from pc.offset, but the pointer in it from the start
  // of the buffer.
  std::size_t slot = pc.offset + (is_leaf_type(t) ? 8 : 12) + 2 * i;
  if (slot + 2 > pc.size()) return Err{corrupt("Cell pointer array slot out of range")};
  std::size_t c = get_u16(pc.buffer->data() + slot);
  bool needs_four = strict || !is_leaf_type(t);
  // Four bytes must be there for an interior cell's child number, and in strict mode for leaf
  // cells too, since cell_range reports no size below four.
  if (needs_four ? c + 4 > pc.size() : c > pc.size()) return Err{corrupt("Cell pointer out of range")};
  return std::pair{t, c};
}

struct Decoded {
  std::size_t header_len;  // bytes before the payload
  std::uint64_t payload_size;
  std::int64_t rowid;
  std::uint32_t child;
};

// The fields come in a fixed order: child page, payload size, rowid. Interior cells alone have a
// child, table interior cells have no payload, and index cells have no rowid; absent fields stay
// 0.
EngineResult<Decoded> decode_front(PageType t, std::span<const std::uint8_t> b, std::size_t c) {
  Decoded d{0, 0, 0, 0};
  std::size_t pos = c;
  if (!is_leaf_type(t)) {
    if (pos + 4 > b.size()) return Err{corrupt("Cell pointer out of range")};
    d.child = get_u32(b.data() + pos);
    pos += 4;
  }
  if (t != PageType::TableInterior) {
    // The clamp keeps subspan defined, as an offset beyond the span's end is undefined behaviour.
    auto v = read_varint(b.subspan(std::min(pos, b.size())));
    if (!v) return Err{corrupt("Invalid varint")};
    d.payload_size = v->value;
    pos += v->length;
  }
  if (t == PageType::TableInterior || t == PageType::TableLeaf) {
    auto v = read_varint(b.subspan(std::min(pos, b.size())));
    if (!v) return Err{corrupt("Invalid varint")};
    // Rowids are signed: the varint's 64 bits are taken as two's complement, so negative ones
    // survive.
    d.rowid = static_cast<std::int64_t>(v->value);
    pos += v->length;
  }
  d.header_len = pos - c;
  return d;
}

}  // namespace

EngineResult<std::size_t> cell_size_in(PageType t, std::span<const std::uint8_t> b, std::size_t c, std::size_t u) {
  MERIDRA_TRY(Decoded d, decode_front(t, b, c));
  std::size_t size = d.header_len;
  if (t != PageType::TableInterior) {
    std::size_t x = payload_overflow_threshold_max(t, u);
    std::size_t m = payload_overflow_threshold_min(t, u);
    std::size_t local = local_payload_size(d.payload_size, x, m, u);
    // A spilled cell ends with the four-byte number of its first overflow page.
    size += d.payload_size <= x ? local : local + 4;
  }
  // A cell takes at least four bytes so that its space can hold a freeblock header once freed: an
  // index leaf cell with a one-byte payload needs 2 but counts as 4.
  return size < 4 ? std::size_t{4} : size;
}

EngineResult<BTreeCell> PageContent::cell_get(std::size_t i, std::size_t x, std::size_t m, std::size_t u) const {
  MERIDRA_TRY(auto loc, locate_cell(*this, i, false));
  auto [t, c] = loc;
  auto b = as_span();
  MERIDRA_TRY(Decoded d, decode_front(t, b, c));
  if (t == PageType::TableInterior) return BTreeCell{TableInteriorCell{d.child, d.rowid}};
  std::size_t start = c + d.header_len;
  std::optional<std::uint32_t> first_overflow;
  std::size_t local;
  if (d.payload_size > x) {
    local = local_payload_size(d.payload_size, x, m, u);
    if (start + local + 4 > b.size()) return Err{corrupt("cell payload extends beyond page")};
    first_overflow = get_u32(b.data() + start + local);
  } else {
    // The payload size is at most x here, so the cast loses nothing.
    local = static_cast<std::size_t>(d.payload_size);
    if (start + local > b.size()) return Err{corrupt("cell payload extends beyond page")};
  }
  auto payload = b.subspan(start, local);
  switch (t) {
    case PageType::TableLeaf: return BTreeCell{TableLeafCell{d.rowid, payload, d.payload_size, first_overflow}};
    case PageType::IndexInterior:
      return BTreeCell{IndexInteriorCell{d.child, payload, d.payload_size, first_overflow}};
    default: return BTreeCell{IndexLeafCell{payload, first_overflow, d.payload_size}};
  }
}

// The two thresholds go unused, because cell_size_in derives them again from the page type and u.
EngineResult<std::pair<std::size_t, std::size_t>> PageContent::cell_range(std::size_t i, std::size_t, std::size_t,
                                                                           std::size_t u) const {
  MERIDRA_TRY(auto loc, locate_cell(*this, i, true));
  MERIDRA_TRY(std::size_t size, cell_size_in(loc.first, as_span(), loc.second, u));
  return std::pair{loc.second, size};
}

EngineResult<BTreeCell> PageContent::cell(std::size_t i, std::size_t u) const {
  MERIDRA_TRY(PageType t, page_type());
  return cell_get(i, payload_overflow_threshold_max(t, u), payload_overflow_threshold_min(t, u), u);
}

EngineResult<std::pair<std::size_t, std::size_t>> PageContent::cell_extent(std::size_t i, std::size_t u) const {
  MERIDRA_TRY(PageType t, page_type());
  return cell_range(i, payload_overflow_threshold_max(t, u), payload_overflow_threshold_min(t, u), u);
}

void btree_init_page(PageContent& pc, PageType t, std::size_t h, std::size_t u) {
  pc.offset = h;
  pc.overflow_cells.clear();
  pc.write_u8(0, static_cast<std::uint8_t>(t));
  pc.write_u16(1, 0);
  pc.write_u16(3, 0);
  pc.write_u16(5, static_cast<std::uint16_t>(u));  // 65536 is stored as 0
  pc.write_u8(7, 0);
  // On a leaf, whose header is eight bytes, this falls on the start of the pointer array, which is
  // harmless while the cell count is 0.
  pc.write_u32(8, 0);
}

}  // namespace quorl::core
