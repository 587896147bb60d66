// Balancing: after an insert or delete, pages that overflow or (after a delete) run thin are
// redistributed with up to two neighbours, the root grows a level when it overflows and loses one
// when its only child fits into it.
#include <algorithm>
#include <string>

#include "sql/core/storage/btree/cell_helpers.hpp"
#include "sql/core/storage/btree/cursor.hpp"

namespace quorl::core {

using cells::group_size;
using cells::leaf_cell_rowid;
using cells::with_child;
using meridra::common::Err;
using meridra::common::Unit;

EngineStatus BTreeCursor::balance(std::vector<bool> edited, bool after_delete) {
  const std::size_t u = pager_->usable_space();
  while (depth_ >= 0) {
    MERIDRA_TRY(PageContent * pc, top_contents());
    const bool overflow = !pc->overflow_cells.empty();
    if (depth_ == 0) {
      if (overflow) {
        MERIDRA_CHECK(balance_deeper());
        edited.assign(2, true);
        continue;
      }
      if (!pc->is_leaf() && pc->cell_count() == 0) MERIDRA_CHECK(balance_shallower());
      return Unit{};
    }
    bool underfull = false;
    // Only removals leave pages thin; inserts rebalance overfull pages alone.
    if (after_delete && edited[static_cast<std::size_t>(depth_)]) {
      MERIDRA_TRY(std::size_t free, compute_free_space(*pc, u));
      underfull = free > u * 2 / 3;
    }
    if (overflow && pc->overflow_cells.size() == 1 && pc->overflow_cells[0].index == pc->cell_count() &&
        *pc->page_type() == PageType::TableLeaf) {
      MERIDRA_TRY(bool done, balance_quick(depth_ - 1));
      if (done) {
        edited[static_cast<std::size_t>(depth_) - 1] = true;
        pop();
        continue;
      }
    }
    if (overflow || underfull) {
      MERIDRA_CHECK(balance_non_root(depth_ - 1));
      edited[static_cast<std::size_t>(depth_) - 1] = true;
    }
    pop();
  }
  return Unit{};
}

EngineResult<bool> BTreeCursor::balance_quick(int parent_level) {
  // Rows appended past the end of the rightmost leaf (ascending rowids) start a new leaf of their own
  // instead of splitting the full one, so that sequentially filled tables keep full pages.
  const std::size_t u = pager_->usable_space();
  Level& parent = stack_[parent_level];
  MERIDRA_TRY(PageContent * P, load(parent));
  if (!P->overflow_cells.empty() || parent.idx < static_cast<std::int32_t>(P->cell_count())) return false;
  Level& leaf = stack_[parent_level + 1];
  MERIDRA_TRY(PageContent * L, load(leaf));
  if (L->cell_count() == 0) return false;
  CellBytes cell = L->overflow_cells[0].payload;
  MERIDRA_TRY(BTreeCell last, cell_at(*L, L->cell_count() - 1u));
  const std::int64_t divider_rowid = std::get<TableLeafCell>(last).rowid;
  MERIDRA_TRY(PageRef fresh, pager_->do_allocate_page(PageType::TableLeaf, 0));
  rebuild_page(*fresh->contents, PageType::TableLeaf, {cell}, std::nullopt, u);
  MERIDRA_TRY(PageContent * again, load(leaf));
  again->overflow_cells.clear();
  mark_dirty(leaf.page);
  CellBytes div = with_child(static_cast<std::uint32_t>(leaf.page->id), {});
  write_varint(static_cast<std::uint64_t>(divider_rowid), div);
  MERIDRA_TRY(PageContent * p2, load(parent));
  mark_dirty(parent.page);
  p2->write_u32(8, static_cast<std::uint32_t>(fresh->id));
  MERIDRA_CHECK(insert_into_cell(*p2, p2->cell_count(), div, u));
  return true;
}

EngineStatus BTreeCursor::balance_deeper() {
  const std::size_t u = pager_->usable_space();
  Level& root = stack_[0];
  MERIDRA_TRY(PageContent * pc, load(root));
  const PageType type = *pc->page_type();
  MERIDRA_TRY(std::vector<CellBytes> cells, logical_cells(*pc, u));
  auto rightmost = pc->rightmost_pointer();
  MERIDRA_TRY(PageRef child, pager_->do_allocate_page(type, 0));
  rebuild_page(*child->contents, type, cells, rightmost, u);
  MERIDRA_TRY(PageContent * again, load(root));
  mark_dirty(root.page);
  rebuild_page(*again, is_table_type(type) ? PageType::TableInterior : PageType::IndexInterior, {},
               static_cast<std::uint32_t>(child->id), u);
  root.idx = 1;
  stack_[1] = Level{std::move(child), 0};
  depth_ = 1;
  return Unit{};
}

EngineStatus BTreeCursor::balance_shallower() {
  const std::size_t u = pager_->usable_space();
  Level& root = stack_[0];
  MERIDRA_TRY(PageContent * pc, load(root));
  const std::uint32_t child_id = *pc->rightmost_pointer();
  if (child_id == root.page->id) return Err{EngineError::corrupt("b-tree page " + std::to_string(child_id) + " is its own ancestor")};
  MERIDRA_TRY(PageRef child, pager_->read_page(child_id));
  MERIDRA_TRY(PageContent * cpc, child->contents_or_err());
  MERIDRA_TRY(PageType type, cpc->page_type());
  MERIDRA_TRY(std::vector<CellBytes> cells, logical_cells(*cpc, u));
  const std::size_t header = is_leaf_type(type) ? 8 : 12;
  if (group_size(cells) + pc->offset + header > u) return Unit{};
  auto rightmost = cpc->rightmost_pointer();
  MERIDRA_TRY(PageContent * again, load(root));
  mark_dirty(root.page);
  rebuild_page(*again, type, cells, rightmost, u);
  return pager_->free_page(child, child_id);
}

EngineStatus BTreeCursor::balance_non_root(int parent_level) {
  const std::size_t u = pager_->usable_space();
  Level& parent = stack_[parent_level];
  MERIDRA_TRY(PageContent * P, load(parent));
  const PageType ptype = *P->page_type();
  if (P->is_leaf()) {
    return Err{EngineError::corrupt("balance_non_root: parent page " + std::to_string(parent.page->id) +
                                    " has non-interior page type " + std::to_string(static_cast<int>(ptype)))};
  }
  MERIDRA_TRY(std::vector<CellBytes> pcells, logical_cells(*P, u));
  std::uint32_t pright = *P->rightmost_pointer();
  const std::size_t np = pcells.size();
  const std::size_t slot = parent.idx < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(parent.idx), np);
  const std::size_t children = np + 1;
  std::size_t first = 0, count = children;
  if (children > 3) {
    first = std::min(slot == 0 ? 0 : slot - 1, children - 3);
    count = 3;
  }
  auto child_of = [&](std::size_t j) { return j < np ? get_u32(pcells[j].data()) : pright; };

  std::vector<PageRef> siblings;
  for (std::size_t j = first; j < first + count; ++j) {
    const std::uint32_t id = child_of(j);
    for (int l = 0; l <= parent_level; ++l) {
      if (stack_[l].page->id == id) return Err{EngineError::corrupt("b-tree page " + std::to_string(id) + " is its own ancestor")};
    }
    for (const PageRef& s : siblings) {
      if (s->id == id) return Err{EngineError::corrupt("b-tree page " + std::to_string(id) + " is a child twice")};
    }
    MERIDRA_TRY(PageRef page, pager_->read_page(id));
    MERIDRA_CHECK(page->contents_or_err());
    mark_dirty(page);
    siblings.push_back(std::move(page));
  }
  MERIDRA_TRY(const PageType type, siblings[0]->contents->page_type());
  for (const PageRef& s : siblings) {
    MERIDRA_TRY(PageType t, s->contents->page_type());
    if (t != type) return Err{EngineError::corrupt("balance_non_root: sibling pages have different page types")};
  }
  const bool leaf_data = type == PageType::TableLeaf;
  const bool leaf = is_leaf_type(type);

  // Every entry of the siblings in order; for index trees and table interiors the parent's dividers
  // come down between them.
  std::vector<CellBytes> combined;
  for (std::size_t s = 0; s < siblings.size(); ++s) {
    MERIDRA_TRY(std::vector<CellBytes> cells, logical_cells(*siblings[s]->contents, u));
    for (CellBytes& c : cells) combined.push_back(std::move(c));
    if (s + 1 == siblings.size() || leaf_data) continue;
    const CellBytes& div = pcells[first + s];
    std::span<const std::uint8_t> rest(div.data() + 4, div.size() - 4);
    if (leaf) {
      MERIDRA_TRY(CellBytes c, normalize_cell(type, CellBytes(rest.begin(), rest.end()), u));
      combined.push_back(std::move(c));
    } else {
      combined.push_back(with_child(*siblings[s]->contents->rightmost_pointer(), rest));
    }
  }
  const std::optional<std::uint32_t> last_right =
      leaf ? std::nullopt : siblings.back()->contents->rightmost_pointer();
  const bool last_was_rightmost = first + count - 1 == np;
  pcells.erase(pcells.begin() + static_cast<std::ptrdiff_t>(first),
               pcells.begin() + static_cast<std::ptrdiff_t>(first + count - 1));

  // Fill pages left to right, then move entries rightwards so that the last page is not left thin.
  const std::size_t cap = u - (leaf ? 8 : 12);
  std::vector<std::vector<CellBytes>> groups(1);
  std::vector<CellBytes> dividers;
  std::size_t size = 0;
  for (CellBytes& c : combined) {
    if (groups.back().empty() || size + cell_footprint(c) <= cap) {
      size += cell_footprint(c);
      groups.back().push_back(std::move(c));
    } else if (leaf_data) {
      groups.emplace_back();
      size = cell_footprint(c);
      groups.back().push_back(std::move(c));
    } else {
      dividers.push_back(std::move(c));
      groups.emplace_back();
      size = 0;
    }
  }
  if (!leaf_data && groups.size() > 1 && groups.back().empty()) {
    auto& before = groups[groups.size() - 2];
    if (before.size() < 2) return Err{EngineError::corrupt("balance_non_root: cells cannot be spread over the pages")};
    groups.back().push_back(std::move(dividers.back()));
    dividers.back() = std::move(before.back());
    before.pop_back();
  }
  for (std::size_t i = groups.size(); i-- > 1;) {
    auto& left = groups[i - 1];
    auto& right = groups[i];
    while (left.size() > 1) {
      const std::size_t ls = group_size(left), rs = group_size(right);
      const std::size_t moved_in = leaf_data ? cell_footprint(left.back()) : cell_footprint(dividers[i - 1]);
      const std::size_t moved_out = cell_footprint(left.back());
      if (rs + moved_in > cap || rs + moved_in > ls - moved_out) break;
      if (leaf_data) {
        right.insert(right.begin(), std::move(left.back()));
      } else {
        right.insert(right.begin(), std::move(dividers[i - 1]));
        dividers[i - 1] = std::move(left.back());
      }
      left.pop_back();
    }
  }
  const std::size_t k = groups.size();
  if (k > 5) {
    return Err{EngineError::corrupt("balance_non_root: " + std::to_string(k) +
                                    " pages would be needed to balance 3 siblings (maximum 5)")};
  }

  std::vector<PageRef> pages;
  for (std::size_t j = 0; j < k; ++j) {
    if (j < siblings.size()) {
      pages.push_back(siblings[j]);
    } else {
      MERIDRA_TRY(PageRef fresh, pager_->do_allocate_page(type, 0));
      pages.push_back(std::move(fresh));
    }
  }
  for (std::size_t j = k; j < siblings.size(); ++j) MERIDRA_CHECK(pager_->free_page(siblings[j], siblings[j]->id));

  for (std::size_t j = 0; j < k; ++j) {
    std::optional<std::uint32_t> right;
    if (!leaf) right = j + 1 < k ? get_u32(dividers[j].data()) : *last_right;
    PageContent& pc = *pages[j]->contents;
    rebuild_page(pc, type, groups[j], right, u);
    if (!pc.overflow_cells.empty()) return Err{EngineError::internal("balance_non_root: cells do not fit their page")};
  }
  for (std::size_t j = 0; j + 1 < k; ++j) {
    const auto id = static_cast<std::uint32_t>(pages[j]->id);
    CellBytes div;
    if (leaf_data) {
      MERIDRA_TRY(std::int64_t rowid, leaf_cell_rowid(groups[j].back()));
      div = with_child(id, {});
      write_varint(static_cast<std::uint64_t>(rowid), div);
    } else if (leaf) {
      MERIDRA_TRY(CellBytes c, normalize_cell(ptype, with_child(id, dividers[j]), u));
      div = std::move(c);
    } else {
      div = with_child(id, std::span<const std::uint8_t>(dividers[j]).subspan(4));
    }
    pcells.insert(pcells.begin() + static_cast<std::ptrdiff_t>(first + j), std::move(div));
  }
  const auto last_id = static_cast<std::uint32_t>(pages[k - 1]->id);
  if (last_was_rightmost) {
    pright = last_id;
  } else {
    put_u32(pcells[first + k - 1].data(), last_id);
  }
  MERIDRA_TRY(PageContent * again, load(parent));
  mark_dirty(parent.page);
  rebuild_page(*again, ptype, pcells, pright, u);
  return Unit{};
}

}  // namespace quorl::core
