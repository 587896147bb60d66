/*
 * Keeps column and table sets as bits of a 128-bit integer, with columns from 128 on in a vector
 * that grows on demand. Reads take a word past the vector's end as zero, so sets of different
 * lengths can be tested against each other.
 */
#include "sql/core/translate/plan/bit_sets.hpp"

#include "common/invariant.hpp"

namespace quorl::core {

namespace {

constexpr std::size_t kInPlace = 128;

}  // namespace

void ColumnUsedMask::set(std::size_t column) {
  if (column < kInPlace) {
    low_ |= Bits128{1} << column;
    return;
  }
  const std::size_t word = (column - kInPlace) / 64;
  // Column 200 is word (200 - 128) / 64 = 1, bit 72 % 64 = 8. The vector grows only for a word
  // about to get a bit, so its last word is never zero; empty() and the default == rely on that.
  if (high_.size() <= word) high_.resize(word + 1, 0);
  high_[word] |= std::uint64_t{1} << ((column - kInPlace) % 64);
}

bool ColumnUsedMask::test(std::size_t column) const noexcept {
  if (column < kInPlace) return ((low_ >> column) & 1) != 0;
  const std::size_t word = (column - kInPlace) / 64;
  return word < high_.size() && ((high_[word] >> ((column - kInPlace) % 64)) & 1) != 0;
}

bool ColumnUsedMask::is_subset_of(const ColumnUsedMask& other) const noexcept {
  if ((low_ & ~other.low_) != 0) return false;
  for (std::size_t w = 0; w < high_.size(); ++w) {
    const std::uint64_t theirs = w < other.high_.size() ? other.high_[w] : 0;
    if ((high_[w] & ~theirs) != 0) return false;
  }
  return true;
}

bool ColumnUsedMask::is_only(std::size_t column) const noexcept {
  ColumnUsedMask one;
  one.set(column);
  return *this == one;
}

TableBitSet TableBitSet::single(std::size_t table_no) {
  TableBitSet s;
  s.add_table(table_no);
  return s;
}

void TableBitSet::add_table(std::size_t table_no) {
  MERIDRA_INVARIANT(table_no < kMaxTables, "table_no must be less than 127");
  // Table 126 is bit 127, the last; one more would shift by the full width, which is undefined.
  bits_ |= Bits128{1} << (table_no + 1);
}

std::size_t TableBitSet::count() const noexcept {
  auto lo = static_cast<std::uint64_t>(bits_);
  auto hi = static_cast<std::uint64_t>(bits_ >> 64);
  return static_cast<std::size_t>(__builtin_popcountll(lo) + __builtin_popcountll(hi));
}

}  // namespace quorl::core
