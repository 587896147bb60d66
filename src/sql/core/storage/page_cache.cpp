#include "sql/core/storage/page_cache.hpp"

#include <algorithm>

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;
using Kind = PageCacheError::Kind;

std::string PageCacheError::debug_string() const {
  switch (kind) {
    case Kind::InternalError: return "InternalError(" + text + ")";
    case Kind::Locked: return "Locked";
    case Kind::Dirty: return "Dirty";
    case Kind::ActiveRefs: return "ActiveRefs";
    case Kind::Full: return "Full";
    case Kind::KeyExists: return "KeyExists";
    case Kind::KeyExistsContentMismatch: return "KeyExistsContentMismatch";
  }
  return "?";
}

// At least one bucket, so that a zero capacity cannot divide by zero.
PageCache::PageCache(std::size_t capacity) : capacity_(capacity), buckets_(std::max<std::size_t>(capacity, 1)) {}

const PageCache::Entry* PageCache::find(std::uint64_t pgno) const {
  const auto& b = buckets_[pgno % buckets_.size()];
  for (const Entry& e : b) {
    if (e.second == pgno) return &e;
  }
  return nullptr;
}

std::optional<PageRef> PageCache::get(PageCacheKey key) {
  const Entry* e = find(key.pgno);
  if (!e) return std::nullopt;
  list_.splice(list_.begin(), list_, e->first);
  return e->first->page;
}

const Page* PageCache::touch(PageCacheKey key) {
  const Entry* e = find(key.pgno);
  if (!e) return nullptr;
  list_.splice(list_.begin(), list_, e->first);
  return e->first->page.get();
}

CacheStatus PageCache::detach(List::iterator node) {
  Page& p = *node->page;
  if (p.is_locked()) return Err{PageCacheError{Kind::Locked, {}}};
  if (p.is_dirty()) return Err{PageCacheError{Kind::Dirty, {}}};
  p.clear_loaded();
  p.contents.reset();
  return Unit{};
}

void PageCache::erase_entry(std::uint64_t pgno) {
  auto& b = bucket(pgno);
  for (auto it = b.begin(); it != b.end(); ++it) {
    if (it->second == pgno) {
      list_.erase(it->first);
      b.erase(it);
      --count_;
      return;
    }
  }
}

CacheStatus PageCache::insert(PageCacheKey key, PageRef page, bool ignore_existing) {
  if (!ignore_existing) {
    if (auto existing = get(key)) {
      return Err{PageCacheError{*existing == page ? Kind::KeyExists : Kind::KeyExistsContentMismatch, {}}};
    }
  }
  if (replace_existing(key, page)) return Unit{};
  MERIDRA_CHECK(make_room_for(1));
  push_head(key, std::move(page));
  return Unit{};
}

void PageCache::insert_over_capacity(PageCacheKey key, PageRef page) {
  if (replace_existing(key, page)) return;
  (void)make_room_for(1);
  push_head(key, std::move(page));
}

bool PageCache::replace_existing(PageCacheKey key, PageRef& page) {
  const Entry* e = find(key.pgno);
  if (!e) return false;
  // The key takes the new page in place: a replacement needs no room, and the old page leaves with
  // its holders as it was.
  e->first->page = std::move(page);
  list_.splice(list_.begin(), list_, e->first);
  return true;
}

void PageCache::push_head(PageCacheKey key, PageRef page) {
  list_.push_front(Node{key, std::move(page)});
  bucket(key.pgno).emplace_back(list_.begin(), key.pgno);
  ++count_;
}

CacheStatus PageCache::remove(PageCacheKey key) {
  const Entry* e = find(key.pgno);
  if (!e) return Unit{};
  MERIDRA_CHECK(detach(e->first));
  erase_entry(key.pgno);
  return Unit{};
}

CacheStatus PageCache::clear() {
  while (!list_.empty()) {
    auto node = list_.begin();
    MERIDRA_CHECK(detach(node));
    erase_entry(node->key.pgno);
  }
  return Unit{};
}

void PageCache::unset_dirty_all_pages() {
  for (Node& n : list_) n.page->clear_dirty();
}

std::vector<PageRef> PageCache::unpinned_dirty_pages(std::size_t limit) const {
  std::vector<PageRef> out;
  for (auto it = list_.rbegin(); it != list_.rend() && out.size() < limit; ++it) {
    const PageRef& p = it->page;
    // A page someone else holds may be changed again through that handle without being marked
    // dirty anew; only pages the cache alone holds can be written out and forgotten safely.
    if (p.use_count() == 1 && p->is_dirty() && !p->is_locked()) out.push_back(p);
  }
  return out;
}

CacheStatus PageCache::make_room_for(std::size_t n) {
  if (capacity_ < n) return Err{PageCacheError{Kind::Full, {}}};
  if (count_ + n <= capacity_) return Unit{};
  if (list_.empty()) {
    return Err{PageCacheError{Kind::InternalError,
                              "Page cache of len " + std::to_string(count_) + " expected to have a tail pointer"}};
  }
  std::size_t to_evict = count_ + n - capacity_;
  std::size_t evicted = 0;
  auto it = list_.end();
  while (it != list_.begin() && evicted < to_evict) {
    --it;
    // A page someone else holds stays: its holder may be reading or changing its contents right
    // now (a b-tree cursor keeps the pages of its path between calls into the pager), and evicting
    // it would free those bytes under the holder or leave its changes on a page the cache forgot.
    if (it->page.use_count() > 1) continue;
    if (detach(it).ok()) {
      std::uint64_t pgno = it->key.pgno;
      auto prev = it == list_.begin() ? list_.end() : std::prev(it);
      bool at_begin = it == list_.begin();
      erase_entry(pgno);
      ++evicted;
      if (at_begin) break;
      it = std::next(prev);
    }
  }
  if (evicted < to_evict) return Err{PageCacheError{Kind::Full, {}}};
  return Unit{};
}

bool PageCache::resize(std::size_t capacity) {
  std::vector<std::vector<Entry>> fresh(std::max<std::size_t>(capacity, 1));
  for (auto& b : buckets_) {
    for (Entry& e : b) fresh[e.second % fresh.size()].push_back(e);
  }
  buckets_ = std::move(fresh);
  capacity_ = capacity;
  return !make_room_for(0).ok();
}

std::vector<std::uint64_t> PageCache::keys_in_recency_order() const {
  std::vector<std::uint64_t> out;
  for (const Node& n : list_) out.push_back(n.key.pgno);
  return out;
}

}  // namespace quorl::core
