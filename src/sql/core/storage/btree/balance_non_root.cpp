// Redistribution of a page's cells with up to two siblings. The siblings' cells and the dividers
// between them are gathered into a cell array, a new split into one to five pages is computed (fill
// from the left, then shift cells rightwards so the right pages are not left thin), and each page is
// edited in place: only the cells that leave it are freed and only those that arrive are inserted.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "common/trace.hpp"
#include "sql/core/storage/btree/cell_array.hpp"
#include "sql/core/storage/btree/cell_helpers.hpp"
#include "sql/core/storage/btree/cursor.hpp"

namespace quorl::core {

using cells::leaf_cell_rowid;
using cells::with_child;
using meridra::common::Err;
using meridra::common::Unit;

namespace {

constexpr std::size_t kMaxSiblings = 3;
constexpr std::size_t kMaxPages = 5;

EngineError corrupt(std::string m) { return EngineError::corrupt(std::move(m)); }

struct Split {
  std::size_t pages;                        // k
  std::array<std::size_t, kMaxPages> cnt;  // cumulative: index one past each page's last cell
};

// The new split. `size` and `cnt` start as the siblings' current sizes and cumulative counts.
EngineResult<Split> compute_split(const CellArray& a, std::size_t sibling_count, std::array<std::int64_t, kMaxPages> size,
                                  std::array<std::size_t, kMaxPages> cnt, std::int64_t w, bool leaf_data) {
  const std::size_t total = a.cells.size();
  auto len = [&](std::size_t i) { return static_cast<std::int64_t>(a.cells[i].length); };
  std::size_t k = sibling_count;
  // First pass: every page gives its last cells to the next while it is too full and takes cells
  // from the next while they fit. Outside table leaves the cell at cnt[i] is the divider that goes
  // up to the parent.
  for (std::size_t i = 0; i < k; ++i) {
    while (size[i] > w) {
      if (i == kMaxPages - 1) {
        return Err{corrupt("balance_non_root: 6 pages would be needed to balance 3 siblings (maximum 5)")};
      }
      if (i + 1 >= k) {
        k = i + 2;
        size[i + 1] = 0;
        cnt[i + 1] = total;
      }
      if (cnt[i] == 0) return Err{corrupt("balance_non_root: a page is too full without holding a cell")};
      size[i] -= len(cnt[i] - 1) + 2;
      if (leaf_data) {
        size[i + 1] += len(cnt[i] - 1) + 2;
      } else if (cnt[i] < total) {
        size[i + 1] += len(cnt[i]) + 2;
      }
      cnt[i] -= 1;
    }
    if (cnt[i] >= total) {
      k = i + 1;
      break;
    }
    bool ended = false;
    for (std::size_t c = cnt[i]; size[i] + len(c) + 2 <= w; ++c) {
      size[i] += len(c) + 2;
      cnt[i] = c + 1;
      if (cnt[i] >= total) {
        k = i + 1;
        ended = true;
        break;
      }
      size[i + 1] -= leaf_data ? len(c) + 2 : len(cnt[i]) + 2;
    }
    if (ended) break;
  }
  // Second pass: move cells from the left page to the right one while that leaves the right page
  // no fuller than the left.
  for (std::size_t i = k - 1; i >= 1; --i) {
    std::int64_t sz_r = size[i];
    std::int64_t sz_l = size[i - 1];
    if (cnt[i - 1] == 0) return Err{corrupt("balance_non_root: a rebalanced page would hold no cell")};
    std::int64_t r = static_cast<std::int64_t>(cnt[i - 1]) - 1;
    std::int64_t d = r + 1 - (leaf_data ? 1 : 0);
    do {
      const std::int64_t keep = len(static_cast<std::size_t>(r)) + (i == k - 1 ? 0 : 2);
      if (sz_r != 0 && sz_r + len(static_cast<std::size_t>(d)) + 2 > sz_l - keep) break;
      sz_r += len(static_cast<std::size_t>(d)) + 2;
      sz_l -= len(static_cast<std::size_t>(r)) + 2;
      cnt[i - 1] = static_cast<std::size_t>(r);
      --r;
      --d;
    } while (r >= 0);
    size[i] = sz_r;
    size[i - 1] = sz_l;
    if (cnt[i - 1] <= (i > 1 ? cnt[i - 2] : 0)) {
      return Err{corrupt("balance_non_root: a rebalanced page would hold no cell")};
    }
  }
  return Split{k, cnt};
}

// Turns page `p` from holding cells [start_old, start_old + its cells) of the array into holding
// [start_new, start_new + n): frees the cells that leave at both ends, compacts, then inserts the
// arriving cells in front, the pending overflow cells at their places, and the arriving tail.
EngineStatus edit_page(PageContent& pc, std::uint8_t p, std::size_t start_old, std::size_t start_new, std::size_t n,
                       const CellArray& a, std::size_t u) {
  std::size_t count = pc.cell_count();
  const std::vector<OverflowCell> overflow = std::move(pc.overflow_cells);
  pc.overflow_cells.clear();
  const std::size_t end_old = start_old + count + overflow.size();
  const std::size_t end_new = start_new + n;
  if (end_old > a.cells.size() || end_new > a.cells.size()) {
    return Err{corrupt("balance_non_root: page cells beyond the cell array")};
  }
  if (start_old < start_new) {
    MERIDRA_TRY(std::size_t removed, page_free_array(pc, p, start_old, start_new - start_old, a, u));
    std::uint8_t* pointers = pc.buffer->data() + pc.cell_pointer_array_offset();
    std::memmove(pointers, pointers + 2 * removed, 2 * (count - removed));
    count -= removed;
  }
  if (end_new < end_old) {
    MERIDRA_TRY(std::size_t removed, page_free_array(pc, p, end_new, end_old - end_new, a, u));
    count -= removed;
  }
  MERIDRA_CHECK(defragment_page(pc, u));
  if (start_new < start_old) {
    const std::size_t front = std::min(start_old - start_new, n);
    MERIDRA_CHECK(page_insert_array(pc, start_new, front, a, 0, u));
    count += front;
  }
  for (const OverflowCell& o : overflow) {
    const std::size_t c = start_old + o.index;
    if (c >= start_new && c < end_new) {
      MERIDRA_CHECK(page_insert_array(pc, c, 1, a, c - start_new, u));
      ++count;
    }
  }
  if (count > n) return Err{corrupt("balance_non_root: page keeps more cells than assigned to it")};
  MERIDRA_CHECK(page_insert_array(pc, start_new + count, n - count, a, count, u));
  if (!pc.overflow_cells.empty() || pc.cell_count() != n) {
    return Err{EngineError::internal("balance_non_root: cells do not fit their page")};
  }
  return Unit{};
}

}  // namespace

EngineStatus BTreeCursor::balance_non_root(int parent_level) {
  const std::size_t u = pager_->usable_space();
  Level& parent = stack_[parent_level];
  MERIDRA_TRY(PageContent * P, load(parent));
  const std::uint64_t parent_id = parent.page->id;
  const std::string parent_name = std::to_string(parent_id);
  MERIDRA_TRY(const PageType ptype, P->page_type());
  if (is_leaf_type(ptype)) {
    return Err{corrupt("balance_non_root: parent page " + parent_name + " has non-interior page type " +
                       std::to_string(static_cast<int>(ptype)))};
  }
  // The parent may hold one pending overflow cell: the entry an index delete moved up into it (the
  // deleted entry's predecessor, longer than the entry it replaced), standing right after the page to
  // balance. It is one of the dividers that come down here, so the parent ends without it. Parent
  // cells are counted with it: logical cell j is on the page at on_page(j).
  if (P->overflow_cells.size() > 1) {
    return Err{corrupt("balance_non_root: parent page " + parent_name + " holds " +
                       std::to_string(P->overflow_cells.size()) + " pending overflow cells")};
  }
  const std::optional<OverflowCell> pending =
      P->overflow_cells.empty() ? std::nullopt : std::optional<OverflowCell>(P->overflow_cells.front());
  auto on_page = [&](std::size_t j) { return pending && j > pending->index ? j - 1 : j; };
  // Siblings: the page to balance and its neighbours, at most three, chosen so that the page to
  // balance is the middle one where it can be.
  const std::size_t n = P->cell_count() + (pending ? 1 : 0);
  std::size_t idx = parent.idx < 0 ? 0 : static_cast<std::size_t>(parent.idx);
  if (idx == n + 1) idx = n;
  if (idx > n) {
    return Err{corrupt("balance_non_root: page_to_balance_idx=" + std::to_string(idx) +
                       " is out of bounds for parent cell count " + std::to_string(n))};
  }
  if (pending && pending->index != idx) {
    return Err{corrupt("balance_non_root: parent page " + parent_name +
                       " holds a pending overflow cell away from the page to balance")};
  }
  if (pending && pending->payload.size() < 4) {
    return Err{corrupt("balance_non_root: pending divider shorter than its child pointer")};
  }
  parent.idx = static_cast<std::int32_t>(idx);
  mark_dirty(parent.page);
  std::size_t sibling_count = n + 1;
  std::size_t first = 0;
  if (n >= 2) {
    sibling_count = kMaxSiblings;
    first = idx == 0 ? 0 : idx == n ? n - 2 : idx - 1;
  }
  std::size_t rightmost_pointer = P->offset + 8;
  if (first + sibling_count - 1 != n) {
    // The pending cell is always a divider (it follows the page to balance, never the last sibling).
    if (pending && first + sibling_count - 1 == pending->index) {
      return Err{corrupt("balance_non_root: pending overflow cell after the last sibling")};
    }
    MERIDRA_TRY(auto range, P->cell_extent(on_page(first + sibling_count - 1), u));
    rightmost_pointer = range.first;
  }
  if (rightmost_pointer + 4 > P->size()) return Err{corrupt("balance_non_root: parent cell beyond its page")};

  std::array<PageRef, kMaxSiblings> siblings;
  for (std::size_t i = sibling_count; i-- > 0;) {
    std::uint32_t id = 0;
    if (i == sibling_count - 1) {
      id = P->read_u32_no_offset(rightmost_pointer);
    } else if (pending && first + i == pending->index) {
      id = cells::left_child(std::span<const std::uint8_t>(pending->payload));
    } else {
      MERIDRA_TRY(auto range, P->cell_extent(on_page(first + i), u));
      if (range.first + 4 > P->size()) return Err{corrupt("balance_non_root: parent cell beyond its page")};
      id = P->read_u32_no_offset(range.first);
    }
    for (int l = 0; l <= parent_level; ++l) {
      if (stack_[l].page->id == id) return Err{corrupt("b-tree page " + std::to_string(id) + " is its own ancestor")};
    }
    for (std::size_t j = i + 1; j < sibling_count; ++j) {
      if (siblings[j]->id == id) return Err{corrupt("b-tree page " + std::to_string(id) + " is a child twice")};
    }
    MERIDRA_TRY(PageRef page, pager_->read_page(id));
    MERIDRA_CHECK(page->contents_or_err());
    mark_dirty(page);
    siblings[i] = std::move(page);
  }
  MERIDRA_TRY(P, load(parent));
  MERIDRA_TRY(const PageType type, siblings[0]->contents->page_type());
  for (std::size_t i = 0; i < sibling_count; ++i) {
    MERIDRA_TRY(PageType t, siblings[i]->contents->page_type());
    if (t != type || is_table_type(t) != is_table_type(ptype)) {
      return Err{corrupt("balance_non_root: sibling pages have different page types")};
    }
  }
  const bool leaf_data = type == PageType::TableLeaf;
  const bool leaf = is_leaf_type(type);

  // The dividers leave the parent, from the right so the remaining indices stay valid.
  // (The pending cell leaves first: it is held in `pending`, and the page's own cells are dropped
  // by their places on the page.)
  P->overflow_cells.clear();
  std::array<CellBytes, kMaxSiblings - 1> dividers;
  for (std::size_t i = sibling_count - 1; i-- > 0;) {
    if (pending && first + i == pending->index) {
      dividers[i] = pending->payload;
      continue;
    }
    MERIDRA_TRY(dividers[i], cells::copy_cell(*P, on_page(first + i), u));
    MERIDRA_CHECK(drop_cell(*P, on_page(first + i), u));
  }

  // Every cell in key order. Outside table leaves the dividers come down between the siblings' cells:
  // into an index leaf as plain keys, into an interior page pointing at the subtree its left sibling
  // kept on its right.
  CellArray a;
  std::array<std::int64_t, kMaxPages> size{};
  std::array<std::optional<std::uint32_t>, kMaxSiblings> rightmost{};
  for (std::size_t i = 0; i < sibling_count; ++i) {
    PageContent& s = *siblings[i]->contents;
    MERIDRA_TRY(std::size_t free, compute_free_space(s, u));
    rightmost[i] = s.rightmost_pointer();
    const std::size_t base = a.cells.size();
    a.buffers.emplace_back(s.buffer->data(), s.buffer->data() + s.size());
    const auto buffer = static_cast<std::uint32_t>(a.buffers.size() - 1);
    for (std::size_t j = 0; j < s.cell_count(); ++j) {
      MERIDRA_TRY(auto range, s.cell_extent(j, u));
      if (range.first + range.second > u) return Err{corrupt("cell extends beyond the usable space of its page")};
      a.cells.push_back(CellArray::Cell{buffer, static_cast<std::uint32_t>(range.first),
                                        static_cast<std::uint32_t>(range.second),
                                        CellArray::Origin{static_cast<std::uint16_t>(range.first), static_cast<std::uint8_t>(i)}});
    }
    std::int64_t extra = 0;
    for (const OverflowCell& o : s.overflow_cells) {
      a.push_owned(o.payload, std::min(base + o.index, a.cells.size()));
      extra += static_cast<std::int64_t>(o.payload.size()) + 2;
    }
    a.number_of_cells_per_page[i] = static_cast<std::uint16_t>(a.cells.size());
    size[i] = static_cast<std::int64_t>(u) - (leaf ? 8 : 12) - static_cast<std::int64_t>(free) + extra;
    if (leaf_data || i + 1 == sibling_count) continue;
    const CellBytes& div = dividers[i];
    if (div.size() < 4) return Err{corrupt("balance_non_root: divider cell shorter than its child pointer")};
    if (leaf) {
      MERIDRA_TRY(CellBytes key, normalize_cell(type, CellBytes(div.begin() + 4, div.end()), u));
      a.push_owned(std::move(key), a.cells.size());
    } else {
      CellBytes down = div;
      put_u32(down.data(), *rightmost[i]);
      size[i] += static_cast<std::int64_t>(down.size());
      a.push_owned(std::move(down), a.cells.size());
    }
  }
  const std::size_t total = a.cells.size();

  std::array<std::size_t, kMaxPages> cnt{};
  for (std::size_t i = 0; i < sibling_count; ++i) cnt[i] = a.number_of_cells_per_page[i];
  const std::int64_t w = static_cast<std::int64_t>(u) - (leaf ? 8 : 12);
  MERIDRA_TRY(const Split split, compute_split(a, sibling_count, size, cnt, w, leaf_data));
  std::size_t k = split.pages;
  cnt = split.cnt;
  std::array<std::size_t, kMaxPages> old_count{};
  for (std::size_t i = 0; i < kMaxPages; ++i) old_count[i] = i < sibling_count ? a.number_of_cells_per_page[i] : total;

  // The new pages: the siblings reused, fresh pages beyond them; page numbers ascend left to right.
  std::array<PageRef, kMaxPages> pages;
  std::vector<std::uint64_t> numbers;
  for (std::size_t i = 0; i < k; ++i) {
    if (i < sibling_count) {
      pages[i] = siblings[i];
    } else {
      MERIDRA_TRY(PageRef fresh, pager_->do_allocate_page(type, 0));
      MERIDRA_CHECK(fresh->contents_or_err());
      pages[i] = std::move(fresh);
    }
    mark_dirty(pages[i]);
    numbers.push_back(pages[i]->id);
  }
  std::sort(numbers.begin(), numbers.end());
  std::array<bool, kMaxPages> renumbered{};
  for (std::size_t i = 0; i < k; ++i) {
    renumbered[i] = pages[i]->id != numbers[i];
    pages[i]->id = numbers[i];
  }
  for (std::size_t i = 0; i < k; ++i) {
    if (!renumbered[i]) continue;
    mark_dirty(pages[i]);
    MERIDRA_CHECK(pager_->update_dirty_page(numbers[i], pages[i]));
  }
  MERIDRA_TRY(P, load(parent));
  P->write_u32_no_offset(rightmost_pointer, static_cast<std::uint32_t>(pages[k - 1]->id));
  if (!leaf) pages[k - 1]->contents->write_u32(8, *rightmost[sibling_count - 1]);

  // New dividers: the parent gets one per page but the last.
  for (std::size_t i = 0; i + 1 < k; ++i) {
    const auto id = static_cast<std::uint32_t>(pages[i]->id);
    MERIDRA_INVARIANT(id != parent_id, "divider must not point at its own page");
    MERIDRA_INVARIANT(id <= pager_->database_size(), "invalid page number divider left pointer > database number of pages");
    const std::span<const std::uint8_t> c = a.bytes(cnt[i]);
    CellBytes div;
    if (!leaf) {
      if (c.size() < 4) return Err{corrupt("balance_non_root: interior cell shorter than its child pointer")};
      pages[i]->contents->write_u32(8, cells::left_child(c));
      div = with_child(id, c.subspan(4));
    } else if (!leaf_data) {
      MERIDRA_TRY(CellBytes up, normalize_cell(ptype, with_child(id, c), u));
      div = std::move(up);
    } else {
      // Table leaves keep all their rows; the divider carries the rowid of the left page's last row.
      MERIDRA_TRY(std::int64_t rowid, leaf_cell_rowid(a.bytes(cnt[i] - 1)));
      div = with_child(id, {});
      write_varint(static_cast<std::uint64_t>(rowid), div);
    }
    MERIDRA_CHECK(insert_into_cell(*P, first + i, div, u));
  }

  // Fill the pages: first those that give cells to their left neighbour (right to left), then the rest.
  std::array<bool, kMaxPages> done{};
  const auto signed_k = static_cast<std::int64_t>(k);
  for (std::int64_t s = 1 - signed_k; s < signed_k; ++s) {
    const auto p = static_cast<std::size_t>(s < 0 ? -s : s);
    if (done[p] || (s < 0 && old_count[p - 1] < cnt[p - 1])) continue;
    std::size_t start_old = 0, start_new = 0, count = cnt[0];
    if (p > 0) {
      start_old = p < sibling_count ? old_count[p - 1] + (leaf_data ? 0 : 1) : total;
      start_new = cnt[p - 1] + (leaf_data ? 0 : 1);
      if (cnt[p] < start_new) return Err{corrupt("balance_non_root: a rebalanced page would hold no cell")};
      count = cnt[p] - start_new;
    }
    MERIDRA_CHECK(edit_page(*pages[p]->contents, static_cast<std::uint8_t>(p), start_old, start_new, count, a, u));
    done[p] = true;
  }

  // A root left without dividers takes over its only child when the child's cells fit beside the
  // root's own header (the database header on page 1).
  MERIDRA_TRY(P, load(parent));
  if (parent_level == 0 && P->cell_count() == 0 && P->overflow_cells.empty()) {
    PageContent& only = *pages[0]->contents;
    MERIDRA_TRY(std::size_t free, compute_free_space(only, u));
    if (free >= P->offset) {
      MERIDRA_INVARIANT(k == 1, "sibling_count_new == 1");
      MERIDRA_CHECK(defragment_page(only, u));
      const std::size_t start = content_area_start(only);
      const std::size_t header = only.header_size() + 2 * std::size_t{only.cell_count()};
      if (start > u || P->offset + header > start) return Err{corrupt("balance_non_root: child does not fit into the root")};
      std::memcpy(P->buffer->data() + start, only.buffer->data() + start, u - start);
      std::memcpy(P->buffer->data() + P->offset, only.buffer->data() + only.offset, header);
      parent.idx = 0;
      k = 0;
    }
  }
  for (std::size_t i = k; i < sibling_count; ++i) MERIDRA_CHECK(pager_->free_page(siblings[i], siblings[i]->id));
  return Unit{};
}

}  // namespace quorl::core
