// A value made at its first use and kept beside what it is made of, for objects that threads share once
// built: the first reader makes it, and every reader sees one value. Threads that ask at once may each make
// one; one of them is published and the others are dropped, so making it must have no effect but its value.
// A copy or a move starts empty: what the value was made of may be changed before the copy is read.
// `Drop` deletes a value (std::default_delete; an owner that does not see T's definition names a function
// of T's own file).
#pragma once

#include <atomic>
#include <memory>

namespace meridra::common {

template <class T, class Drop = std::default_delete<const T>>
class PublishedOnce {
 public:
  PublishedOnce() noexcept = default;
  PublishedOnce(const PublishedOnce& /*other*/) noexcept {}
  PublishedOnce(PublishedOnce&& other) noexcept { other.reset(); }
  PublishedOnce& operator=(const PublishedOnce& other) noexcept {
    if (this != &other) reset();
    return *this;
  }
  PublishedOnce& operator=(PublishedOnce&& other) noexcept {
    if (this != &other) {
      reset();
      other.reset();
    }
    return *this;
  }
  ~PublishedOnce() { reset(); }

  // The value, made by make() (a std::unique_ptr<const T, Drop>, never null) where none is published yet.
  // Any thread.
  template <class Make>
  const T& get(Make&& make) const {
    if (const T* kept = value_.load(std::memory_order_acquire)) return *kept;
    std::unique_ptr<const T, Drop> made = make();
    const T* expected = nullptr;
    if (value_.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel, std::memory_order_acquire)) {
      return *made.release();
    }
    return *expected;
  }

  // Drops the value, for an owner about to change what it was made of.
  // requires: no other thread reads the value or the owner.
  void reset() noexcept {
    if (const T* kept = value_.exchange(nullptr, std::memory_order_acq_rel)) Drop{}(kept);
  }

 private:
  mutable std::atomic<const T*> value_{nullptr};
};

}  // namespace meridra::common
