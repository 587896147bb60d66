// The page cache of one pager: up to `capacity` pages keyed by page number, with a recency list
// whose tail (least recently used) is evicted first. Dirty and locked pages, and pages held outside
// the cache, are never evicted.
// Thread-safety: one connection's thread; the pager holds the cache exclusively per operation.
#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/core/storage/page.hpp"

namespace quorl::core {

struct PageCacheKey {
  std::uint64_t pgno;
};

struct PageCacheError {
  enum class Kind { InternalError, Locked, Dirty, ActiveRefs, Full, KeyExists, KeyExistsContentMismatch };
  Kind kind;
  std::string text;  // InternalError only
  std::string debug_string() const;
  bool operator==(const PageCacheError&) const = default;
};

template <class T>
using CacheResult = meridra::common::Result<T, PageCacheError>;
using CacheStatus = meridra::common::Status<PageCacheError>;

class PageCache {
 public:
  explicit PageCache(std::size_t capacity);
  PageCache(const PageCache&) = delete;
  PageCache& operator=(const PageCache&) = delete;

  // The cached page (moved to the head of the recency list).
  std::optional<PageRef> get(PageCacheKey key);
  // The same without a new reference: for a caller that holds the page already and asks whether it is
  // still the one cached under its number.
  const Page* touch(PageCacheKey key);
  // Inserts at the head, evicting clean pages from the tail when full; Full when every page is dirty,
  // locked or held outside the cache. Unless `ignore_existing`, a present key fails with KeyExists
  // (same page) or KeyExistsContentMismatch (another page); with it, the key takes the new page
  // without evicting.
  CacheStatus insert(PageCacheKey key, PageRef page, bool ignore_existing = false);
  // Inserts at the head after evicting what can go, even beyond the capacity: for a page that is
  // needed while every cached page is held elsewhere, dirty or locked. Held pages take their memory
  // whether cached or not; later inserts evict back down to the capacity once they are let go.
  void insert_over_capacity(PageCacheKey key, PageRef page);
  // Removes the key (absent is success); a dirty or locked page is refused.
  CacheStatus remove(PageCacheKey key);
  // Removes every page from the head on; stops at the first refusal.
  CacheStatus clear();
  void unset_dirty_all_pages();
  // Up to `limit` dirty, unlocked pages that no one but the cache holds, least recently used first:
  // the pages that can be written out and then evicted while a transaction goes on.
  std::vector<PageRef> unpinned_dirty_pages(std::size_t limit) const;
  // Rebuilds the map for `capacity` and evicts down to it; true when evictions are still pending.
  bool resize(std::size_t capacity);

  std::size_t len() const { return count_; }
  std::size_t capacity() const { return capacity_; }
  bool contains(std::uint64_t pgno) const { return find(pgno) != nullptr; }
  // Page numbers from the head (most recent) to the tail.
  std::vector<std::uint64_t> keys_in_recency_order() const;

 private:
  struct Node {
    PageCacheKey key;
    PageRef page;
  };
  using List = std::list<Node>;
  using Entry = std::pair<List::iterator, std::uint64_t>;

  std::vector<Entry>& bucket(std::uint64_t pgno) { return buckets_[pgno % buckets_.size()]; }
  const Entry* find(std::uint64_t pgno) const;
  CacheStatus detach(List::iterator node);
  void erase_entry(std::uint64_t pgno);
  // Puts `page` in the entry of a present key (taking it from `page`); false when the key is absent.
  bool replace_existing(PageCacheKey key, PageRef& page);
  void push_head(PageCacheKey key, PageRef page);
  CacheStatus make_room_for(std::size_t n);

  std::size_t capacity_;
  std::size_t count_ = 0;
  std::vector<std::vector<Entry>> buckets_;
  List list_;  // front = head (most recently used)
};

}  // namespace quorl::core
