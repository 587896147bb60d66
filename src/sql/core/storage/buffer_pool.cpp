/*
 * Bytes circulate: get moves a vector from the free list into a Buffer, whose destructor moves it
 * back through put.
 */
#include "sql/core/storage/buffer_pool.hpp"

namespace quorl::core {

std::shared_ptr<Buffer> Buffer::allocate(std::size_t length) {
  return std::make_shared<Buffer>(std::vector<std::uint8_t>(length, 0), std::weak_ptr<BufferPool>{});
}

Buffer::~Buffer() {
  if (auto pool = pool_.lock()) {
    // get reuses vectors without checking their length, so one of another size is freed here
    // instead.
    if (bytes_.size() == pool->page_size()) pool->put(std::move(bytes_));
  }
}

std::shared_ptr<Buffer> BufferPool::get() {
  std::vector<std::uint8_t> bytes;
  {
    std::lock_guard guard(mutex_);
    if (!free_.empty()) {
      bytes = std::move(free_.back());
      free_.pop_back();
    }
  }
  // Nothing was recycled: the new vector is allocated and zeroed after the mutex is released.
  if (bytes.empty()) bytes.assign(page_size_, 0);
  return std::make_shared<Buffer>(std::move(bytes), weak_from_this());
}

void BufferPool::put(std::vector<std::uint8_t> bytes) {
  std::lock_guard guard(mutex_);
  free_.push_back(std::move(bytes));
}

std::size_t BufferPool::free_count() const {
  std::lock_guard guard(mutex_);
  return free_.size();
}

}  // namespace quorl::core
