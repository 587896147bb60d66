// RecordArena: copies of records kept in large blocks, for a sorter that holds many records at once and
// lets them all go together: a copy costs no allocation of its own. A copy stays where it is until the
// arena is cleared or destroyed. One statement's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "sql/core/types/record.hpp"

namespace quorl::core::vdbe {

class RecordArena {
 public:
  // A record's copy: its payload and its values, which point into that payload. One pointer to where the
  // copy begins in the arena (its sizes, its values, then its payload), so that a sorter's entries stay
  // small to move.
  class Stored {
   public:
    Stored() = default;

    // requires (for these): a copy the arena made, not a default-made one
    std::span<const std::uint8_t> payload() const noexcept {
      return {reinterpret_cast<const std::uint8_t*>(values_begin() + head_->count), head_->payload_size};
    }
    std::span<const ValueRef> values() const noexcept { return {values_begin(), head_->count}; }
    std::size_t size() const noexcept { return head_->count; }
    // requires: i < size()
    const ValueRef& get(std::size_t i) const noexcept { return values_begin()[i]; }

   private:
    friend class RecordArena;
    struct Head {
      std::size_t payload_size;
      std::size_t count;
    };
    static_assert(sizeof(Head) % alignof(ValueRef) == 0, "the values follow the sizes without a gap");

    explicit Stored(const Head* head) : head_(head) {}
    const ValueRef* values_begin() const noexcept { return reinterpret_cast<const ValueRef*>(head_ + 1); }

    const Head* head_ = nullptr;
  };

  RecordArena() = default;
  RecordArena(const RecordArena&) = delete;
  RecordArena& operator=(const RecordArena&) = delete;
  RecordArena(RecordArena&&) noexcept = default;
  RecordArena& operator=(RecordArena&&) noexcept = default;

  // Copies the record whose payload and values (pointing into that payload) are given.
  Stored store(std::span<const std::uint8_t> payload, std::span<const ValueRef> values);
  // The bytes of the copies made since the arena was made or cleared.
  std::size_t bytes_used() const noexcept { return used_; }
  // Lets every copy go; what was stored must not be read again.
  void clear() noexcept;

 private:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 18;

  // `bytes` aligned to `align` (a power of two no larger than the alignment of new[]).
  std::byte* take(std::size_t bytes, std::size_t align);

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* next_ = nullptr;
  std::size_t left_ = 0;
  std::size_t used_ = 0;
};

}  // namespace quorl::core::vdbe
