#include "sql/core/translate/plan/bit_sets.hpp"

#include "common/invariant.hpp"

namespace quorl::core {

EngineStatus ColumnUsedMask::set(std::size_t column) {
  // A table wider than the mask cannot be described, so the statement is refused rather than planned with
  // columns missing from its covering-index decisions.
  if (column >= kCapacity)
    return meridra::common::Err{EngineError::internal("ColumnUsedMask only supports up to 128 columns")};
  bits_ |= Bits128{1} << column;
  return meridra::common::Unit{};
}

TableBitSet TableBitSet::single(std::size_t table_no) {
  TableBitSet s;
  s.add_table(table_no);
  return s;
}

void TableBitSet::add_table(std::size_t table_no) {
  MERIDRA_INVARIANT(table_no < kMaxTables, "table_no must be less than 127");
  bits_ |= Bits128{1} << (table_no + 1);
}

std::size_t TableBitSet::count() const noexcept {
  auto lo = static_cast<std::uint64_t>(bits_);
  auto hi = static_cast<std::uint64_t>(bits_ >> 64);
  return static_cast<std::size_t>(__builtin_popcountll(lo) + __builtin_popcountll(hi));
}

}  // namespace quorl::core
