// B-tree roots and the pointer map of auto-vacuum databases. Every page after page 1 that is neither a
// map page nor the lock-byte page has an entry naming its role and the page that refers to it; every
// b-tree root lies before every other such page. Creating a b-tree therefore takes the page after the
// largest root, moving whatever was there to a free page or the end of the file, and freeing a root moves
// the largest root into its place.
#include <mutex>
#include <string>

#include "sql/core/storage/pager/pager.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

namespace {

std::string page_text(std::uint64_t n) { return "page " + std::to_string(n); }

bool is_interior(const PageContent& pc) { return !pc.is_leaf(); }

// The child page of interior cell `cell`, or none for a leaf cell.
std::optional<std::uint32_t> left_child(const BTreeCell& cell) {
  if (auto* t = std::get_if<TableInteriorCell>(&cell)) return t->left_child_page;
  if (auto* i = std::get_if<IndexInteriorCell>(&cell)) return i->left_child_page;
  return std::nullopt;
}

// A table interior cell falls through to none because it holds only a child page and a key, with
// no payload that could overflow.
std::optional<std::uint32_t> first_overflow(const BTreeCell& cell) {
  if (auto* l = std::get_if<TableLeafCell>(&cell)) return l->first_overflow_page;
  if (auto* i = std::get_if<IndexInteriorCell>(&cell)) return i->first_overflow_page;
  if (auto* x = std::get_if<IndexLeafCell>(&cell)) return x->first_overflow_page;
  return std::nullopt;
}

}  // namespace

// A largest root of 0 in the header means the database keeps no pointer map, so the incremental
// flag counts only once that field is nonzero.
AutoVacuumMode Pager::auto_vacuum_mode() const {
  if (header_->vacuum_mode_largest_root_page == 0) return AutoVacuumMode::None;
  return header_->incremental_vacuum_enabled != 0 ? AutoVacuumMode::Incremental : AutoVacuumMode::Full;
}

// Looks up the role and parent of page d, reporting a page without an entry or a malformed entry
// as corruption, so that callers can act on the result without checking it again.
EngineResult<PtrmapEntry> Pager::ptrmap_get(std::uint64_t d) {
  const std::uint32_t ps = page_size();
  const std::size_t u = usable_space();
  if (!has_ptrmap_entry(d, ps, u) || d > header_->database_size) {
    return Err{EngineError::corrupt(page_text(d) + " has no pointer-map entry")};
  }
  const std::uint64_t m = ptrmap_page_of(d, ps, u);
  // An entry is five bytes, a type and then the parent's number, and the page right after map page
  // m comes first. With m = 2, page 3 is at offset 0 and page 5 at (5 - 2 - 1) * 5 = 10.
  const std::size_t offset = static_cast<std::size_t>(d - m - 1) * 5;
  MERIDRA_TRY(PageRef map, read_page(m));
  MERIDRA_TRY(PageContent * pc, map->contents_or_err());
  if (offset + 5 > pc->size()) {
    return Err{EngineError::corrupt("pointer-map entry of " + page_text(d) + " lies beyond its page")};
  }
  const std::uint8_t* entry = pc->buffer->data() + offset;
  // The range is checked before the cast below, so the switch in create_btree sees no value
  // outside the five types.
  if (entry[0] < 1 || entry[0] > 5) {
    return Err{EngineError::corrupt("pointer-map entry of " + page_text(d) + " has the invalid type " +
                                    std::to_string(entry[0]))};
  }
  return PtrmapEntry{static_cast<PtrmapType>(entry[0]), get_u32(entry + 1)};
}

// Failures here count as internal errors, not corruption: the caller chose the page, whereas
// ptrmap_get judges what the file says.
EngineStatus Pager::ptrmap_put(std::uint64_t d, PtrmapType type, std::uint32_t parent) {
  const std::uint32_t ps = page_size();
  const std::size_t u = usable_space();
  if (!has_ptrmap_entry(d, ps, u)) {
    return Err{EngineError::internal("Cannot set ptrmap entry for page " + std::to_string(d) +
                                     ": it's a header/ptrmap page or invalid.")};
  }
  const std::uint64_t m = ptrmap_page_of(d, ps, u);
  const std::size_t offset = static_cast<std::size_t>(d - m - 1) * 5;
  MERIDRA_TRY(PageRef map, read_page(m));
  if (!map->contents) return Err{EngineError::internal("Ptrmap page " + std::to_string(m) + " content not loaded")};
  auto bytes = map->contents->as_span();
  if (offset + 5 > bytes.size()) {
    return Err{EngineError::internal("Ptrmap offset " + std::to_string(offset) +
                                     " + entry size 5 out of bounds for page " + std::to_string(m) +
                                     " (actual data len " + std::to_string(bytes.size()) + ")")};
  }
  // An entry that already agrees leaves the map page clean, so ptrmap_children can rewrite all
  // entries of a page without sending unchanged map pages to the log.
  if (bytes[offset] == static_cast<std::uint8_t>(type) && get_u32(bytes.data() + offset + 1) == parent) {
    return Unit{};
  }
  bytes[offset] = static_cast<std::uint8_t>(type);
  put_u32(bytes.data() + offset + 1, parent);
  map->set_dirty();
  add_dirty(m);
  return Unit{};
}

// Makes the entries of the pages this one refers to name it as their parent. The parent is taken
// from page->id, so after a move this must run once the page has its new number. Only the first
// page of an overflow chain is touched, since later ones name the chain page before them.
EngineStatus Pager::ptrmap_children(const PageRef& page) {
  if (!keeps_pointer_map()) return Unit{};
  const std::size_t u = usable_space();
  MERIDRA_TRY(PageContent * pc, page->contents_or_err());
  MERIDRA_CHECK(pc->page_type());
  const auto id = static_cast<std::uint32_t>(page->id);
  for (std::size_t i = 0; i < pc->cell_count(); ++i) {
    MERIDRA_TRY(BTreeCell cell, pc->cell(i, u));
    // Both lines can apply to one cell: an index interior cell has a left child and may overflow
    // as well.
    if (auto child = left_child(cell)) MERIDRA_CHECK(ptrmap_put(*child, PtrmapType::BTreeNode, id));
    if (auto overflow = first_overflow(cell)) MERIDRA_CHECK(ptrmap_put(*overflow, PtrmapType::Overflow1, id));
  }
  // The rightmost child is kept in the page header and not in a cell, so the loop above misses it.
  if (is_interior(*pc)) MERIDRA_CHECK(ptrmap_put(*pc->rightmost_pointer(), PtrmapType::BTreeNode, id));
  return Unit{};
}

// Swaps the numbers of two cached pages while each object keeps its bytes: with a = 5 and b = 9,
// a's contents become page 9. Pointers and map entries that name either page are left to the
// caller.
EngineStatus Pager::exchange_page_numbers(const PageRef& a, const PageRef& b) {
  const std::uint64_t na = a->id;
  const std::uint64_t nb = b->id;
  a->id = nb;
  b->id = na;
  // Both numbers now stand for different bytes, so both must be written. Commit finds dirty pages
  // in the cache by number, which is why each number has to lead to the object that now carries
  // it.
  for (const PageRef& p : {a, b}) {
    p->set_dirty();
    add_dirty(p->id);
    MERIDRA_CHECK(update_dirty_page(p->id, p));
  }
  return Unit{};
}

// Replaces the one reference to page `from` in its parent. The entry's type tells where that
// reference is: a child pointer, the end of an overflowing cell, or the head of the previous
// overflow page.
EngineStatus Pager::repoint_parent(PtrmapEntry entry, std::uint64_t from, std::uint64_t to) {
  const std::size_t u = usable_space();
  MERIDRA_TRY(PageRef parent, read_page(entry.parent));
  MERIDRA_TRY(PageContent * pc, parent->contents_or_err());
  const auto target = static_cast<std::uint32_t>(to);
  bool found = false;
  if (entry.type == PtrmapType::Overflow2) {
    // The previous page of the chain: its first four bytes name the next page.
    if (get_u32(pc->buffer->data()) == from) {
      put_u32(pc->buffer->data(), target);
      found = true;
    }
  } else {
    MERIDRA_CHECK(pc->page_type());
    // The rightmost pointer is tried first because no cell holds it; a match here keeps the cell
    // loop from running.
    if (entry.type == PtrmapType::BTreeNode && is_interior(*pc) && *pc->rightmost_pointer() == from) {
      pc->write_u32(8, target);
      found = true;
    }
    for (std::size_t i = 0; i < pc->cell_count() && !found; ++i) {
      MERIDRA_TRY(BTreeCell cell, pc->cell(i, u));
      // The extent is the cell's start and length. A cell at 4000 of length 50 has its overflow
      // link in the last four bytes, at 4046, and its left child, if it has one, at 4000.
      MERIDRA_TRY(auto extent, pc->cell_extent(i, u));
      if (entry.type == PtrmapType::BTreeNode && left_child(cell) == from) {
        pc->write_u32_no_offset(extent.first, target);
        found = true;
      } else if (entry.type == PtrmapType::Overflow1 && first_overflow(cell) == from) {
        // A cell that overflows ends with the number of its first overflow page.
        const std::size_t at = extent.first + extent.second - 4;
        // The bytes about to be replaced must hold the old number. If they do not, found stays
        // false and the mismatch is reported as corruption instead of overwriting payload.
        if (pc->read_u32_no_offset(at) != from) break;
        pc->write_u32_no_offset(at, target);
        found = true;
      }
    }
  }
  if (!found) {
    return Err{EngineError::corrupt("the pointer map names " + page_text(entry.parent) + " as the parent of " +
                                    page_text(from) + ", which it does not refer to")};
  }
  parent->set_dirty();
  add_dirty(parent->id);
  return Unit{};
}

// Gives the contents of page `from` a newly allocated number and returns the page object that now
// carries `from`. With from = 5 and a fresh page 9, `moving` ends as page 9 and `fresh` as page 5.
// The map entry of `from` still describes the old occupant, and the caller must replace it.
EngineResult<PageRef> Pager::move_page_away(std::uint64_t from, PtrmapEntry entry) {
  MERIDRA_TRY(PageRef moving, read_page(from));
  MERIDRA_CHECK(moving->contents_or_err());
  MERIDRA_TRY(PageRef fresh, allocate_page());
  const std::uint64_t to = fresh->id;
  // Exchanging a page with itself would free no place, and it would hand out a page still in use.
  if (to == from) {
    return Err{EngineError::corrupt("the free list holds " + page_text(from) + ", which the pointer map gives a role")};
  }
  MERIDRA_CHECK(exchange_page_numbers(moving, fresh));
  MERIDRA_CHECK(repoint_parent(entry, from, to));
  MERIDRA_CHECK(ptrmap_put(to, entry.type, entry.parent));
  if (entry.type == PtrmapType::BTreeNode) {
    // The children still name `from` as their parent; `moving` already has its new number, which
    // is what gets written.
    MERIDRA_CHECK(ptrmap_children(moving));
  } else {
    // An overflow page: the next page of its chain (0 on the last) has it as its parent now.
    const std::uint32_t next = get_u32(moving->contents->buffer->data());
    if (next != 0) {
      // The link comes straight from the page's bytes and ptrmap_put does not compare it with the
      // database size, so that is done here.
      if (next > header_->database_size) {
        return Err{EngineError::corrupt("overflow " + page_text(to) + " links to " + page_text(next) +
                                        " beyond the end of the database")};
      }
      MERIDRA_CHECK(ptrmap_put(next, PtrmapType::Overflow2, static_cast<std::uint32_t>(to)));
    }
  }
  return fresh;
}

// Removes one particular page from the free list, where it may be a leaf or a trunk. A trunk holds
// the next trunk at byte 0, its leaf count at 4 and the leaf numbers from 8 on.
EngineStatus Pager::take_free_page(std::uint64_t n) {
  // The next-trunk number and the count use two of the four-byte slots. With 4096 usable bytes
  // that leaves 1022 leaves, the last ending exactly at byte 4096, so a count within the limit
  // keeps the offsets below inside the page.
  const std::size_t max_leaves = usable_space() / 4 - 2;
  std::uint32_t previous = 0;
  std::uint32_t trunk = header_->freelist_trunk_page;
  for (std::uint64_t seen = 0; trunk != 0; ++seen) {
    // An intact chain cannot have more trunks than the database has pages, so a longer walk means
    // it loops.
    if (seen > header_->database_size) return Err{EngineError::corrupt("the free list has a cycle")};
    MERIDRA_TRY(PageRef t, read_page(trunk));
    MERIDRA_TRY(PageContent * pc, t->contents_or_err());
    const std::uint32_t next = pc->read_u32(0);
    const std::uint32_t k = pc->read_u32(4);
    if (k > max_leaves) {
      return Err{EngineError::corrupt("free-list trunk " + page_text(trunk) + " claims " + std::to_string(k) +
                                      " leaves")};
    }
    std::optional<std::uint32_t> replacement;  // what takes the trunk's place in the chain
    if (trunk == n) {
      // A trunk without leaves simply drops out, and its successor, or 0 at the end of the chain,
      // takes its place.
      replacement = next;
      if (k > 0) {
        // The first leaf becomes the trunk, with the other leaves.
        const std::uint32_t leaf = pc->read_u32(8);
        MERIDRA_TRY(PageRef l, read_page(leaf));
        MERIDRA_TRY(PageContent * lc, l->contents_or_err());
        lc->write_u32(0, next);
        lc->write_u32(4, k - 1);
        // Each remaining leaf moves up one slot: leaf 1 goes from byte 12 of the old trunk to byte
        // 8 of the new one.
        for (std::uint32_t j = 1; j < k; ++j) lc->write_u32(4 + 4 * j, pc->read_u32(8 + 4 * j));
        l->set_dirty();
        add_dirty(leaf);
        replacement = leaf;
      }
    } else {
      for (std::uint32_t j = 0; j < k; ++j) {
        if (pc->read_u32(8 + 4 * j) != n) continue;
        // The last leaf fills the gap, as the order of leaves carries no meaning. Removing 7 from
        // 7, 9, 12 leaves 12, 9 with a count of 2; if n is the last leaf, it is written over
        // itself and the smaller count drops it.
        pc->write_u32(8 + 4 * j, pc->read_u32(8 + 4 * (k - 1)));
        pc->write_u32(4, k - 1);
        t->set_dirty();
        add_dirty(trunk);
        header_->freelist_pages -= 1;
        return write_database_header();
      }
      previous = trunk;
      trunk = next;
      continue;
    }
    // No trunk came before n, so the link to it is in the database header and not in another
    // trunk.
    if (previous == 0) {
      header_->freelist_trunk_page = *replacement;
    } else {
      MERIDRA_TRY(PageRef p, read_page(previous));
      MERIDRA_TRY(PageContent * ppc, p->contents_or_err());
      ppc->write_u32(0, *replacement);
      p->set_dirty();
      add_dirty(previous);
    }
    // The count covers trunks as well as leaves, so it falls by one in either case.
    header_->freelist_pages -= 1;
    return write_database_header();
  }
  return Err{EngineError::corrupt("the pointer map marks " + page_text(n) + " free, but the free list lacks it")};
}

// Returns the new root's page number. Without a pointer map any allocated page will do; otherwise
// the root has to take the first place after the largest root, and that place is emptied first.
EngineResult<std::uint32_t> Pager::create_btree(std::uint8_t flags) {
  MERIDRA_INVARIANT(flags & (kCreateBTreeTable | kCreateBTreeIndex), "Invalid flags state");
  const PageType type = (flags & kCreateBTreeTable) ? PageType::TableLeaf : PageType::IndexLeaf;
  if (!keeps_pointer_map()) {
    MERIDRA_TRY(PageRef page, do_allocate_page(type, 0));
    return static_cast<std::uint32_t>(page->id);
  }
  const std::uint32_t ps = page_size();
  const std::size_t u = usable_space();
  const std::uint32_t largest = header_->vacuum_mode_largest_root_page;
  // Map pages are stepped over. With no roots yet the largest is 1; page 2 is a map page, so the
  // first root becomes page 3.
  std::uint64_t r = std::uint64_t{largest} + 1;
  while (!has_ptrmap_entry(r, ps, u)) ++r;
  PageRef root;
  if (r > header_->database_size) {
    MERIDRA_TRY(root, allocate_page_at_end());
    // The appended page is r only if the header's largest root lies within the file. With a
    // largest of 10 in a file of 6 pages, r is 11 but the new page comes much earlier.
    if (root->id != r) {
      return Err{EngineError::corrupt("the largest root page " + std::to_string(largest) +
                                      " lies beyond the end of the database")};
    }
  } else {
    MERIDRA_TRY(const PtrmapEntry entry, ptrmap_get(r));
    switch (entry.type) {
      case PtrmapType::RootPage:
        return Err{EngineError::corrupt(page_text(r) + " after the largest root page " + std::to_string(largest) +
                                        " is a root page")};
      // Page r must leave the free list before it is used, or a later allocation could hand it out
      // a second time.
      case PtrmapType::FreePage: {
        MERIDRA_CHECK(take_free_page(r));
        MERIDRA_TRY(root, read_page(r));
        MERIDRA_CHECK(root->contents_or_err());
        root->set_dirty();
        add_dirty(r);
        break;
      }
      // A b-tree node or overflow page is in the way. The page that comes back already has number
      // r and is marked dirty by the exchange.
      default: {
        MERIDRA_TRY(root, move_page_away(r, entry));
        break;
      }
    }
  }
  btree_init_page(*root->contents, type, 0, u);
  // Until now this entry gave the role of the page's former occupant. A root has no parent page,
  // hence the 0.
  MERIDRA_CHECK(ptrmap_put(r, PtrmapType::RootPage, 0));
  header_->vacuum_mode_largest_root_page = static_cast<std::uint32_t>(r);
  MERIDRA_CHECK(write_database_header());
  return static_cast<std::uint32_t>(r);
}

namespace {

// The root before `root` among the pages 2.. that the pointer map describes: where the largest root is
// once `root`, the largest, has gone. 1 when none is left.
std::uint32_t previous_root_place(std::uint32_t root, std::uint32_t page_size, std::size_t usable) {
  // Steps back over map pages: from root 4 the place is 3, while from root 3 the map page 2 is
  // skipped and the result is 1.
  std::uint64_t m = std::uint64_t{root} - 1;
  while (m >= 2 && !has_ptrmap_entry(m, page_size, usable)) --m;
  return static_cast<std::uint32_t>(m);
}

}  // namespace

// Foretells, without changing a page, the moves that free_root_page makes when called for these
// roots in this order. Each pair is the freed place and the place its new root came from. With a
// largest of 5, freeing 5 and then 3 gives only (3, 4): the first is the largest itself, after
// which 4 is.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Pager::roots_moved_by_freeing(
    const std::vector<std::uint32_t>& freed) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> moved;
  if (!keeps_pointer_map()) return moved;
  std::uint32_t largest;
  {
    // The lock covers only this copy; the loop then works on its own value and leaves the header
    // unchanged.
    std::lock_guard<std::mutex> lock(header_->lock);
    largest = header_->vacuum_mode_largest_root_page;
  }
  for (const std::uint32_t root : freed) {
    if (root > largest) continue;  // not a root: its freeing fails before it moves anything
    if (root < largest) moved.emplace_back(root, largest);
    largest = previous_root_place(largest, page_size(), usable_space());
  }
  return moved;
}

// Frees the root page alone and visits no other page of its tree. A nonzero result is the old
// number of the root that now lies at `root`, so whoever stored that number must change it; 0
// means nothing moved.
EngineResult<std::uint32_t> Pager::free_root_page(std::uint32_t root) {
  if (!keeps_pointer_map()) {
    MERIDRA_CHECK(free_page(nullptr, root));
    return 0u;
  }
  const std::uint32_t ps = page_size();
  const std::size_t u = usable_space();
  const std::uint32_t largest = header_->vacuum_mode_largest_root_page;
  if (root > largest || !has_ptrmap_entry(root, ps, u)) {
    return Err{EngineError::corrupt("root " + page_text(root) + " does not lie among the root pages (the largest is " +
                                    std::to_string(largest) + ")")};
  }
  std::uint32_t moved = 0;
  if (root == largest) {
    MERIDRA_CHECK(free_page(nullptr, root));
  } else {
    // The map has to confirm that the largest place holds a root before its contents are moved
    // into the gap.
    MERIDRA_TRY(const PtrmapEntry entry, ptrmap_get(largest));
    if (entry.type != PtrmapType::RootPage) {
      return Err{EngineError::corrupt("the largest root " + page_text(largest) + " is not a root in the pointer map")};
    }
    MERIDRA_TRY(PageRef last, read_page(largest));
    MERIDRA_CHECK(last->contents_or_err());
    MERIDRA_TRY(PageRef freed, read_page(root));
    MERIDRA_CHECK(freed->contents_or_err());
    // From here `last` is the surviving tree's root under the number `root`, and `freed` carries
    // the number `largest`, which is why the two are passed on crosswise below.
    MERIDRA_CHECK(exchange_page_numbers(last, freed));
    MERIDRA_CHECK(ptrmap_put(root, PtrmapType::RootPage, 0));
    // The moved root's children and overflow pages still name `largest` as their parent. No parent
    // needs repointing, since no page is recorded as referring to a root.
    MERIDRA_CHECK(ptrmap_children(last));
    MERIDRA_CHECK(free_page(freed, largest));
    moved = largest;
  }
  // In both branches the place given up is `largest`, so the new largest root is looked for below
  // it, whichever root was asked for.
  header_->vacuum_mode_largest_root_page = previous_root_place(largest, ps, u);
  MERIDRA_CHECK(write_database_header());
  return moved;
}

}  // namespace quorl::core
