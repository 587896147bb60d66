/*
 * Packs copies of records into blocks by advancing a pointer. store() takes one stretch for the
 * sizes, the values and the payload, then points the copied values at the copied payload. Blocks
 * are released together, so a Stored holds until then.
 */
#include "sql/core/vdbe/record_arena.hpp"

#include <cstring>
#include <memory>
#include <type_traits>

namespace quorl::core::vdbe {

static_assert(std::is_trivially_copyable_v<ValueRef> && std::is_trivially_destructible_v<ValueRef>,
              "values are copied into the arena's blocks as bytes");

std::byte* RecordArena::take(std::size_t bytes, std::size_t align) {
  // The outer remainder turns a full `align` into 0: with align 8, address 13 needs 3 bytes and
  // address 16 none.
  const std::size_t pad = (align - reinterpret_cast<std::uintptr_t>(next_) % align) % align;
  if (next_ == nullptr || pad + bytes > left_) {
    // A record larger than a block gets a block of its own; the rest of the current block is given up.
    const std::size_t size = bytes + align > kBlockSize ? bytes + align : kBlockSize;
    blocks_.push_back(std::unique_ptr<std::byte[]>(new std::byte[size]));
    next_ = blocks_.back().get();
    left_ = size;
    // Recurses once: the new block has at least bytes + align, and the padding is below align.
    return take(bytes, align);
  }
  std::byte* at = next_ + pad;
  next_ = at + bytes;
  left_ -= pad + bytes;
  used_ += pad + bytes;
  return at;
}

RecordArena::Stored RecordArena::store(std::span<const std::uint8_t> payload, std::span<const ValueRef> values) {
  using Head = Stored::Head;
  constexpr std::size_t align = alignof(Head) > alignof(ValueRef) ? alignof(Head) : alignof(ValueRef);
  std::byte* at = take(sizeof(Head) + values.size() * sizeof(ValueRef) + payload.size(), align);
  auto* head = std::construct_at(reinterpret_cast<Head*>(at), Head{payload.size(), values.size()});
  auto* list = reinterpret_cast<ValueRef*>(head + 1);
  auto* copy = reinterpret_cast<std::uint8_t*>(list + values.size());
  // An empty span may have a null pointer, which memcpy does not allow even for zero bytes.
  if (!payload.empty()) std::memcpy(copy, payload.data(), payload.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::construct_at(list + i, rebased_value(values[i], payload.data(), copy));
  }
  return Stored(head);
}

void RecordArena::clear() noexcept {
  blocks_.clear();
  // Null makes the next take() start a new block.
  next_ = nullptr;
  left_ = 0;
  used_ = 0;
}

}  // namespace quorl::core::vdbe
