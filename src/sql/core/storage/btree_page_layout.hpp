// The b-tree page layout of the database file format: page types, the page header, the cell pointer
// array, the four cell formats and the rule that decides how much of a payload stays on the page.
// Decoded cells refer into the page buffer without copying it. All multi-byte fields are big-endian.
#pragma once

#include <cstdint>
#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/storage/buffer_pool.hpp"
#include "sql/core/types/varint.hpp"

namespace quorl::core {

enum class PageType : std::uint8_t { IndexInterior = 2, TableInterior = 5, IndexLeaf = 10, TableLeaf = 13 };

// The PageType of a byte, or Corrupt "Invalid page type: {}".
EngineResult<PageType> page_type_from_byte(std::uint8_t b);
inline bool is_page_type_byte(std::uint8_t b) { return b == 2 || b == 5 || b == 10 || b == 13; }
inline bool is_leaf_type(PageType t) { return t == PageType::IndexLeaf || t == PageType::TableLeaf; }
inline bool is_table_type(PageType t) { return t == PageType::TableLeaf || t == PageType::TableInterior; }

// Big-endian field access on raw bytes.
inline std::uint16_t get_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline std::uint32_t get_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
inline void put_u16(std::uint8_t* p, std::uint16_t v) { p[0] = v >> 8; p[1] = v & 0xff; }
inline void put_u32(std::uint8_t* p, std::uint32_t v) {
  p[0] = v >> 24; p[1] = (v >> 16) & 0xff; p[2] = (v >> 8) & 0xff; p[3] = v & 0xff;
}


// Local payload thresholds for usable size U: X (max) depends on the page kind, M (min) does not.
inline std::size_t payload_overflow_threshold_max(PageType t, std::size_t usable_space) {
  if (is_table_type(t)) return usable_space - 35;
  return (usable_space - 12) * 64 / 255 - 23;
}
std::size_t payload_overflow_threshold_min(PageType t, std::size_t usable_space);
// How many payload bytes of a payload of size P stay on the page.
std::size_t local_payload_size(std::uint64_t payload_size, std::size_t max_local, std::size_t min_local,
                               std::size_t usable_space);

struct TableInteriorCell {
  std::uint32_t left_child_page;
  std::int64_t rowid;
};
struct TableLeafCell {
  std::int64_t rowid;
  std::span<const std::uint8_t> payload;  // local part only
  std::uint64_t payload_size;
  std::optional<std::uint32_t> first_overflow_page;
};
struct IndexInteriorCell {
  std::uint32_t left_child_page;
  std::span<const std::uint8_t> payload;
  std::uint64_t payload_size;
  std::optional<std::uint32_t> first_overflow_page;
};
struct IndexLeafCell {
  std::span<const std::uint8_t> payload;
  std::optional<std::uint32_t> first_overflow_page;
  std::uint64_t payload_size;
};
using BTreeCell = std::variant<TableInteriorCell, TableLeafCell, IndexInteriorCell, IndexLeafCell>;

// A cell that did not fit on its page during an insert, waiting for balancing.
struct OverflowCell {
  std::size_t index;
  std::vector<std::uint8_t> payload;
};

// A loaded page: its buffer, the b-tree header offset (100 on page 1, else 0) and pending overflow
// cells. Header accessors address fields relative to `offset`; cell pointers and the `_no_offset`
// writers address the page from its start.
class PageContent {
 public:
  PageContent(std::size_t offset, std::shared_ptr<Buffer> buffer) : offset(offset), buffer(std::move(buffer)) {}

  std::size_t offset;
  std::vector<OverflowCell> overflow_cells;
  std::shared_ptr<Buffer> buffer;

  std::span<std::uint8_t> as_span() { return buffer->span(); }
  std::span<const std::uint8_t> as_span() const { return buffer->span(); }
  std::size_t size() const { return buffer->size(); }

  std::uint8_t type_byte() const { return buffer->data()[offset]; }
  EngineResult<PageType> page_type() const { return page_type_from_byte(type_byte()); }
  // Leaf/interior decisions on a page whose type byte is already known to be valid.
  bool is_leaf() const { return type_byte() == 10 || type_byte() == 13; }
  std::size_t header_size() const { return is_leaf() ? 8 : 12; }
  std::uint16_t first_freeblock() const { return read_u16(1); }
  std::uint16_t cell_count() const { return read_u16(3); }
  std::uint16_t cell_content_area() const { return read_u16(5); }
  std::uint8_t num_frag_free_bytes() const { return read_u8(7); }
  std::optional<std::uint32_t> rightmost_pointer() const {
    if (is_leaf()) return std::nullopt;
    return read_u32(8);
  }
  std::size_t cell_pointer_array_offset() const { return offset + header_size(); }
  std::size_t cell_pointer_array_size() const { return std::size_t{cell_count()} * 2; }
  // The cell pointer of cell i (absolute offset in the page); the slot must lie inside the page.
  std::uint16_t cell_pointer(std::size_t i) const {
    return get_u16(buffer->data() + cell_pointer_array_offset() + 2 * i);
  }

  std::uint8_t read_u8(std::size_t pos) const { return buffer->data()[offset + pos]; }
  std::uint16_t read_u16(std::size_t pos) const { return get_u16(buffer->data() + offset + pos); }
  std::uint32_t read_u32(std::size_t pos) const { return get_u32(buffer->data() + offset + pos); }
  std::uint16_t read_u16_no_offset(std::size_t pos) const { return get_u16(buffer->data() + pos); }
  std::uint32_t read_u32_no_offset(std::size_t pos) const { return get_u32(buffer->data() + pos); }
  void write_u8(std::size_t pos, std::uint8_t v) { buffer->data()[offset + pos] = v; }
  void write_u16(std::size_t pos, std::uint16_t v) { put_u16(buffer->data() + offset + pos, v); }
  void write_u32(std::size_t pos, std::uint32_t v) { put_u32(buffer->data() + offset + pos, v); }
  void write_u16_no_offset(std::size_t pos, std::uint16_t v) { put_u16(buffer->data() + pos, v); }
  void write_u32_no_offset(std::size_t pos, std::uint32_t v) { put_u32(buffer->data() + pos, v); }

  // The decoded cell at `index`; Corrupt on a damaged page, never a read outside the buffer.
  EngineResult<BTreeCell> cell(std::size_t index, std::size_t usable_space) const;
  // (start, length) of the bytes the cell occupies; the length is at least 4.
  EngineResult<std::pair<std::size_t, std::size_t>> cell_extent(std::size_t index, std::size_t usable_space) const;
};

// --- lean cell reads ---
// The fields of a cell read straight from the page bytes, without a BTreeCell or a Result: what the
// binary search of a seek reads at every step and a scan at every row. A damaged cell gives a
// CellFault; PageContent::cell (which decodes with the same code) turns it into the error message.

enum class CellFault : std::uint8_t {
  None,
  IndexOutOfBounds,
  SlotOutOfRange,
  PointerOutOfRange,
  InvalidVarint,
  PayloadBeyondPage
};

struct CellFront {
  std::size_t start = 0;       // the cell's offset in the page
  std::size_t header_len = 0;  // bytes before the payload (child page, size and rowid varints)
  std::uint32_t child = 0;     // interior cells
  std::uint64_t payload_size = 0;
  std::int64_t rowid = 0;      // table cells
};

// Where cell i of a page of type t starts. `strict` asks for room for the four bytes every cell has,
// which interior cells need anyway for their child pointer.
[[gnu::always_inline]] inline CellFault locate_cell(const PageContent& pc, PageType t, std::size_t i, bool strict,
                                                    std::size_t& start) {
  if (i >= pc.cell_count()) return CellFault::IndexOutOfBounds;
  const std::size_t slot = pc.offset + (is_leaf_type(t) ? 8 : 12) + 2 * i;
  if (slot + 2 > pc.size()) return CellFault::SlotOutOfRange;
  start = get_u16(pc.buffer->data() + slot);
  const bool needs_four = strict || !is_leaf_type(t);
  if (needs_four ? start + 4 > pc.size() : start > pc.size()) return CellFault::PointerOutOfRange;
  return CellFault::None;
}

// The front of the cell at offset c of `b` (a page, or a cell's own bytes at c = 0).
[[gnu::always_inline]] inline CellFault decode_cell_front(PageType t, std::span<const std::uint8_t> b, std::size_t c,
                                                          CellFront& d) {
  d.start = c;
  std::size_t pos = c;
  if (!is_leaf_type(t)) {
    if (pos + 4 > b.size()) return CellFault::PointerOutOfRange;
    d.child = get_u32(b.data() + pos);
    pos += 4;
  }
  if (t != PageType::TableInterior) {
    auto v = read_varint(b.subspan(std::min(pos, b.size())));
    if (!v) return CellFault::InvalidVarint;
    d.payload_size = v->value;
    pos += v->length;
  }
  if (t == PageType::TableInterior || t == PageType::TableLeaf) {
    auto v = read_varint(b.subspan(std::min(pos, b.size())));
    if (!v) return CellFault::InvalidVarint;
    d.rowid = static_cast<std::int64_t>(v->value);
    pos += v->length;
  }
  d.header_len = pos - c;
  return CellFault::None;
}

// The front of cell i (its child page, rowid, payload size). requires: the page's type byte is valid.
[[gnu::always_inline]] inline CellFault read_cell_front(const PageContent& pc, std::size_t i, CellFront& d) {
  const auto t = static_cast<PageType>(pc.type_byte());
  std::size_t c = 0;
  CellFault f = locate_cell(pc, t, i, false, c);
  return f == CellFault::None ? decode_cell_front(t, pc.as_span(), c, d) : f;
}

// The payload of a cell as it lies on the page: the local bytes, the whole size, and the first
// overflow page when the payload continues there.
struct LocalPayload {
  std::span<const std::uint8_t> local;
  std::uint64_t size = 0;
  std::optional<std::uint32_t> first_overflow;
};

// The front and the local payload of cell i. requires: the page's type byte is valid and is not
// a table interior (those cells carry no payload). Inline: a scan reads one per row.
[[gnu::always_inline]] inline CellFault read_cell_payload(const PageContent& pc, std::size_t i, std::size_t u,
                                                          CellFront& d, LocalPayload& out) {
  if (CellFault f = read_cell_front(pc, i, d); f != CellFault::None) return f;
  const auto t = static_cast<PageType>(pc.type_byte());
  const std::size_t start = d.start + d.header_len;
  const std::size_t page_size = pc.size();
  const std::size_t x = payload_overflow_threshold_max(t, u);
  std::size_t local;
  out.first_overflow.reset();
  if (d.payload_size > x) {
    local = local_payload_size(d.payload_size, x, payload_overflow_threshold_min(t, u), u);
    if (start + local + 4 > page_size) return CellFault::PayloadBeyondPage;
    out.first_overflow = get_u32(pc.buffer->data() + start + local);
  } else {
    local = static_cast<std::size_t>(d.payload_size);
    if (start + local > page_size) return CellFault::PayloadBeyondPage;
  }
  out.local = pc.as_span().subspan(start, local);
  out.size = d.payload_size;
  return CellFault::None;
}

// The error of a cell fault of cell i (the message the decoded-cell accessors give).
EngineError cell_fault_error(CellFault f, const PageContent& pc, std::size_t i);

// The size in bytes of the cell that starts at `cell` in `page`, measured within the page (for
// cells built in memory pass the cell's own bytes); Corrupt "Invalid varint" when a varint runs out.
EngineResult<std::size_t> cell_size_in(PageType t, std::span<const std::uint8_t> bytes, std::size_t cell,
                                       std::size_t usable_space);

// Formats the page as an empty b-tree page of type `t` whose header starts at `header_offset`.
void btree_init_page(PageContent& contents, PageType t, std::size_t header_offset, std::size_t usable_space);

}  // namespace quorl::core
