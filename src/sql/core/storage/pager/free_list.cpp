// The free list: the pages no b-tree uses, kept in the file for later writes. Its first trunk page is
// named by the header (offset 32) and the header counts its pages, trunks included (offset 36). A trunk
// holds the number of the next trunk (0 for none), the number of its leaves, then the leaves' numbers.
// Freeing a page adds it as a leaf of the first trunk, or makes it the new first trunk when that one is
// full; allocation takes pages back from the same end, so that the file grows only once the list is
// empty.
#include <string>

#include "sql/core/storage/pager/pager.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

EngineStatus Pager::free_page(PageRef page, std::uint64_t n) {
  if (n < 2 || n > header_->database_size) {
    return Err{EngineError::corrupt("Invalid page number " + std::to_string(n) + " for free operation")};
  }
  if (page) {
    MERIDRA_INVARIANT(page->id == n, "Page id mismatch");
  } else {
    MERIDRA_TRY(PageRef read, read_page(n));
    page = std::move(read);
  }
  if (keeps_pointer_map()) MERIDRA_CHECK(ptrmap_put(n, PtrmapType::FreePage, 0));
  const std::uint32_t trunk = header_->freelist_trunk_page;
  if (trunk != 0) {
    MERIDRA_TRY(PageRef t, read_page(trunk));
    if (!t->contents) {
      return Err{EngineError::corrupt("free-list trunk page " + std::to_string(trunk) + " has no contents loaded")};
    }
    std::uint32_t k = t->contents->read_u32(4);
    if (k < usable_space() / 4 - 2) {
      t->set_dirty();
      add_dirty(trunk);
      t->contents->write_u32(4, k + 1);
      t->contents->write_u32(8 + 4 * k, static_cast<std::uint32_t>(n));
      header_->freelist_pages += 1;
      return write_database_header();
    }
  }
  if (!page->contents) {
    return Err{EngineError::corrupt("page " + std::to_string(n) +
                                    " being turned into a free-list trunk has no contents loaded")};
  }
  page->set_dirty();
  add_dirty(n);
  page->contents->write_u32(0, trunk);
  page->contents->write_u32(4, 0);
  header_->freelist_trunk_page = static_cast<std::uint32_t>(n);
  header_->freelist_pages += 1;
  return write_database_header();
}

EngineStatus Pager::check_free_page_number(std::uint64_t n, const char* what) const {
  const std::uint32_t ps = page_size();
  const std::size_t u = usable_space();
  const std::uint32_t largest_root = header_->vacuum_mode_largest_root_page;
  std::string why;
  if (n < 2 || n > header_->database_size) {
    why = "not a page of the database (" + std::to_string(header_->database_size) + " pages)";
  } else if (n == lock_byte_page(ps)) {
    // Its bytes are the file locks of other programs: it never holds content.
    why = "the lock-byte page";
  } else if (keeps_pointer_map() && is_ptrmap_page(n, ps, u)) {
    why = "a pointer-map page";
  } else if (keeps_pointer_map() && n <= largest_root) {
    // In an auto-vacuum file every page up to the largest root is a root or a map page.
    why = "among the root pages (the largest is " + std::to_string(largest_root) + ")";
  } else {
    return Unit{};
  }
  return Err{EngineError::corrupt(std::string(what) + " " + std::to_string(n) + " is " + why)};
}

EngineResult<PageRef> Pager::claim_free_page(std::uint64_t n) {
  PageRef page;
  if (auto hit = page_cache_->get({n}); hit && (*hit)->is_loaded() && (*hit)->contents) {
    // Freed earlier in this transaction or read since: the object the cache and any holder share.
    page = std::move(*hit);
  } else {
    // The bytes the page held are of no use: they are all written over, so they are not read.
    page = allocate_page_buffer(n, *buffer_pool_, 0);
    MERIDRA_TRY(CacheStatus r, insert_into_cache(n, page));
    if (!r.ok()) {
      if (r.error().kind == PageCacheError::Kind::Full) return Err{EngineError::cache_full()};
      return Err{EngineError::internal("Unknown error inserting page to cache")};
    }
  }
  page->set_dirty();
  add_dirty(n);
  return page;
}

EngineResult<PageRef> Pager::reuse_free_page() {
  const std::uint32_t trunk = header_->freelist_trunk_page;
  if (header_->freelist_pages == 0) {
    return Err{EngineError::corrupt("the free list begins at trunk page " + std::to_string(trunk) +
                                    " but the header counts no free pages")};
  }
  MERIDRA_CHECK(check_free_page_number(trunk, "free-list trunk page"));
  MERIDRA_TRY(PageRef t, read_page(trunk));
  MERIDRA_TRY(PageContent * pc, t->contents_or_err());
  const std::uint32_t k = pc->read_u32(4);
  if (k > usable_space() / 4 - 2) {
    return Err{EngineError::corrupt("free-list trunk page " + std::to_string(trunk) + " claims " +
                                    std::to_string(k) + " leaves")};
  }
  PageRef page;
  if (k == 0) {
    // A trunk without leaves is itself the page given out; the next trunk comes first from now on.
    const std::uint32_t next = pc->read_u32(0);
    if (next == trunk) {
      return Err{EngineError::corrupt("free-list trunk page " + std::to_string(trunk) + " names itself as the next")};
    }
    // The next trunk goes into the header: a page the file does not hold there would stop every later write
    // that needs a page, and one past the end would be given out as if it were free.
    if (next != 0) MERIDRA_CHECK(check_free_page_number(next, "free-list trunk page"));
    t->set_dirty();
    add_dirty(trunk);
    header_->freelist_trunk_page = next;
    page = std::move(t);
  } else {
    const std::uint32_t leaf = pc->read_u32(8 + 4 * (k - 1));
    MERIDRA_CHECK(check_free_page_number(leaf, "free-list leaf page"));
    if (leaf == trunk) {
      return Err{EngineError::corrupt("free-list trunk page " + std::to_string(trunk) + " lists itself as a leaf")};
    }
    MERIDRA_TRY(page, claim_free_page(leaf));
    t->set_dirty();
    add_dirty(trunk);
    pc->write_u32(4, k - 1);
  }
  header_->freelist_pages -= 1;
  MERIDRA_CHECK(write_database_header());
  return page;
}

}  // namespace quorl::core
