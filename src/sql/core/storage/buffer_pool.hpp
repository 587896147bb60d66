// Page buffers and the pool that recycles them. A Buffer owns a page-sized byte vector; when the
// last holder drops it, the bytes go back to the pool they came from (a recycled buffer is not
// cleared). Thread-safety: a pool serves every connection of its database, on any thread; its free list
// is guarded by a mutex. A Buffer belongs to one holder at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace quorl::core {

class BufferPool;

class Buffer {
 public:
  // A buffer of `length` zero bytes that belongs to no pool.
  static std::shared_ptr<Buffer> allocate(std::size_t length);
  Buffer(std::vector<std::uint8_t> bytes, std::weak_ptr<BufferPool> pool)
      : bytes_(std::move(bytes)), pool_(std::move(pool)) {}
  ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  std::size_t size() const { return bytes_.size(); }
  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::span<std::uint8_t> span() { return bytes_; }
  std::span<const std::uint8_t> span() const { return bytes_; }
  const std::weak_ptr<BufferPool>& pool() const { return pool_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::weak_ptr<BufferPool> pool_;
};

class BufferPool : public std::enable_shared_from_this<BufferPool> {
 public:
  static std::shared_ptr<BufferPool> create(std::size_t page_size) {
    return std::shared_ptr<BufferPool>(new BufferPool(page_size));
  }
  std::size_t page_size() const { return page_size_; }
  // The most recently returned bytes, or a new zero-filled vector of the page size.
  std::shared_ptr<Buffer> get();
  void put(std::vector<std::uint8_t> bytes);
  std::size_t free_count() const;

 private:
  explicit BufferPool(std::size_t page_size) : page_size_(page_size) {}
  std::size_t page_size_;
  mutable std::mutex mutex_;  // guards free_
  std::vector<std::vector<std::uint8_t>> free_;
};

}  // namespace quorl::core
