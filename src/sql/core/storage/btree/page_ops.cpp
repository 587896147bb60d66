/*
 * Edits the cells inside one b-tree page and converts payloads to and from cells with overflow
 * chains. A page is a header and a pointer array growing up, a gap, and a content area growing
 * down, in which freed bytes are chained as freeblocks or counted as fragments. Insertion takes
 * space from a freeblock, then from the gap, then after defragmenting; a cell that still does not
 * fit is parked in the page's overflow_cells, which a caller reads back in order through
 * logical_cells. Deletion refuses a page with parked cells. Most edits first check that the
 * pointer array and content area do not overlap.
 */
#include "sql/core/storage/btree/page_ops.hpp"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "sql/core/storage/btree/cell_helpers.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

namespace {

EngineError corrupt(std::string m) { return EngineError::corrupt(std::move(m)); }

// An absolute offset in the page buffer: each cell pointer takes 2 bytes after the header, which
// itself starts at pc.offset.
std::size_t pointer_array_end(const PageContent& pc) {
  return pc.offset + pc.header_size() + 2 * std::size_t{pc.cell_count()};
}

}  // namespace

// The header field has 16 bits, so 65536 is stored as 0. The writers of this field rely on it too:
// their cast to 16 bits turns 65536 into 0.
std::size_t content_area_start(const PageContent& pc) {
  std::size_t c = pc.cell_content_area();
  return c == 0 ? 65536 : c;
}

namespace {

// The header fields every structural edit relies on: the pointer array ends before the content area,
// which ends inside the usable space.
EngineStatus check_layout(const PageContent& pc, std::size_t u) {
  // The subtractions of pointer_array_end from the content start made by the callers cannot wrap
  // once this holds.
  if (pointer_array_end(pc) > content_area_start(pc) || content_area_start(pc) > std::min(u, pc.size())) {
    return Err{corrupt("cell content area overlaps the cell pointer array")};
  }
  return Unit{};
}

}  // namespace

// Adds the gap, the freeblocks and the fragments. With the pointer array ending at 108, the
// content area at 900, 3 fragment bytes and 20 bytes of freeblocks, n is 923 and the result 815.
// The sum says nothing about contiguity, so a cell that fits by this number may still need a
// defragmented page.
EngineResult<std::size_t> compute_free_space(const PageContent& pc, std::size_t u) {
  MERIDRA_CHECK(check_layout(pc, u));
  const std::size_t c = content_area_start(pc);
  std::size_t n = c + pc.num_frag_free_bytes();
  std::size_t block = pc.first_freeblock();
  if (block != 0) {
    if (block < c) return Err{corrupt("Freeblock pointer precedes cell content area")};
    // Blocks ascend with at least 4 bytes between them, so the walk ends.
    while (true) {
      if (block + 4 > u) return Err{corrupt("corrupted page: last freeblock extends last page end")};
      const std::size_t next = pc.read_u16_no_offset(block);
      const std::size_t size = pc.read_u16_no_offset(block + 2);
      n += size;
      // The next block must start at least 4 bytes past the end of this one, as a smaller distance
      // would have been merged when freeing. A block at 500 of size 10 may link to 514 but not to
      // 513.
      if (block + size + 3 < next) {
        block = next;
        continue;
      }
      if (next != 0) return Err{corrupt("Freeblocks list not in ascending order")};
      if (block + size > u) return Err{corrupt("corrupted page: last freeblock extends last page end")};
      break;
    }
  }
  if (n > u) return Err{corrupt("corrupted page: free space is greater than usable space")};
  return n - pointer_array_end(pc);
}

// Returns the bytes o to o + len to the page, merged with a freeblock less than 4 bytes away on
// either side. It leaves the cell pointer and the cell count alone; drop_cell updates those.
EngineStatus free_cell_range(PageContent& pc, std::size_t o, std::size_t len, std::size_t u) {
  if (len < 4) return Err{corrupt("Minimum cell size is 4")};
  if (o > (u < 4 ? 0 : u - 4)) return Err{corrupt("Start offset beyond usable space")};
  // The header's first-freeblock field is treated as the link of an imaginary block before the
  // chain, so linking in a new first block needs no special case.
  const std::size_t head_field = pc.offset + 1;
  std::size_t end = o + len;
  std::size_t size = len;
  std::size_t frag = 0;
  std::size_t prev = head_field;
  std::size_t next = pc.first_freeblock();
  if (next != 0) {
    // Ends with prev as the last link before o and next as the first block at or after it, or 0.
    while (next != 0 && next < o) {
      if (next <= prev) return Err{corrupt("free cell range free block not in ascending order")};
      prev = next;
      next = pc.read_u16_no_offset(next);
    }
    if (next != 0) {
      if (next > u - 4) return Err{corrupt("Free block beyond usable space")};
      // A distance of 0 to 3 bytes is too small for a block and was counted as fragments; the
      // merge absorbs it. Freeing 600..620 before a block at 622 of size 10 gives frag 2, end 632
      // and size 32.
      if (end + 3 >= next) {
        if (next < end) return Err{corrupt("Invalid block overlap")};
        frag = next - end;
        end = next + pc.read_u16_no_offset(next + 2);
        if (end > u) return Err{corrupt("Coalesced block extends beyond page")};
        size = end - o;
        next = pc.read_u16_no_offset(next);
      }
    }
    // The same on the left side. Continuing with a block at 590 of size 8, which ends at 598, frag
    // becomes 4, size 42 and o 590.
    if (prev > head_field) {
      const std::size_t prev_end = prev + pc.read_u16_no_offset(prev + 2);
      if (prev_end + 3 >= o) {
        if (prev_end > o) return Err{corrupt("Invalid previous block overlap")};
        frag += o - prev_end;
        size = end - prev;
        o = prev;
      }
    }
    // The absorbed bytes are now part of the block, so they leave the fragment count; a count
    // smaller than that would wrap.
    if (frag > pc.num_frag_free_bytes()) {
      return Err{corrupt("Invalid fragmentation count. Had " + std::to_string(pc.num_frag_free_bytes()) +
                         " and removed " + std::to_string(frag))};
    }
    pc.write_u8(7, static_cast<std::uint8_t>(pc.num_frag_free_bytes() - frag));
  }
  const std::size_t c = content_area_start(pc);
  if (o < c) return Err{corrupt("Free block before content area")};
  if (o == c) {
    // Free bytes at the start of the content area widen the gap instead of becoming a freeblock.
    if (prev != head_field) return Err{corrupt("Invalid content area merge")};
    // The chain now begins with the first block after the freed bytes, and the content area begins
    // where they end.
    pc.write_u16(1, static_cast<std::uint16_t>(next));
    pc.write_u16(5, static_cast<std::uint16_t>(end));
  } else {
    // After a merge with the block before, o equals prev, so this line writes the block's own
    // address into its link and the next one replaces it. In the other order the block would link
    // to itself.
    pc.write_u16_no_offset(prev, static_cast<std::uint16_t>(o));
    pc.write_u16_no_offset(o, static_cast<std::uint16_t>(next));
    pc.write_u16_no_offset(o + 2, static_cast<std::uint16_t>(size));
  }
  return Unit{};
}

// Packs the cells against the end of the usable space in index order, so that all free bytes form
// one gap. With u = 4096 and cells of 30 and 20 bytes, they land at 4066 and 4046, and 4046
// becomes the content start. Indexes stay the same but offsets do not, so a cell offset taken
// earlier is stale.
EngineStatus defragment_page(PageContent& pc, std::size_t u) {
  MERIDRA_CHECK(check_layout(pc, u));
  // Cells are read from a copy because a moved cell may land on one that has yet to move.
  PageContent copy = copy_page_buffer(pc);
  const std::size_t first_cell = pointer_array_end(pc);
  std::size_t cbrk = u;
  for (std::size_t i = 0; i < pc.cell_count(); ++i) {
    std::size_t at = copy.cell_pointer(i);
    if (at > u - 4) return Err{corrupt("Cell offset out of range during defragmentation")};
    MERIDRA_TRY(auto range, copy.cell_extent(i, u));
    std::size_t size = range.second;
    if (cbrk < size || cbrk - size < first_cell || at + size > u) {
      return Err{corrupt("Cell relocation target out of bounds during defragmentation")};
    }
    cbrk -= size;
    std::memcpy(pc.buffer->data() + cbrk, copy.buffer->data() + at, size);
    pc.write_u16_no_offset(pc.cell_pointer_array_offset() + 2 * i, static_cast<std::uint16_t>(cbrk));
  }
  // No hole is left between the cells, so the freeblock chain and the fragment count are both
  // reset.
  pc.write_u16(5, static_cast<std::uint16_t>(cbrk));
  pc.write_u16(1, 0);
  pc.write_u8(7, 0);
  return Unit{};
}

namespace {

// Keeps the list sorted by index, each index being the position among all cells of the page,
// parked ones included. Parking at 4 when 3 and 5 are present moves 5 to 6 and gives 3, 4, 6.
void add_overflow_cell(PageContent& pc, std::size_t index, std::span<const std::uint8_t> cell) {
  for (auto& o : pc.overflow_cells) {
    if (o.index >= index) ++o.index;
  }
  auto at = std::find_if(pc.overflow_cells.begin(), pc.overflow_cells.end(),
                         [&](const OverflowCell& o) { return o.index > index; });
  pc.overflow_cells.insert(at, OverflowCell{index, CellBytes(cell.begin(), cell.end())});
}

}  // namespace

namespace {

// A slot for `len` bytes in the freeblock chain, or none.
EngineResult<std::optional<std::size_t>> take_from_freeblocks(PageContent& pc, std::size_t len, std::size_t u) {
  // The caller has made sure that the chain is not empty and that len is below the page's free
  // space, so u - len cannot wrap.
  std::size_t prev = pc.offset + 1;
  std::size_t block = pc.first_freeblock();
  while (true) {
    // The chain ascends, so once a block starts too late to hold len bytes, no later one can.
    if (block > u - len) {
      if (block <= u - 4) return std::optional<std::size_t>{};
      return Err{corrupt("Free block chain extends beyond page end")};
    }
    if (block + 4 > u) return Err{corrupt("Free block header extends beyond page")};
    const std::size_t size = pc.read_u16_no_offset(block + 2);
    const std::size_t link = pc.read_u16_no_offset(block);
    if (size >= len) {
      // The slot is cut from the block's tail, so the block keeps its address and link and only
      // its size changes. For len 30 a block at 500 of size 40 shrinks to 10 and the slot is 510.
      const std::size_t x = size - len;
      if (x >= 4) {
        if (block + x > u - len) return Err{corrupt("Free block extends beyond page end")};
        pc.write_u16_no_offset(block + 2, static_cast<std::uint16_t>(x));
        return std::optional<std::size_t>{block + x};
      }
      // A remainder under 4 bytes becomes fragments, which stay few.
      if (pc.num_frag_free_bytes() > 57) return std::optional<std::size_t>{};
      // The whole block leaves the chain. At most 3 bytes are left over, and the count was at most
      // 57, so it ends no higher than 60.
      pc.write_u16_no_offset(prev, static_cast<std::uint16_t>(link));
      pc.write_u8(7, static_cast<std::uint8_t>(pc.num_frag_free_bytes() + x));
      return std::optional<std::size_t>{block};
    }
    if (block < link) {
      prev = block;
      block = link;
      continue;
    }
    if (link == 0) return std::optional<std::size_t>{};
    return Err{corrupt("Free list not in ascending order")};
  }
}

}  // namespace

// Succeeds also when the cell did not fit: it is then parked in overflow_cells and the page bytes
// stay as they were. A caller must look there before treating the page as complete.
EngineStatus insert_into_cell(PageContent& pc, std::size_t index, std::span<const std::uint8_t> cell, std::size_t u) {
  if (index > pc.cell_count() + pc.overflow_cells.size()) {
    return Err{corrupt("attempting to add cell to an incorrect place cell_idx=" + std::to_string(index) +
                       " cell_count=" + std::to_string(pc.cell_count()))};
  }
  MERIDRA_TRY(std::size_t free, compute_free_space(pc, u));
  // Once one cell is parked, later ones are parked as well, since index then counts parked cells
  // and no longer matches the pointer array. The 2 extra bytes are for the cell's pointer.
  if (!pc.overflow_cells.empty() || index > pc.cell_count() || cell.size() + 2 > free) {
    add_overflow_cell(pc, index, cell);
    return Unit{};
  }
  const std::size_t gap = pointer_array_end(pc);
  std::optional<std::size_t> position;
  // A freeblock can hold the cell but not its pointer, so the gap must have 2 bytes left for that.
  if (pc.first_freeblock() != 0 && gap + 2 <= content_area_start(pc)) {
    MERIDRA_TRY(auto slot, take_from_freeblocks(pc, cell.size(), u));
    position = slot;
  }
  if (!position) {
    // There are enough free bytes, but they are scattered. With a gap of 10, 50 bytes in
    // freeblocks and a cell of 40, defragmenting makes a gap of 60. The value of gap stays right,
    // as the pointer array keeps its length.
    if (gap + 2 + cell.size() > content_area_start(pc)) MERIDRA_CHECK(defragment_page(pc, u));
    const std::size_t top = content_area_start(pc) - cell.size();
    pc.write_u16(5, static_cast<std::uint16_t>(top));
    position = top;
  }
  if (*position + cell.size() > u) return Err{corrupt("cell placed beyond the usable space")};
  std::memcpy(pc.buffer->data() + *position, cell.data(), cell.size());
  const std::size_t slot = pc.cell_pointer_array_offset() + 2 * index;
  // Opens a 2-byte hole at index by shifting the later pointers; the ranges overlap, hence
  // memmove.
  std::memmove(pc.buffer->data() + slot + 2, pc.buffer->data() + slot, gap - slot);
  pc.write_u16_no_offset(slot, static_cast<std::uint16_t>(*position));
  pc.write_u16(3, static_cast<std::uint16_t>(pc.cell_count() + 1));
  return Unit{};
}

EngineStatus drop_cell(PageContent& pc, std::size_t index, std::size_t u) {
  if (!pc.overflow_cells.empty()) {
    return Err{EngineError::internal("page holds cells of a failed write; the transaction must be rolled back")};
  }
  // The page can change under a caller that freed pages of a damaged chain: treat it as data.
  if (index >= pc.cell_count()) return Err{corrupt("cell index beyond the cell count of its page")};
  MERIDRA_CHECK(check_layout(pc, u));
  // The extent must be read before the range is freed, because a freeblock header may overwrite
  // the cell's first bytes.
  MERIDRA_TRY(auto range, pc.cell_extent(index, u));
  MERIDRA_CHECK(free_cell_range(pc, range.first, range.second, u));
  const std::size_t count = pc.cell_count();
  if (count <= 1) {
    // An emptied page starts fresh, whatever the freeing did.
    pc.write_u16(5, static_cast<std::uint16_t>(u));
    pc.write_u16(1, 0);
    pc.write_u8(7, 0);
  } else {
    const std::size_t slot = pc.cell_pointer_array_offset() + 2 * index;
    const std::size_t end = pointer_array_end(pc);
    // Closes the hole in the pointer array. With 5 cells and index 1, end - slot is 8, so the 6
    // bytes of the last three pointers move down. The count is lowered only afterwards, as end
    // depends on it.
    std::memmove(pc.buffer->data() + slot, pc.buffer->data() + slot + 2, end - slot - 2);
  }
  pc.write_u16(3, static_cast<std::uint16_t>(count - 1));
  return Unit{};
}

EngineResult<std::vector<CellBytes>> logical_cells(const PageContent& pc, std::size_t u) {
  MERIDRA_CHECK(check_layout(pc, u));
  std::vector<CellBytes> out;
  out.reserve(pc.cell_count() + pc.overflow_cells.size());
  for (std::size_t i = 0; i < pc.cell_count(); ++i) {
    MERIDRA_TRY(CellBytes cell, cells::copy_cell(pc, i, u));
    out.push_back(std::move(cell));
  }
  // Parked indexes are final positions in ascending order, so each insert finds the earlier ones
  // in place. Page cells A B C with X parked at 1 and Y at 3 give A X B Y C.
  for (const OverflowCell& o : pc.overflow_cells) {
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(std::min(o.index, out.size())), o.payload);
  }
  return out;
}

// Writes the payload size, the rowid if given, the part of the payload kept in the cell and, when
// some is left over, the number of the first overflow page. No left-child pointer is written, even
// for an interior type.
EngineResult<CellBytes> fill_cell_payload(Pager& pager, PageType type, std::optional<std::int64_t> rowid,
                                          std::span<const std::uint8_t> payload) {
  const std::size_t u = pager.usable_space();
  const std::size_t x = payload_overflow_threshold_max(type, u);
  const std::size_t m = payload_overflow_threshold_min(type, u);
  CellBytes cell;
  write_varint(payload.size(), cell);
  if (rowid) write_varint(static_cast<std::uint64_t>(*rowid), cell);
  const std::size_t local = local_payload_size(payload.size(), x, m, u);
  cell.insert(cell.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(local));
  if (local < payload.size()) {
    std::size_t pos = local;
    // Only the page that still waits for its link to the next one is held. A finished page is left
    // to the cache alone, which may then spill and evict it like any dirty page: holding the whole
    // chain would keep every page of a large value in the cache, past its size, until the end.
    std::uint32_t first_id = 0;
    PageRef last;
    while (pos < payload.size()) {
      MERIDRA_TRY(PageRef page, pager.allocate_overflow_page());
      // Each overflow page gives its first 4 bytes to the link. With a usable space of 4096, 9000
      // leftover bytes take three pages holding 4092, 4092 and 816.
      std::size_t k = std::min(u - 4, payload.size() - pos);
      std::memcpy(page->contents->buffer->data() + 4, payload.data() + pos, k);
      // A page's link can be written only now, when its successor has been allocated; the first
      // page has no predecessor, so its number goes into the cell instead.
      if (last) {
        put_u32(last->contents->buffer->data(), static_cast<std::uint32_t>(page->id));
        // The first page's entry names the b-tree page, which the cell's inserter knows.
        if (pager.keeps_pointer_map()) {
          MERIDRA_CHECK(pager.ptrmap_put(page->id, PtrmapType::Overflow2, static_cast<std::uint32_t>(last->id)));
        }
      } else {
        first_id = static_cast<std::uint32_t>(page->id);
      }
      last = std::move(page);
      pos += k;
    }
    std::uint8_t first[4];
    put_u32(first, first_id);
    cell.insert(cell.end(), first, first + 4);
  }
  if (cell.size() < 4) cell.resize(4, 0);  // a cell never occupies fewer than 4 bytes
  return cell;
}

// Cuts or zero-pads the bytes to the size that a cell of this type takes up on a page.
EngineResult<CellBytes> normalize_cell(PageType type, CellBytes cell, std::size_t u) {
  MERIDRA_TRY(std::size_t size, cell_size_in(type, cell, 0, u));
  cell.resize(size, 0);
  return cell;
}

EngineResult<std::optional<OverflowInfo>> cell_overflow(PageType type, const CellBytes& cell, std::size_t u) {
  if (type == PageType::TableInterior) return std::optional<OverflowInfo>{};
  // Interior cells begin with the 4-byte number of their left child; table interior cells have no
  // payload and returned above.
  std::size_t pos = is_leaf_type(type) ? 0 : 4;
  // Limiting pos to the cell's size gives an empty span for a cell that is too short, where
  // subspan past the end would be undefined.
  auto p = read_varint(std::span<const std::uint8_t>(cell).subspan(std::min(pos, cell.size())));
  if (!p) return Err{corrupt("Invalid varint")};
  pos += p->length;
  if (type == PageType::TableLeaf) {
    auto r = read_varint(std::span<const std::uint8_t>(cell).subspan(std::min(pos, cell.size())));
    if (!r) return Err{corrupt("Invalid varint")};
    pos += r->length;
  }
  const std::size_t x = payload_overflow_threshold_max(type, u);
  if (p->value <= x) return std::optional<OverflowInfo>{};
  std::size_t local = local_payload_size(p->value, x, payload_overflow_threshold_min(type, u), u);
  // The number of the first overflow page follows the local bytes and must lie inside the cell
  // before it is read.
  if (pos + local + 4 > cell.size()) return Err{corrupt("cell payload extends beyond page")};
  return std::optional<OverflowInfo>{OverflowInfo{get_u32(cell.data() + pos + local), p->value, local}};
}

namespace {

// Walks an overflow chain, calling visit(page, bytes on it) for each page.
template <class Visit>
EngineStatus walk_overflow(Pager& pager, std::uint32_t first, std::uint64_t payload_size, std::size_t local,
                           Visit visit) {
  const std::size_t per_page = pager.usable_space() - 4;
  // A local part larger than the payload gives 0 here rather than wrapping, and then no page is
  // read.
  std::uint64_t remaining = payload_size - std::min<std::uint64_t>(local, payload_size);
  std::set<std::uint32_t> seen;
  std::uint32_t p = first;
  while (remaining > 0) {
    if (p < 2 || p > pager.database_size()) return Err{corrupt("Invalid overflow page number")};
    // The payload size comes from the cell and may be huge, so the length alone would not stop a
    // looping chain early.
    if (!seen.insert(p).second)
      return Err{corrupt("overflow chain of page " + std::to_string(first) +
                         " has a "
                         "cycle at "
                         "page " +
                         std::to_string(p))};
    MERIDRA_TRY(PageRef page, pager.read_page(p));
    MERIDRA_TRY(PageContent * pc, page->contents_or_err());
    std::uint32_t next = get_u32(pc->buffer->data());
    std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, per_page));
    remaining -= k;
    MERIDRA_CHECK(visit(page, pc->buffer->data() + 4, k));
    // The link must be 0 exactly on the page that completes the payload: a chain that ends early
    // and one that runs on are both corrupt. The page has already been visited by then, so a
    // visitor must not do anything that cannot be dropped on error.
    if ((next == 0) != (remaining == 0)) {
      return Err{corrupt("we can't have more pages to read while also have read everything")};
    }
    p = next;
  }
  return Unit{};
}

}  // namespace

EngineStatus clear_overflow_pages(Pager& pager, std::uint32_t first, std::uint64_t payload_size, std::size_t local) {
  // The whole chain is checked before its first page is freed, so a damaged chain frees nothing. Only
  // its numbers are kept meanwhile: holding its pages would keep every one of a large value in the
  // cache, past its size.
  std::vector<std::uint64_t> pages;
  MERIDRA_CHECK(walk_overflow(pager, first, payload_size, local,
                              [&](const PageRef& page, const std::uint8_t*, std::size_t) -> EngineStatus {
                                pages.push_back(page->id);
                                return Unit{};
                              }));
  for (std::uint64_t n : pages) MERIDRA_CHECK(pager.free_page(nullptr, n));
  return Unit{};
}

// Replaces out with the local bytes followed by those of the chain. The length of local tells how
// much of the payload the chain need not supply, so it must hold payload bytes only, and it must
// not point into out. After an error out may hold part of the payload.
EngineStatus read_overflow_payload(Pager& pager, std::span<const std::uint8_t> local, std::uint32_t first,
                                   std::uint64_t payload_size, std::vector<std::uint8_t>& out) {
  out.assign(local.begin(), local.end());
  return walk_overflow(pager, first, payload_size, local.size(),
                       [&](const PageRef&, const std::uint8_t* bytes, std::size_t k) -> EngineStatus {
                         out.insert(out.end(), bytes, bytes + k);
                         return Unit{};
                       });
}

}  // namespace quorl::core
