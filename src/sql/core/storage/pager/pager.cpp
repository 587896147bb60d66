#include "sql/core/storage/pager/pager.hpp"

#include <algorithm>
#include <cstring>

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

namespace {

EngineError cache_error(const PageCacheError& e, const std::string& prefix) {
  if (e.kind == PageCacheError::Kind::Full) return EngineError::cache_full();
  return EngineError::internal(prefix + e.debug_string());
}

EngineError read_outside_transaction(const std::string& what) {
  return EngineError::internal(what + " read outside a read transaction");
}

}  // namespace

Pager::Pager(std::shared_ptr<DatabaseHeader> committed_header, std::shared_ptr<DatabaseStorage> db_file,
             std::shared_ptr<Wal> wal, std::shared_ptr<IoBackend> io, std::shared_ptr<PageCache> page_cache,
             std::shared_ptr<BufferPool> buffer_pool)
    : header_(std::make_shared<DatabaseHeader>()),
      committed_(std::move(committed_header)),
      db_file_(std::move(db_file)),
      wal_(std::move(wal)),
      io_(std::move(io)),
      page_cache_(std::move(page_cache)),
      buffer_pool_(std::move(buffer_pool)) {
  copy_header_fields(*header_, *committed_);
}

EngineResult<PageRef> Pager::read_page(std::uint64_t n) {
  // A page is one commit's only inside a read snapshot: outside one, the log's newest frame, the file and
  // the cache (kept from an earlier snapshot) may each hold another commit's version as other connections
  // and processes commit and checkpoint, and one walk of a b-tree would mix them. A read there is a fault
  // of whatever began no transaction; it fails here instead of answering from a state no commit had.
  if (!wal_->holds_read_tx()) return Err{read_outside_transaction("page " + std::to_string(n))};
  if (auto hit = page_cache_->get({n})) {
    if ((*hit)->is_loaded() || (*hit)->is_locked()) {
      if (write_tx_ != 0 && (*hit)->found_in != write_tx_) look_at(**hit, n);
      return std::move(*hit);
    }
  }
  // A page number from the file must name a page of the database.
  if (n == 0 || n > header_->database_size) {
    return Err{EngineError::corrupt("page number " + std::to_string(n) + " is out of range (database has " +
                                    std::to_string(header_->database_size) + " pages)")};
  }
  auto page = std::make_shared<Page>(n);
  page->set_locked();
  MERIDRA_TRY(CacheStatus inserted, insert_into_cache(n, page));
  if (!inserted.ok()) return Err{cache_error(inserted.error(), "Failed to insert page into cache: ")};
  auto fail = [&](EngineError e) -> EngineResult<PageRef> {
    page->clear_locked();
    (void)page_cache_->remove({n});
    return Err{std::move(e)};
  };
  auto frame = wal_->find_frame(n);
  if (!frame.ok()) return fail(std::move(frame).error());
  if (*frame) {
    if (auto r = wal_->read_frame(**frame, *page, *buffer_pool_); !r.ok()) return fail(std::move(r).error());
    page->found_in = write_tx_;
    return page;
  }
  auto buffer = buffer_pool_->get();
  if (auto r = db_file_->read_page(n, buffer->span()); !r.ok()) return fail(std::move(r).error());
  finish_read_btree_page(n, std::move(buffer), *page);
  if (write_tx_ != 0) look_at(*page, n);
  return page;
}

void Pager::look_at(Page& page, std::uint64_t n) {
  page.found_in = write_tx_;
  if (page.is_dirty() || !page.is_loaded() || !page.contents || page.id != n) return;
  wal_->keep_page_found(n, page.contents->as_span());
}

EngineStatus Pager::require_read_tx() const {
  if (!wal_->holds_read_tx()) return Err{read_outside_transaction("database header")};
  return Unit{};
}

bool Pager::still_current(const PageRef& page, std::uint64_t n) {
  // Outside a snapshot nothing is current: the caller reads the page again, and read_page refuses.
  if (!wal_->holds_read_tx()) return false;
  return page && page->id == n && page->is_loaded() && page_cache_->touch({n}) == page.get();
}

EngineResult<CacheStatus> Pager::insert_into_cache(std::uint64_t n, const PageRef& page) {
  CacheStatus r = page_cache_->insert({n}, page, true);
  while (!r.ok() && r.error().kind == PageCacheError::Kind::Full) {
    MERIDRA_TRY(bool spilled, spill_dirty_pages());
    if (!spilled) {
      // Every cached page is held (by cursors on their paths, a balance in progress) or being read.
      // The cache grows past its size for as long as they are held: refusing would fail ordinary
      // statements on a small cache, and evicting would pull pages from under their holders.
      page_cache_->insert_over_capacity({n}, page);
      return CacheStatus{Unit{}};
    }
    r = page_cache_->insert({n}, page, true);
  }
  return r;
}

EngineStatus Pager::insert_new_page(const PageRef& page) {
  MERIDRA_TRY(CacheStatus r, insert_into_cache(page->id, page));
  if (!r.ok()) {
    if (r.error().kind == PageCacheError::Kind::Full) return Err{EngineError::cache_full()};
    return Err{EngineError::internal("Unknown error inserting page to cache")};
  }
  page->set_dirty();
  add_dirty(page->id);
  return Unit{};
}

EngineResult<PageRef> Pager::allocate_page() {
  // A page is taken off the free list before the file grows: a file whose writes free as many pages as
  // they take keeps its size.
  if (header_->freelist_trunk_page != 0) return reuse_free_page();
  return allocate_page_at_end();
}

EngineResult<PageRef> Pager::allocate_page_at_end() {
  std::uint64_t n = std::uint64_t{header_->database_size} + 1;
  const std::uint32_t ps = page_size();
  const std::size_t u = usable_space();
  const bool map = keeps_pointer_map();
  // The lock-byte page is stepped over and never written; a map page that falls due is placed (cleared,
  // so that no stale entries from a recycled buffer survive).
  while (n == lock_byte_page(ps) || (map && is_ptrmap_page(n, ps, u))) {
    if (n != lock_byte_page(ps)) {
      PageRef map_page = allocate_page_buffer(n, *buffer_pool_, 0);
      std::memset(map_page->contents->buffer->data(), 0, map_page->contents->size());
      MERIDRA_CHECK(insert_new_page(map_page));
    }
    n += 1;
  }
  if (n > UINT32_MAX) return Err{EngineError(EngineError::Kind::IOError, "database or disk is full")};
  PageRef page = allocate_page_buffer(n, *buffer_pool_, 0);
  MERIDRA_CHECK(insert_new_page(page));
  header_->database_size = static_cast<std::uint32_t>(n);
  MERIDRA_CHECK(write_database_header());
  return page;
}

EngineResult<PageRef> Pager::do_allocate_page(PageType type, std::size_t header_offset) {
  MERIDRA_TRY(PageRef page, allocate_page());
  btree_init_page(*page->contents, type, header_offset, usable_space());
  return page;
}

EngineResult<PageRef> Pager::allocate_overflow_page() {
  MERIDRA_TRY(PageRef page, allocate_page());
  std::memset(page->contents->buffer->data(), 0, page->contents->size());
  return page;
}

EngineStatus Pager::update_dirty_page(std::uint64_t n, PageRef page) {
  MERIDRA_INVARIANT(page->is_dirty(), "update_dirty_page: page must be dirty");
  MERIDRA_TRY(CacheStatus r, insert_into_cache(n, page));
  if (!r.ok()) {
    return Err{EngineError::internal("Failed to insert loaded page " + std::to_string(n) + " into cache: " +
                                     r.error().debug_string())};
  }
  page->set_loaded();
  return Unit{};
}

EngineStatus Pager::write_database_header() {
  MERIDRA_TRY(PageRef page1, read_page(1));
  page1->set_dirty();
  add_dirty(1);
  if (!page1->contents) return Err{EngineError::internal("page 1 contents missing while writing database header")};
  // The size and free list written here are current: the version-valid-for number says so to readers.
  header_->version_valid_for = header_->change_counter;
  encode_database_header(page1->contents->as_span(), *header_);
  return Unit{};
}

}  // namespace quorl::core
