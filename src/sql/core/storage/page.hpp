// A page in memory (Page), its shared handle (PageRef) and the replaceable handle that b-tree code
// holds (BTreePage). A page's state is one atomic flags word; its bytes live in a pooled Buffer
// inside its PageContent (btree_page_layout.hpp). Pages outlive their cache entry: a holder of an
// evicted page finds it not loaded and without contents.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "sql/core/error.hpp"
#include "sql/core/storage/btree_page_layout.hpp"

namespace quorl::core {

class Page {
 public:
  static constexpr std::uint64_t kUptodate = 1;
  static constexpr std::uint64_t kLocked = 2;
  static constexpr std::uint64_t kDirty = 8;
  static constexpr std::uint64_t kLoaded = 16;

  explicit Page(std::uint64_t id) : id(id) {}

  std::uint64_t id;
  std::optional<PageContent> contents;
  // The write transaction of its pager (Pager's count) that has looked at this object: the first look of a
  // transaction hands the bytes the page held, before any change, to the log (Wal::keep_page_found).
  std::uint64_t found_in = 0;

  bool is_dirty() const { return flags_.load() & kDirty; }
  void set_dirty() { flags_.fetch_or(kDirty); }
  void clear_dirty() { flags_.fetch_and(~kDirty); }
  bool is_loaded() const { return flags_.load() & kLoaded; }
  void set_loaded() { flags_.fetch_or(kLoaded); }
  void clear_loaded() { flags_.fetch_and(~kLoaded); }
  bool is_locked() const { return flags_.load() & kLocked; }
  void set_locked() { flags_.fetch_or(kLocked); }
  void clear_locked() { flags_.fetch_and(~kLocked); }
  bool is_uptodate() const { return flags_.load() & kUptodate; }
  void set_uptodate() { flags_.fetch_or(kUptodate); }
  void clear_uptodate() { flags_.fetch_and(~kUptodate); }
  std::uint64_t flags() const { return flags_.load(); }

  // The contents, or Corrupt "page {} has no contents loaded".
  EngineResult<PageContent*> contents_or_err();

 private:
  std::atomic<std::uint64_t> flags_{0};
};

using PageRef = std::shared_ptr<Page>;

// A page with its id, a buffer from `pool`, contents at `header_offset` and the loaded bit set.
PageRef allocate_page_buffer(std::uint64_t id, BufferPool& pool, std::size_t header_offset);
// Installs `buffer` as the page's contents (header offset 100 on page 1) and marks it loaded.
void finish_read_btree_page(std::uint64_t page_number, std::shared_ptr<Buffer> buffer, Page& page);
// A copy of the contents in a new buffer from the same pool, with the same header offset.
PageContent copy_page_buffer(const PageContent& contents);

// The replaceable handle of one level of a cursor's path: holders share the slot, and the page in it
// can be swapped for a freshly read one.
class BTreePage {
 public:
  BTreePage() = default;
  explicit BTreePage(PageRef page) : slot_(std::make_shared<PageRef>(std::move(page))) {}
  PageRef get() const { return slot_ ? *slot_ : nullptr; }
  void replace(PageRef page) { *slot_ = std::move(page); }
  explicit operator bool() const { return slot_ && *slot_; }

 private:
  std::shared_ptr<PageRef> slot_;
};

}  // namespace quorl::core
