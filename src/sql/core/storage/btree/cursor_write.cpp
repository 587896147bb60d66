/*
 * Changes a tree through a cursor, by inserting or replacing an entry or by removing the one the
 * cursor stands on. On page trees both operations announce the write to the other cursors first,
 * then edit the cells, then hand balance one flag per level of the path to say which pages
 * changed. Balancing can move entries between pages, so the cursor finishes with a kept key, not a
 * page and index, and the next move seeks from that key. Multi-version inserts go straight to the
 * row store and touch no page here.
 */
#include <algorithm>
#include <string>

#include "sql/core/storage/btree/cell_helpers.hpp"
#include "sql/core/storage/btree/cursor.hpp"
#include "sql/core/types/index_key.hpp"

namespace quorl::core {

using cells::with_child;
using meridra::common::Err;
using meridra::common::Unit;


// Called before the page's bytes are edited; the page's own flag and the pager's record of dirty
// pages are set together.
void BTreeCursor::mark_dirty(const PageRef& page) {
  page->set_dirty();
  pager_->add_dirty(page->id);
}

// The chain is found through the cell itself, so callers pass a copy taken before the cell is
// dropped. A cell without overflow frees nothing.
EngineStatus BTreeCursor::free_cell_overflow(PageType type, const CellBytes& cell) {
  MERIDRA_TRY(auto info, cell_overflow(type, cell, pager_->usable_space()));
  if (!info) return Unit{};
  return clear_overflow_pages(*pager_, info->first_page, info->payload_size, info->local);
}

// The first overflow page's entry names the b-tree page that holds the cell, so it has to be put
// again when the cell goes to another page.
EngineStatus BTreeCursor::ptrmap_cell_overflow(PageType type, const CellBytes& cell, std::uint64_t page) {
  if (!pager_->keeps_pointer_map()) return Unit{};
  MERIDRA_TRY(auto info, cell_overflow(type, cell, pager_->usable_space()));
  if (!info) return Unit{};
  return pager_->ptrmap_put(info->first_page, PtrmapType::Overflow1, static_cast<std::uint32_t>(page));
}

// Works on the page at the top of the path. A replacement drops cell i and inserts at the same i,
// which keeps the order of the page. The page may be left overfull, so the caller has to balance
// afterwards.
EngineStatus BTreeCursor::overwrite_or_insert(PageType type, std::size_t i, bool replace, CellBytes cell) {
  const std::size_t u = pager_->usable_space();
  Level& top = stack_[depth_];
  MERIDRA_TRY(PageContent * pc, load(top));
  mark_dirty(top.page);
  if (replace) {
    MERIDRA_TRY(CellBytes old, cells::copy_cell(*pc, i, u));
    // The replaced entry's overflow pages go back to the free list instead of leaking.
    MERIDRA_CHECK(free_cell_overflow(type, old));
    // Loaded again, as freeing the chain went through the pager and the page may have left the
    // cache.
    MERIDRA_TRY(PageContent * again, load(top));
    MERIDRA_CHECK(drop_cell(*again, i, u));
  }
  MERIDRA_TRY(PageContent * target, load(top));
  // A cell that does not fit waits for the balance, which records where its overflow chain ends up.
  MERIDRA_CHECK(ptrmap_cell_overflow(type, cell, top.page->id));
  return insert_into_cell(*target, i, cell, u);
}

EngineStatus BTreeCursor::insert(const BTreeKey& key) {
  const bool table = std::holds_alternative<TableRowId>(key);
  if (mv_cursor_) {
    if (!table) return Err{EngineError::internal("index inserts are not supported on multi-version cursors")};
    const TableRowId& row = std::get<TableRowId>(key);
    auto r =
        mv_cursor_->insert(Row{RowID{mv_cursor_->table_id(), row.rowid}, {row.payload.begin(), row.payload.end()}});
    if (!r.ok()) return Err{to_engine_error(r.error())};
    return Unit{};
  }
  // The two flags must be opposite: if they are equal, a row was given to an index or a record to
  // a table.
  if (table == is_index()) return Err{EngineError::internal("insert key does not match the kind of the b-tree")};
  const std::size_t u = pager_->usable_space();
  const ImmutableRecord* rec = table ? nullptr : std::get<const ImmutableRecord*>(key);
  CursorSeekKey sk = table ? CursorSeekKey(std::get<TableRowId>(key).rowid) : CursorSeekKey(rec->values());
  pager_->cursors().before_write(root_page_, *this);
  saved_ = Saved::None;
  // Descend to the leaf that holds the key's place, or to the interior entry equal to it.
  MERIDRA_CHECK(move_to_root());
  while (true) {
    MERIDRA_TRY(PageContent * pc, top_contents());
    const std::size_t n = pc->cell_count();
    // Finds the first cell at or above the key: among 10, 20, 30, key 20 gives 1, key 25 gives 2
    // and key 40 gives 3, which is n.
    MERIDRA_TRY(std::size_t lo, search_page(*pc, sk, false));
    stack_[depth_].idx = static_cast<std::int32_t>(lo);
    bool equal = false;
    if (lo < n) {
      MERIDRA_TRY(std::strong_ordering c, compare_cell(*pc, lo, sk));
      // An equal cell on a table's interior page only separates children, so the walk goes on down
      // to the row in a leaf. On an index the interior cell is itself the entry and is replaced
      // there.
      equal = c == 0 && (table ? pc->is_leaf() : true);
    }
    const PageType type = *pc->page_type();
    if (pc->is_leaf() || (equal && !table)) {
      CellBytes cell;
      if (table) {
        const TableRowId& row = std::get<TableRowId>(key);
        MERIDRA_TRY(CellBytes built, fill_cell_payload(*pager_, PageType::TableLeaf, row.rowid, row.payload));
        cell = std::move(built);
      } else {
        MERIDRA_TRY(CellBytes built, fill_cell_payload(*pager_, PageType::IndexLeaf, std::nullopt, rec->payload()));
        cell = std::move(built);
        if (!pc->is_leaf()) {
          MERIDRA_TRY(BTreeCell old, cell_at(*pc, lo));
          // The new cell takes over the old one's child pointer; without it the left subtree would
          // drop out of the tree.
          MERIDRA_TRY(CellBytes interior, normalize_cell(type, with_child(cells::left_child(old), cell), u));
          cell = std::move(interior);
        }
      }
      MERIDRA_CHECK(overwrite_or_insert(type, lo, equal, std::move(cell)));
      break;
    }
    std::uint32_t child;
    if (lo == n) {
      stack_[depth_].idx = static_cast<std::int32_t>(n + 1);
      child = *pc->rightmost_pointer();
    } else {
      MERIDRA_TRY(BTreeCell cell, cell_at(*pc, lo));
      child = cells::left_child(cell);
    }
    MERIDRA_CHECK(push(child, -1));
  }
  std::vector<bool> edited(static_cast<std::size_t>(depth_) + 1, false);
  edited.back() = true;
  MERIDRA_CHECK(balance(std::move(edited)));
  // The inserted key becomes the kept place, so after inserting rowid 5 next() seeks the first row
  // above 5.
  if (table) {
    saved_rowid_ = std::get<TableRowId>(key).rowid;
  } else {
    saved_record_ = *rec;
  }
  saved_ = Saved::OnKey;
  has_record_ = false;
  return Unit{};
}

EngineStatus BTreeCursor::delete_current() {
  if (mv_cursor_) return Err{EngineError::internal("delete is not supported on multi-version cursors")};
  if (saved_ != Saved::None) MERIDRA_CHECK(restore_position());
  if (!has_record_ || depth_ < 0) return Err{EngineError::internal("b-tree cursor does not stand on an entry")};
  // Reads the key while the entry and its overflow chain are still whole; a failure here leaves
  // the tree unchanged.
  MERIDRA_CHECK(keep_key());
  pager_->cursors().before_write(root_page_, *this);
  const std::size_t u = pager_->usable_space();
  Level& top = stack_[depth_];
  MERIDRA_TRY(PageContent * pc, load(top));
  const PageType type = *pc->page_type();
  const std::size_t k = static_cast<std::size_t>(top.idx);
  MERIDRA_TRY(PageContent * cur, load(top));
  MERIDRA_TRY(CellBytes old, cells::copy_cell(*cur, k, u));
  MERIDRA_CHECK(free_cell_overflow(type, old));
  std::vector<bool> edited;
  if (cur->is_leaf()) {
    MERIDRA_TRY(PageContent * again, load(top));
    mark_dirty(top.page);
    MERIDRA_CHECK(drop_cell(*again, k, u));
    edited.assign(static_cast<std::size_t>(depth_) + 1, false);
  } else {
    // An index entry on an interior page is replaced by its predecessor, the last entry of its left
    // subtree, which leaves that subtree's leaf.
    const int level = depth_;
    // This pushes the pages down to the leaf below the interior page, so stack_[level] still holds
    // that page and the path covers both edits.
    MERIDRA_TRY(bool found, descend_to_rightmost(cells::left_child(old)));
    if (!found) return Err{EngineError::corrupt("index interior cell has an empty left subtree")};
    Level& leaf = stack_[depth_];
    MERIDRA_TRY(PageContent * lpc, load(leaf));
    const std::size_t last = lpc->cell_count() - 1u;
    MERIDRA_TRY(auto lbytes, cells::cell_bytes(*lpc, last, u));
    // The predecessor's payload is joined to the removed entry's child pointer. If 50 is removed
    // and its left subtree ends in 47, then 47 takes slot k: it is above what remains on the left
    // and below what is on the right. Its overflow chain moves along and is not freed.
    MERIDRA_TRY(CellBytes replacement, normalize_cell(type, with_child(cells::left_child(old), lbytes), u));
    mark_dirty(leaf.page);
    MERIDRA_CHECK(drop_cell(*lpc, last, u));
    Level& inner = stack_[level];
    MERIDRA_TRY(PageContent * ipc, load(inner));
    mark_dirty(inner.page);
    MERIDRA_CHECK(drop_cell(*ipc, k, u));
    // A longer replacement may not fit; it then waits as an overflow cell for the balance below.
    MERIDRA_CHECK(ptrmap_cell_overflow(type, replacement, inner.page->id));
    MERIDRA_CHECK(insert_into_cell(*ipc, k, replacement, u));
    edited.assign(static_cast<std::size_t>(depth_) + 1, false);
    // Two pages changed: with the entry at level 1 and the leaf at level 3, the flags end as 0, 1,
    // 0, 1.
    edited[static_cast<std::size_t>(level)] = true;
  }
  edited.back() = true;
  MERIDRA_CHECK(balance(std::move(edited)));
  // The kept key now lies between two entries: after deleting 2 from 1, 2, 3, next() goes to 3 and
  // prev() to 1, while payload() fails until the cursor moves.
  saved_ = Saved::Gap;
  has_record_ = false;
  return Unit{};
}

}  // namespace quorl::core
