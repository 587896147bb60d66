// The hashes of the last so many texts given (kSeen), each noted once, the oldest pushed out by a new one
// when they are as many: whether a hash is among them. Kept in a table of open addressing twice their
// number, so that a look-up finds a hash in a slot or two and a note takes no node of its own, and in a
// ring giving their order. Not locked: its owner locks it.
#pragma once

#include <array>
#include <bit>
#include <cstddef>

namespace meridra::python {

// 0 marks a free slot: a hash of 0 is taken as 1, which makes the texts of the two one more pair of one
// hash. A hash is noted only where it is not among them.
template <std::size_t kSeen>
class SeenHashes {
 public:
  bool contains(std::size_t hash) const {
    hash = stored(hash);
    for (std::size_t i = hash & kMask;; i = (i + 1) & kMask) {
      if (slots_[i] == hash) return true;
      if (slots_[i] == 0) return false;
    }
  }

  void note(std::size_t hash) {
    hash = stored(hash);
    if (count_ == kSeen) {
      erase(order_[next_]);
    } else {
      ++count_;
    }
    order_[next_] = hash;
    next_ = (next_ + 1) % kSeen;
    std::size_t i = hash & kMask;
    while (slots_[i] != 0) i = (i + 1) & kMask;
    slots_[i] = hash;
  }

 private:
  static constexpr std::size_t kSlots = std::bit_ceil(2 * kSeen);
  static constexpr std::size_t kMask = kSlots - 1;

  static std::size_t stored(std::size_t hash) { return hash == 0 ? 1 : hash; }

  // Frees the hash's slot, moving back each later one of its run that may stand there, so that every hash
  // stays reachable from its home slot without passing a free one.
  void erase(std::size_t hash) {
    std::size_t hole = hash & kMask;
    while (slots_[hole] != hash) hole = (hole + 1) & kMask;
    for (std::size_t i = (hole + 1) & kMask; slots_[i] != 0; i = (i + 1) & kMask) {
      const std::size_t home = slots_[i] & kMask;
      // The slot's hash may move to the hole where its home is not within (hole, i], going round.
      if (((i - home) & kMask) >= ((i - hole) & kMask)) {
        slots_[hole] = slots_[i];
        hole = i;
      }
    }
    slots_[hole] = 0;
  }

  std::array<std::size_t, kSlots> slots_{};
  std::array<std::size_t, kSeen> order_{};
  std::size_t count_ = 0;
  std::size_t next_ = 0;
};

}  // namespace meridra::python
