// Rows of a static table filed by a name that is looked up in any case (A-Z folded onto a-z): the first row
// of a name in table order is the one found, as a walk of the table finds it. The names are views of the
// rows, which outlive the index. Built once; concurrent lookups are safe.
// Every parameter and method name of every text read and of every CRS compared is looked up: the slots keep
// each name's hash, so that a lookup compares the names of its own hash only, and a name spelt as the row
// spells it compares as words, each folded only where it differs.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/ascii_case.hpp"

namespace meridra::common {

template <typename Row>
class FoldedNameIndex {
 public:
  template <typename Rows, typename NameOf>
  FoldedNameIndex(const Rows& rows, NameOf name_of) {
    std::size_t count = 0;
    for ([[maybe_unused]] const Row& row : rows) ++count;
    // At most half the slots filled: a probe ends at an empty slot within a few steps.
    slots_.resize(std::bit_ceil(2 * count + 2));
    for (const Row& row : rows) {
      const std::string_view name(name_of(row));
      Slot& slot = slot_of(name, AsciiFoldedHash{}(name));
      if (slot.row == nullptr) slot = Slot{AsciiFoldedHash{}(name), name, &row};
    }
  }
  // The first row of the name; nullptr when no row has it.
  const Row* find(std::string_view name) const { return slot_of(name, AsciiFoldedHash{}(name)).row; }

 private:
  struct Slot {
    std::size_t hash = 0;
    std::string_view name;
    const Row* row = nullptr;
  };

  // The slot holding the name, else the empty slot where it would go.
  const Slot& slot_of(std::string_view name, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.row == nullptr) return slot;
      if (slot.hash == hash && same_folded(slot.name, name)) return slot;
    }
  }
  // A-Z of eight bytes lowered at once: a byte of 0x41..0x5A gains 0x20, every other byte (0x80 and above
  // among them) stays. No sum carries into the next byte: the high bit is cleared first.
  static std::uint64_t folded_word(std::uint64_t w) noexcept {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
    const std::uint64_t low7 = w & kLow7;
    const std::uint64_t from_a = low7 + 0x3F3F3F3F3F3F3F3Full;   // high bit where low7 >= 'A'
    const std::uint64_t after_z = low7 + 0x2525252525252525ull;  // high bit where low7 > 'Z'
    const std::uint64_t upper = from_a & ~after_z & ~w & kHigh;
    return w | (upper >> 2);
  }
  // equals_ignore_ascii_case eight bytes a step: the names compared are some 10 to 40 bytes long.
  static bool same_folded(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    std::size_t i = 0;
    for (; i + 8 <= a.size(); i += 8) {
      std::uint64_t x = 0, y = 0;
      std::memcpy(&x, a.data() + i, 8);
      std::memcpy(&y, b.data() + i, 8);
      if (x != y && folded_word(x) != folded_word(y)) return false;
    }
    return equals_ignore_ascii_case(a.substr(i), b.substr(i));
  }
  Slot& slot_of(std::string_view name, std::size_t hash) {
    return const_cast<Slot&>(static_cast<const FoldedNameIndex&>(*this).slot_of(name, hash));
  }

  std::vector<Slot> slots_;
};

}  // namespace meridra::common
