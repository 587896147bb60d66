// A value that copies share until one of them is changed: a copy costs a count, and the first change of a
// shared value makes the changing copy a value of its own. For values copied far more often than changed
// (a CRS: every candidate operation of a search holds its two). Const use is safe from many threads, on
// one copy or on several; changing a copy needs the caller to keep other threads out of that copy alone,
// as with any value (the copies it shares with are left as they were). A moved-from copy reads as T(),
// so that no use of one reads freed memory.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace meridra::common {

template <class T>
class CopyOnWrite {
 public:
  // A value of its own, made of `args` where it stays.
  template <class... Args>
  explicit CopyOnWrite(std::in_place_t, Args&&... args) : block_(new Block(std::forward<Args>(args)...)) {}
  CopyOnWrite(const CopyOnWrite& other) noexcept : block_(other.block_) {
    if (block_ != nullptr) block_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  CopyOnWrite(CopyOnWrite&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  CopyOnWrite& operator=(const CopyOnWrite& other) noexcept {
    CopyOnWrite(other).swap(*this);
    return *this;
  }
  CopyOnWrite& operator=(CopyOnWrite&& other) noexcept {
    CopyOnWrite(std::move(other)).swap(*this);
    return *this;
  }
  ~CopyOnWrite() { release(); }

  const T& get() const noexcept { return block_ != nullptr ? block_->value : empty(); }

  // The value to change, made this copy's own first where another copy shares it. References got from
  // get() before stay with the value they were got from.
  T& mutate() {
    if (block_ == nullptr) {
      block_ = new Block();
    } else if (block_->refs.load(std::memory_order_acquire) != 1) {
      // Every other copy's reads of the shared value happened before its release of it (acq_rel below), so
      // a count of one, read with acquire, leaves the value to this copy alone.
      Block* own = new Block(std::as_const(block_->value));
      release();
      block_ = own;
    }
    return block_->value;
  }

  void swap(CopyOnWrite& other) noexcept { std::swap(block_, other.block_); }

 private:
  struct Block {
    template <class... Args>
    explicit Block(Args&&... args) : value(std::forward<Args>(args)...) {}
    std::atomic<std::uint32_t> refs{1};
    T value;
  };

  static const T& empty() noexcept {
    static const T* const kEmpty = new T();
    return *kEmpty;
  }

  void release() noexcept {
    if (block_ != nullptr && block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
    block_ = nullptr;
  }

  Block* block_;
};

}  // namespace meridra::common
