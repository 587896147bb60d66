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
EngineResult<Split> compute_split(const CellArray& a, std::size_t sibling_count,
                                  std::array<std::int64_t, kMaxPages> size, std::array<std::size_t, kMaxPages> cnt,
                                  std::int64_t w, bool leaf_data) {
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

// One redistribution's working state, filled in phase by phase by BTreeCursor::balance_non_root.
struct NonRootBalance {
  int parent_level = 0;
  std::size_t usable = 0;
  std::uint64_t parent_id = 0;
  PageType parent_type{};
  // The parent's pending overflow cell, a divider not yet on its page (see find_siblings).
  std::optional<OverflowCell> pending;
  // The siblings are the children left of the parent's logical cells first .. first + sibling_count - 2
  // and the one whose pointer lies at offset rightmost_pointer of the parent (a cell's left child
  // pointer or the page's own rightmost pointer).
  std::size_t first = 0;
  std::size_t sibling_count = 0;
  std::size_t rightmost_pointer = 0;
  std::array<PageRef, kMaxSiblings> siblings;
  PageType type{};         // the siblings' common page type
  bool leaf = false;
  bool leaf_data = false;  // table leaves: every row stays in a leaf, the dividers carry rowids only
  // The dividers between the siblings, taken out of the parent.
  std::array<CellBytes, kMaxSiblings - 1> dividers;
  // Every cell in key order; each sibling's used bytes, counted with the overflow cells it holds and
  // the divider that comes down after it; each sibling's rightmost child (interior pages).
  CellArray cells;
  std::array<std::int64_t, kMaxPages> size{};
  std::array<std::optional<std::uint32_t>, kMaxSiblings> rightmost{};
  // The new split: k pages, cnt[i] one past page i's last cell in `cells`; old_count the same for the
  // siblings as they stood (the whole array for the pages beyond them).
  std::size_t k = 0;
  std::array<std::size_t, kMaxPages> cnt{};
  std::array<std::size_t, kMaxPages> old_count{};
  // The pages that receive the cells, page numbers ascending left to right.
  std::array<PageRef, kMaxPages> pages;

  // Parent cells are counted with the pending cell: logical cell j is on the page at on_page(j).
  std::size_t on_page(std::size_t j) const { return pending && j > pending->index ? j - 1 : j; }
};

namespace {

// Every cell of the siblings in key order. Outside table leaves the dividers come down between the
// siblings' cells: into an index leaf as plain keys, into an interior page pointing at the subtree its
// left sibling kept on its right.
EngineStatus gather_cells(NonRootBalance& b) {
  const std::size_t u = b.usable;
  CellArray& a = b.cells;
  for (std::size_t i = 0; i < b.sibling_count; ++i) {
    PageContent& s = *b.siblings[i]->contents;
    MERIDRA_TRY(std::size_t free, compute_free_space(s, u));
    b.rightmost[i] = s.rightmost_pointer();
    const std::size_t base = a.cells.size();
    a.buffers.emplace_back(s.buffer->data(), s.buffer->data() + s.size());
    const auto buffer = static_cast<std::uint32_t>(a.buffers.size() - 1);
    for (std::size_t j = 0; j < s.cell_count(); ++j) {
      MERIDRA_TRY(auto range, s.cell_extent(j, u));
      if (range.first + range.second > u) return Err{corrupt("cell extends beyond the usable space of its page")};
      a.cells.push_back(
          CellArray::Cell{buffer, static_cast<std::uint32_t>(range.first), static_cast<std::uint32_t>(range.second),
                          CellArray::Origin{static_cast<std::uint16_t>(range.first), static_cast<std::uint8_t>(i)}});
    }
    std::int64_t extra = 0;
    for (const OverflowCell& o : s.overflow_cells) {
      a.push_owned(o.payload, std::min(base + o.index, a.cells.size()));
      extra += static_cast<std::int64_t>(o.payload.size()) + 2;
    }
    a.number_of_cells_per_page[i] = static_cast<std::uint16_t>(a.cells.size());
    b.size[i] = static_cast<std::int64_t>(u) - (b.leaf ? 8 : 12) - static_cast<std::int64_t>(free) + extra;
    if (b.leaf_data || i + 1 == b.sibling_count) continue;
    const CellBytes& div = b.dividers[i];
    if (div.size() < 4) return Err{corrupt("balance_non_root: divider cell shorter than its child pointer")};
    if (b.leaf) {
      MERIDRA_TRY(CellBytes key, normalize_cell(b.type, CellBytes(div.begin() + 4, div.end()), u));
      a.push_owned(std::move(key), a.cells.size());
    } else {
      CellBytes down = div;
      put_u32(down.data(), *b.rightmost[i]);
      b.size[i] += static_cast<std::int64_t>(down.size());
      a.push_owned(std::move(down), a.cells.size());
    }
  }
  return Unit{};
}

// The split of the gathered cells into k pages, and where the siblings' cells ended before it.
EngineStatus distribute_cells(NonRootBalance& b) {
  const CellArray& a = b.cells;
  const std::size_t total = a.cells.size();
  std::array<std::size_t, kMaxPages> cnt{};
  for (std::size_t i = 0; i < b.sibling_count; ++i) cnt[i] = a.number_of_cells_per_page[i];
  const std::int64_t w = static_cast<std::int64_t>(b.usable) - (b.leaf ? 8 : 12);
  MERIDRA_TRY(const Split split, compute_split(a, b.sibling_count, b.size, cnt, w, b.leaf_data));
  b.k = split.pages;
  b.cnt = split.cnt;
  for (std::size_t i = 0; i < kMaxPages; ++i) {
    b.old_count[i] = i < b.sibling_count ? a.number_of_cells_per_page[i] : total;
  }
  return Unit{};
}

// Fills the pages: first those that give cells to their left neighbour (right to left), then the rest,
// so that no cell is freed from a page before the page it moves to holds it.
EngineStatus fill_pages(const NonRootBalance& b) {
  const std::size_t total = b.cells.cells.size();
  const std::size_t k = b.k;
  const auto& cnt = b.cnt;
  std::array<bool, kMaxPages> done{};
  const auto signed_k = static_cast<std::int64_t>(k);
  for (std::int64_t s = 1 - signed_k; s < signed_k; ++s) {
    const auto p = static_cast<std::size_t>(s < 0 ? -s : s);
    if (done[p] || (s < 0 && b.old_count[p - 1] < cnt[p - 1])) continue;
    std::size_t start_old = 0, start_new = 0, count = cnt[0];
    if (p > 0) {
      start_old = p < b.sibling_count ? b.old_count[p - 1] + (b.leaf_data ? 0 : 1) : total;
      start_new = cnt[p - 1] + (b.leaf_data ? 0 : 1);
      if (cnt[p] < start_new) return Err{corrupt("balance_non_root: a rebalanced page would hold no cell")};
      count = cnt[p] - start_new;
    }
    MERIDRA_CHECK(edit_page(*b.pages[p]->contents, static_cast<std::uint8_t>(p), start_old, start_new, count, b.cells,
                            b.usable));
    done[p] = true;
  }
  return Unit{};
}

}  // namespace

// The parent and the window of siblings in it: the page to balance and its neighbours, at most three,
// chosen so that the page to balance is the middle one where it can be.
EngineStatus BTreeCursor::find_siblings(int parent_level, NonRootBalance& b) {
  const std::size_t u = pager_->usable_space();
  b.parent_level = parent_level;
  b.usable = u;
  Level& parent = stack_[parent_level];
  MERIDRA_TRY(PageContent * P, load(parent));
  b.parent_id = parent.page->id;
  const std::string parent_name = std::to_string(b.parent_id);
  MERIDRA_TRY(b.parent_type, P->page_type());
  if (is_leaf_type(b.parent_type)) {
    return Err{corrupt("balance_non_root: parent page " + parent_name + " has non-interior page type " +
                       std::to_string(static_cast<int>(b.parent_type)))};
  }
  // The parent may hold one pending overflow cell: the entry an index delete moved up into it (the
  // deleted entry's predecessor, longer than the entry it replaced), standing right after the page to
  // balance. It is one of the dividers that come down here, so the parent ends without it.
  if (P->overflow_cells.size() > 1) {
    return Err{corrupt("balance_non_root: parent page " + parent_name + " holds " +
                       std::to_string(P->overflow_cells.size()) + " pending overflow cells")};
  }
  b.pending = P->overflow_cells.empty() ? std::nullopt : std::optional<OverflowCell>(P->overflow_cells.front());
  const std::optional<OverflowCell>& pending = b.pending;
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
  b.sibling_count = n + 1;
  b.first = 0;
  if (n >= 2) {
    b.sibling_count = kMaxSiblings;
    b.first = idx == 0 ? 0 : idx == n ? n - 2 : idx - 1;
  }
  const std::size_t last = b.first + b.sibling_count - 1;
  b.rightmost_pointer = P->offset + 8;
  if (last != n) {
    // The pending cell is always a divider (it follows the page to balance, never the last sibling).
    if (pending && last == pending->index) {
      return Err{corrupt("balance_non_root: pending overflow cell after the last sibling")};
    }
    MERIDRA_TRY(auto range, P->cell_extent(b.on_page(last), u));
    b.rightmost_pointer = range.first;
  }
  if (b.rightmost_pointer + 4 > P->size()) return Err{corrupt("balance_non_root: parent cell beyond its page")};
  return Unit{};
}

// Reads the siblings, refusing a page that is its own ancestor or a child twice (a damaged tree would
// otherwise have the balance edit a page it is reading), and checks they are all of one type.
EngineStatus BTreeCursor::read_siblings(NonRootBalance& b) {
  const std::size_t u = b.usable;
  Level& parent = stack_[b.parent_level];
  MERIDRA_TRY(PageContent * P, load(parent));
  for (std::size_t i = b.sibling_count; i-- > 0;) {
    std::uint32_t id = 0;
    if (i == b.sibling_count - 1) {
      id = P->read_u32_no_offset(b.rightmost_pointer);
    } else if (b.pending && b.first + i == b.pending->index) {
      id = cells::left_child(std::span<const std::uint8_t>(b.pending->payload));
    } else {
      MERIDRA_TRY(auto range, P->cell_extent(b.on_page(b.first + i), u));
      if (range.first + 4 > P->size()) return Err{corrupt("balance_non_root: parent cell beyond its page")};
      id = P->read_u32_no_offset(range.first);
    }
    for (int l = 0; l <= b.parent_level; ++l) {
      if (stack_[l].page->id == id) return Err{corrupt("b-tree page " + std::to_string(id) + " is its own ancestor")};
    }
    for (std::size_t j = i + 1; j < b.sibling_count; ++j) {
      if (b.siblings[j]->id == id) return Err{corrupt("b-tree page " + std::to_string(id) + " is a child twice")};
    }
    MERIDRA_TRY(PageRef page, pager_->read_page(id));
    MERIDRA_CHECK(page->contents_or_err());
    mark_dirty(page);
    b.siblings[i] = std::move(page);
  }
  // Reading the siblings may have pushed the parent out of the cache.
  MERIDRA_CHECK(load(parent));
  MERIDRA_TRY(b.type, b.siblings[0]->contents->page_type());
  for (std::size_t i = 0; i < b.sibling_count; ++i) {
    MERIDRA_TRY(PageType t, b.siblings[i]->contents->page_type());
    if (t != b.type || is_table_type(t) != is_table_type(b.parent_type)) {
      return Err{corrupt("balance_non_root: sibling pages have different page types")};
    }
  }
  b.leaf_data = b.type == PageType::TableLeaf;
  b.leaf = is_leaf_type(b.type);
  return Unit{};
}

// The dividers leave the parent, from the right so the remaining indices stay valid. (The pending cell
// leaves first: it is held in `pending`, and the page's own cells are dropped by their places on the
// page.)
EngineStatus BTreeCursor::take_dividers(NonRootBalance& b) {
  MERIDRA_TRY(PageContent * P, load(stack_[b.parent_level]));
  P->overflow_cells.clear();
  for (std::size_t i = b.sibling_count - 1; i-- > 0;) {
    if (b.pending && b.first + i == b.pending->index) {
      b.dividers[i] = b.pending->payload;
      continue;
    }
    MERIDRA_TRY(b.dividers[i], cells::copy_cell(*P, b.on_page(b.first + i), b.usable));
    MERIDRA_CHECK(drop_cell(*P, b.on_page(b.first + i), b.usable));
  }
  return Unit{};
}

// The new pages: the siblings reused, fresh pages beyond them; page numbers ascend left to right, the
// pages that change number being re-registered with the pager under their new one.
EngineStatus BTreeCursor::assign_pages(NonRootBalance& b) {
  std::vector<std::uint64_t> numbers;
  for (std::size_t i = 0; i < b.k; ++i) {
    if (i < b.sibling_count) {
      b.pages[i] = b.siblings[i];
    } else {
      MERIDRA_TRY(PageRef fresh, pager_->do_allocate_page(b.type, 0));
      MERIDRA_CHECK(fresh->contents_or_err());
      b.pages[i] = std::move(fresh);
    }
    mark_dirty(b.pages[i]);
    numbers.push_back(b.pages[i]->id);
  }
  std::sort(numbers.begin(), numbers.end());
  std::array<bool, kMaxPages> renumbered{};
  for (std::size_t i = 0; i < b.k; ++i) {
    renumbered[i] = b.pages[i]->id != numbers[i];
    b.pages[i]->id = numbers[i];
  }
  for (std::size_t i = 0; i < b.k; ++i) {
    if (!renumbered[i]) continue;
    mark_dirty(b.pages[i]);
    MERIDRA_CHECK(pager_->update_dirty_page(numbers[i], b.pages[i]));
  }
  return Unit{};
}

// Hangs the new pages under the parent: the last sibling's pointer goes to the last page, which takes
// over the last sibling's rightmost child, and the parent gets a new divider for every page but the last.
EngineStatus BTreeCursor::link_pages(NonRootBalance& b) {
  const std::size_t u = b.usable;
  const std::size_t k = b.k;
  const CellArray& a = b.cells;
  MERIDRA_TRY(PageContent * P, load(stack_[b.parent_level]));
  P->write_u32_no_offset(b.rightmost_pointer, static_cast<std::uint32_t>(b.pages[k - 1]->id));
  if (!b.leaf) b.pages[k - 1]->contents->write_u32(8, *b.rightmost[b.sibling_count - 1]);
  for (std::size_t i = 0; i + 1 < k; ++i) {
    const auto id = static_cast<std::uint32_t>(b.pages[i]->id);
    MERIDRA_INVARIANT(id != b.parent_id, "divider must not point at its own page");
    MERIDRA_INVARIANT(id <= pager_->database_size(),
                      "invalid page number divider left pointer > database number of pages");
    const std::span<const std::uint8_t> c = a.bytes(b.cnt[i]);
    CellBytes div;
    if (!b.leaf) {
      if (c.size() < 4) return Err{corrupt("balance_non_root: interior cell shorter than its child pointer")};
      b.pages[i]->contents->write_u32(8, cells::left_child(c));
      div = with_child(id, c.subspan(4));
    } else if (!b.leaf_data) {
      MERIDRA_TRY(CellBytes up, normalize_cell(b.parent_type, with_child(id, c), u));
      div = std::move(up);
    } else {
      // Table leaves keep all their rows; the divider carries the rowid of the left page's last row.
      MERIDRA_TRY(std::int64_t rowid, leaf_cell_rowid(a.bytes(b.cnt[i] - 1)));
      div = with_child(id, {});
      write_varint(static_cast<std::uint64_t>(rowid), div);
    }
    MERIDRA_CHECK(insert_into_cell(*P, b.first + i, div, u));
  }
  return Unit{};
}

// A root left without dividers takes over its only child when the child's cells fit beside the root's
// own header (the database header on page 1); the child is then freed with the siblings left over.
EngineStatus BTreeCursor::absorb_only_child(NonRootBalance& b) {
  const std::size_t u = b.usable;
  Level& parent = stack_[b.parent_level];
  MERIDRA_TRY(PageContent * P, load(parent));
  if (b.parent_level != 0 || P->cell_count() != 0 || !P->overflow_cells.empty()) return Unit{};
  PageContent& only = *b.pages[0]->contents;
  MERIDRA_TRY(std::size_t free, compute_free_space(only, u));
  if (free < P->offset) return Unit{};
  MERIDRA_INVARIANT(b.k == 1, "sibling_count_new == 1");
  MERIDRA_CHECK(defragment_page(only, u));
  const std::size_t start = content_area_start(only);
  const std::size_t header = only.header_size() + 2 * std::size_t{only.cell_count()};
  if (start > u || P->offset + header > start)
    return Err{corrupt("balance_non_root: child does not fit into the root")};
  std::memcpy(P->buffer->data() + start, only.buffer->data() + start, u - start);
  std::memcpy(P->buffer->data() + P->offset, only.buffer->data() + only.offset, header);
  parent.idx = 0;
  b.k = 0;
  return Unit{};
}

// With auto-vacuum, the pointer map follows the pages, child pages and overflow chains that changed
// hands: the new pages hang under the parent, and each page is the parent of what its cells point to.
// (A divider the parent could not place is recorded when the parent is balanced in turn.)
EngineStatus BTreeCursor::record_parents(const NonRootBalance& b) {
  if (!pager_->keeps_pointer_map()) return Unit{};
  MERIDRA_CHECK(pager_->ptrmap_children(stack_[b.parent_level].page));
  for (std::size_t i = 0; i < b.k; ++i) {
    MERIDRA_CHECK(pager_->ptrmap_put(b.pages[i]->id, PtrmapType::BTreeNode, static_cast<std::uint32_t>(b.parent_id)));
    MERIDRA_CHECK(pager_->ptrmap_children(b.pages[i]));
  }
  return Unit{};
}

EngineStatus BTreeCursor::balance_non_root(int parent_level) {
  NonRootBalance b;
  MERIDRA_CHECK(find_siblings(parent_level, b));
  MERIDRA_CHECK(read_siblings(b));
  MERIDRA_CHECK(take_dividers(b));
  MERIDRA_CHECK(gather_cells(b));
  MERIDRA_CHECK(distribute_cells(b));
  MERIDRA_CHECK(assign_pages(b));
  MERIDRA_CHECK(link_pages(b));
  MERIDRA_CHECK(fill_pages(b));
  MERIDRA_CHECK(absorb_only_child(b));
  MERIDRA_CHECK(record_parents(b));
  // The siblings the new split no longer needs (all of them when the root took over the only child).
  for (std::size_t i = b.k; i < b.sibling_count; ++i) {
    MERIDRA_CHECK(pager_->free_page(b.siblings[i], b.siblings[i]->id));
  }
  return Unit{};
}

}  // namespace quorl::core
