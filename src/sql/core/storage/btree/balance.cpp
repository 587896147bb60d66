// Balancing after an insert or delete: working upwards from the changed page, a page that holds
// cells it could not place, or a non-root page left more than two thirds empty, is redistributed
// with up to two neighbours (balance_non_root.cpp); a root that overflows is pushed one level down.
#include <cstring>
#include <string>

#include "common/trace.hpp"
#include "sql/core/storage/btree/cursor.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

EngineStatus BTreeCursor::balance(std::vector<bool> edited) {
  QUORL_TRACE_SPAN("balance");
  const std::size_t u = pager_->usable_space();
  while (depth_ >= 0) {
    MERIDRA_TRY(PageContent * pc, top_contents());
    const bool overflow = !pc->overflow_cells.empty();
    if (depth_ == 0 && overflow) {
      MERIDRA_CHECK(balance_root());
      edited.assign(2, true);
      continue;
    }
    bool underfull = false;
    if (depth_ > 0 && !overflow) {
      MERIDRA_TRY(std::size_t free, compute_free_space(*pc, u));
      underfull = free * 3 > u * 2;
    }
    if (overflow || underfull) {
      MERIDRA_CHECK(balance_non_root(depth_ - 1));
      pop();
      // The parent lost and gained dividers: it is examined next.
      edited[static_cast<std::size_t>(depth_)] = true;
      continue;
    }
    // This page is sound; pages further up still need a look only when the caller changed them too.
    bool above = false;
    for (int l = 0; l < depth_; ++l) above = above || edited[static_cast<std::size_t>(l)];
    if (!above) return Unit{};
    pop();
  }
  return Unit{};
}

EngineStatus BTreeCursor::balance_root() {
  // The root keeps its page number (the schema refers to it), so its content moves into a new child
  // and the root becomes an interior page with that child as its only (rightmost) subtree. Cell
  // offsets are absolute, so the content area is copied to the same positions.
  const std::size_t u = pager_->usable_space();
  Level& root = stack_[0];
  MERIDRA_TRY(PageContent * r, load(root));
  MERIDRA_TRY(const PageType type, r->page_type());
  MERIDRA_TRY(PageRef child, pager_->do_allocate_page(type, 0));
  MERIDRA_TRY(PageContent * c, child->contents_or_err());
  MERIDRA_TRY(r, load(root));
  mark_dirty(root.page);
  mark_dirty(child);
  const std::size_t h = r->offset;
  const std::size_t header = r->header_size();
  const std::size_t pointers = 2 * std::size_t{r->cell_count()};
  const std::size_t start = content_area_start(*r);
  if (r->size() != c->size() || h + header + pointers > start || start > r->size()) {
    return Err{EngineError::corrupt("balance_root: root page " + std::to_string(root.page->id) +
                                    " has a cell pointer array that overlaps its content area")};
  }
  std::memcpy(c->buffer->data() + header, r->buffer->data() + h + header, pointers);
  std::memcpy(c->buffer->data() + start, r->buffer->data() + start, r->size() - start);
  std::memcpy(c->buffer->data(), r->buffer->data() + h, header);
  c->overflow_cells = std::move(r->overflow_cells);
  btree_init_page(*r, is_table_type(type) ? PageType::TableInterior : PageType::IndexInterior, h, u);
  r->write_u32(8, static_cast<std::uint32_t>(child->id));
  // The child took over the root's children and cells, and their overflow chains.
  MERIDRA_CHECK(pager_->ptrmap_children(root.page));
  MERIDRA_CHECK(pager_->ptrmap_children(child));
  root.idx = 0;
  stack_[1] = Level{std::move(child), -1};
  depth_ = 1;
  return Unit{};
}

}  // namespace quorl::core
