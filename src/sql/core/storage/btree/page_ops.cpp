#include "sql/core/storage/btree/page_ops.hpp"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

namespace {

EngineError corrupt(std::string m) { return EngineError::corrupt(std::move(m)); }

std::size_t pointer_array_end(const PageContent& pc) {
  return pc.offset + pc.header_size() + 2 * std::size_t{pc.cell_count()};
}

}  // namespace

std::size_t content_area_start(const PageContent& pc) {
  std::size_t c = pc.cell_content_area();
  return c == 0 ? 65536 : c;
}

namespace {

// The header fields every structural edit relies on: the pointer array ends before the content area,
// which ends inside the usable space.
EngineStatus check_layout(const PageContent& pc, std::size_t u) {
  if (pointer_array_end(pc) > content_area_start(pc) || content_area_start(pc) > std::min(u, pc.size())) {
    return Err{corrupt("cell content area overlaps the cell pointer array")};
  }
  return Unit{};
}

}  // namespace

EngineResult<std::size_t> compute_free_space(const PageContent& pc, std::size_t u) {
  MERIDRA_CHECK(check_layout(pc, u));
  const std::size_t first_cell = pointer_array_end(pc);
  const std::size_t c = content_area_start(pc);
  std::size_t n = c - first_cell + pc.num_frag_free_bytes();
  std::size_t pc_pos = pc.first_freeblock();
  if (pc_pos != 0 && pc_pos < c) return Err{corrupt("Freeblock pointer precedes cell content area")};
  std::size_t blocks = 0;
  while (pc_pos != 0) {
    if (pc_pos + 4 > u) return Err{corrupt("corrupted page: last freeblock extends last page end")};
    std::size_t next = pc.read_u16_no_offset(pc_pos);
    std::size_t size = pc.read_u16_no_offset(pc_pos + 2);
    if (pc_pos + size > u) return Err{corrupt("corrupted page: last freeblock extends last page end")};
    n += size;
    if (next != 0 && next < pc_pos + size) return Err{corrupt("Freeblocks list not in ascending order")};
    if (++blocks > u / 4) return Err{corrupt("Freeblocks list not in ascending order")};
    pc_pos = next;
  }
  if (n > u) return Err{corrupt("corrupted page: free space is greater than usable space")};
  return n;
}

EngineStatus defragment_page(PageContent& pc, std::size_t u) {
  MERIDRA_CHECK(check_layout(pc, u));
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
  pc.write_u16(5, static_cast<std::uint16_t>(cbrk));
  pc.write_u16(1, 0);
  pc.write_u8(7, 0);
  return Unit{};
}

namespace {

void add_overflow_cell(PageContent& pc, std::size_t index, const CellBytes& cell) {
  for (auto& o : pc.overflow_cells) {
    if (o.index >= index) ++o.index;
  }
  auto at = std::find_if(pc.overflow_cells.begin(), pc.overflow_cells.end(),
                         [&](const OverflowCell& o) { return o.index > index; });
  pc.overflow_cells.insert(at, OverflowCell{index, cell});
}

// Places the cell in the gap; requires room for the cell and its pointer.
void place_in_gap(PageContent& pc, std::size_t index, const CellBytes& cell) {
  std::size_t top = content_area_start(pc) - cell.size();
  std::memcpy(pc.buffer->data() + top, cell.data(), cell.size());
  pc.write_u16(5, static_cast<std::uint16_t>(top));
  std::size_t slot = pc.cell_pointer_array_offset() + 2 * index;
  std::size_t end = pointer_array_end(pc);
  std::memmove(pc.buffer->data() + slot + 2, pc.buffer->data() + slot, end - slot);
  pc.write_u16_no_offset(slot, static_cast<std::uint16_t>(top));
  pc.write_u16(3, static_cast<std::uint16_t>(pc.cell_count() + 1));
}

}  // namespace

EngineStatus insert_into_cell(PageContent& pc, std::size_t index, const CellBytes& cell, std::size_t u) {
  if (index > pc.cell_count() + pc.overflow_cells.size()) {
    return Err{corrupt("attempting to add cell to an incorrect place cell_idx=" + std::to_string(index) +
                       " cell_count=" + std::to_string(pc.cell_count()))};
  }
  if (!pc.overflow_cells.empty()) {
    add_overflow_cell(pc, index, cell);
    return Unit{};
  }
  MERIDRA_TRY(std::size_t free, compute_free_space(pc, u));
  if (cell_footprint(cell) > free) {
    add_overflow_cell(pc, index, cell);
    return Unit{};
  }
  if (content_area_start(pc) - pointer_array_end(pc) < cell_footprint(cell)) MERIDRA_CHECK(defragment_page(pc, u));
  place_in_gap(pc, index, cell);
  return Unit{};
}

EngineStatus drop_cell(PageContent& pc, std::size_t index, std::size_t u) {
  if (!pc.overflow_cells.empty()) {
    return Err{EngineError::internal("page holds cells of a failed write; the transaction must be rolled back")};
  }
  // The page can change under a caller that freed pages of a damaged chain: treat it as data.
  if (index >= pc.cell_count()) return Err{corrupt("cell index beyond the cell count of its page")};
  MERIDRA_CHECK(check_layout(pc, u));
  std::size_t slot = pc.cell_pointer_array_offset() + 2 * index;
  std::size_t end = pointer_array_end(pc);
  std::memmove(pc.buffer->data() + slot, pc.buffer->data() + slot + 2, end - slot - 2);
  pc.write_u16(3, static_cast<std::uint16_t>(pc.cell_count() - 1));
  // Compacting keeps the page free of freeblocks and fragments after every removal.
  return defragment_page(pc, u);
}

EngineResult<std::vector<CellBytes>> logical_cells(const PageContent& pc, std::size_t u) {
  MERIDRA_CHECK(check_layout(pc, u));
  std::vector<CellBytes> out;
  out.reserve(pc.cell_count() + pc.overflow_cells.size());
  for (std::size_t i = 0; i < pc.cell_count(); ++i) {
    MERIDRA_TRY(auto range, pc.cell_extent(i, u));
    if (range.first + range.second > u) return Err{corrupt("cell extends beyond the usable space of its page")};
    const std::uint8_t* p = pc.buffer->data() + range.first;
    out.emplace_back(p, p + range.second);
  }
  for (const OverflowCell& o : pc.overflow_cells) {
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(std::min(o.index, out.size())), o.payload);
  }
  return out;
}

void rebuild_page(PageContent& pc, PageType type, const std::vector<CellBytes>& cells,
                  std::optional<std::uint32_t> rightmost, std::size_t u) {
  btree_init_page(pc, type, pc.offset, u);
  if (!is_leaf_type(type)) pc.write_u32(8, rightmost.value_or(0));
  for (std::size_t i = 0; i < cells.size(); ++i) {
    bool fits = pc.overflow_cells.empty() &&
                content_area_start(pc) - pointer_array_end(pc) >= cell_footprint(cells[i]);
    if (fits) {
      place_in_gap(pc, pc.cell_count(), cells[i]);
    } else {
      pc.overflow_cells.push_back(OverflowCell{i, cells[i]});
    }
  }
}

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
    std::vector<PageRef> chain;
    while (pos < payload.size()) {
      MERIDRA_TRY(PageRef page, pager.allocate_overflow_page());
      std::size_t k = std::min(u - 4, payload.size() - pos);
      std::memcpy(page->contents->buffer->data() + 4, payload.data() + pos, k);
      if (!chain.empty()) put_u32(chain.back()->contents->buffer->data(), static_cast<std::uint32_t>(page->id));
      chain.push_back(std::move(page));
      pos += k;
    }
    std::uint8_t first[4];
    put_u32(first, static_cast<std::uint32_t>(chain.front()->id));
    cell.insert(cell.end(), first, first + 4);
  }
  if (cell.size() < 4) cell.resize(4, 0);  // a cell never occupies fewer than 4 bytes
  return cell;
}

EngineResult<CellBytes> normalize_cell(PageType type, CellBytes cell, std::size_t u) {
  MERIDRA_TRY(std::size_t size, cell_size_in(type, cell, 0, u));
  cell.resize(size, 0);
  return cell;
}

EngineResult<std::optional<OverflowInfo>> cell_overflow(PageType type, const CellBytes& cell, std::size_t u) {
  if (type == PageType::TableInterior) return std::optional<OverflowInfo>{};
  std::size_t pos = is_leaf_type(type) ? 0 : 4;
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
  if (pos + local + 4 > cell.size()) return Err{corrupt("cell payload extends beyond page")};
  return std::optional<OverflowInfo>{OverflowInfo{get_u32(cell.data() + pos + local), p->value, local}};
}

namespace {

// Walks an overflow chain, calling visit(page, bytes on it) for each page.
template <class Visit>
EngineStatus walk_overflow(Pager& pager, std::uint32_t first, std::uint64_t payload_size, std::size_t local, Visit visit) {
  const std::size_t per_page = pager.usable_space() - 4;
  std::uint64_t remaining = payload_size - std::min<std::uint64_t>(local, payload_size);
  std::set<std::uint32_t> seen;
  std::uint32_t p = first;
  while (remaining > 0) {
    if (p < 2 || p > pager.database_size()) return Err{corrupt("Invalid overflow page number")};
    if (!seen.insert(p).second) return Err{corrupt("overflow chain of page " + std::to_string(first) + " has a cycle at page " + std::to_string(p))};
    MERIDRA_TRY(PageRef page, pager.read_page(p));
    MERIDRA_TRY(PageContent * pc, page->contents_or_err());
    std::uint32_t next = get_u32(pc->buffer->data());
    std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, per_page));
    remaining -= k;
    MERIDRA_CHECK(visit(page, pc->buffer->data() + 4, k));
    if ((next == 0) != (remaining == 0)) {
      return Err{corrupt("we can't have more pages to read while also have read everything")};
    }
    p = next;
  }
  return Unit{};
}

}  // namespace

EngineStatus clear_overflow_pages(Pager& pager, std::uint32_t first, std::uint64_t payload_size, std::size_t local) {
  std::vector<PageRef> pages;
  MERIDRA_CHECK(walk_overflow(pager, first, payload_size, local, [&](const PageRef& page, const std::uint8_t*, std::size_t) -> EngineStatus {
    pages.push_back(page);
    return Unit{};
  }));
  for (const PageRef& page : pages) MERIDRA_CHECK(pager.free_page(page, page->id));
  return Unit{};
}

EngineStatus read_overflow_payload(Pager& pager, std::span<const std::uint8_t> local, std::uint32_t first,
                                   std::uint64_t payload_size, std::vector<std::uint8_t>& out) {
  out.assign(local.begin(), local.end());
  return walk_overflow(pager, first, payload_size, local.size(), [&](const PageRef&, const std::uint8_t* bytes, std::size_t k) -> EngineStatus {
    out.insert(out.end(), bytes, bytes + k);
    return Unit{};
  });
}

}  // namespace quorl::core
