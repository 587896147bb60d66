/*
 * Gives pages their buffers and copies page contents; the loaded bit is set only once the contents
 * are in place.
 */
#include "sql/core/storage/page.hpp"

#include <cstring>

namespace quorl::core {

EngineResult<PageContent*> Page::contents_or_err() {
  if (!contents)
    return meridra::common::Err{EngineError::corrupt("page " + std::to_string(id) + " has no contents loaded")};
  return &*contents;
}

PageRef allocate_page_buffer(std::uint64_t id, BufferPool& pool, std::size_t header_offset) {
  auto page = std::make_shared<Page>(id);
  page->contents.emplace(header_offset, pool.get());
  page->set_loaded();
  return page;
}

void finish_read_btree_page(std::uint64_t page_number, std::shared_ptr<Buffer> buffer, Page& page) {
  page.contents.emplace(page_number == 1 ? 100 : 0, std::move(buffer));
  page.set_uptodate();
  page.clear_locked();
  page.set_loaded();
}

PageContent copy_page_buffer(const PageContent& contents) {
  std::shared_ptr<Buffer> copy;
  // The pool may be gone or serve another size; a plain allocation then keeps the copy as long as
  // the source, which the memcpy relies on.
  if (auto pool = contents.buffer->pool().lock(); pool && pool->page_size() == contents.buffer->size()) {
    copy = pool->get();
  } else {
    copy = Buffer::allocate(contents.buffer->size());
  }
  std::memcpy(copy->data(), contents.buffer->data(), copy->size());
  PageContent out(contents.offset, std::move(copy));
  // The memcpy covers only the buffer's bytes, so the overflow cells are carried over separately.
  out.overflow_cells = contents.overflow_cells;
  return out;
}

}  // namespace quorl::core
