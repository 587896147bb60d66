// The small bit sets of a plan: the columns a statement reads of one table (ColumnUsedMask, any number),
// the tables an expression depends on (TableBitSet, table at FROM position i is bit i + 1, positions
// 0..126), and the aggregates an expression contains (AggregateMask, 64 bits that saturate). Plain values,
// freely copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "sql/core/error.hpp"

namespace quorl::core {

using Bits128 = unsigned __int128;

class ColumnUsedMask {
 public:
  void set(std::size_t column);
  bool test(std::size_t column) const noexcept;
  bool empty() const noexcept { return low_ == 0 && high_.empty(); }
  // Whether every column of this set is in `other`.
  bool is_subset_of(const ColumnUsedMask& other) const noexcept;
  // Whether `column` is the one column of the set.
  bool is_only(std::size_t column) const noexcept;
  bool operator==(const ColumnUsedMask&) const = default;

 private:
  // The first 128 columns in place, the rest (a wide table's) in 64-bit words from column 128 on, only as
  // far as the last one set.
  Bits128 low_ = 0;
  std::vector<std::uint64_t> high_;
};

class TableBitSet {
 public:
  static constexpr std::size_t kMaxTables = 127;
  TableBitSet() = default;
  // The set holding only the table at FROM position `table_no`. requires: table_no < 127 (callers check
  // with table_position_fits first).
  static TableBitSet single(std::size_t table_no);
  static bool table_position_fits(std::size_t table_no) noexcept { return table_no < kMaxTables; }

  void add_table(std::size_t table_no);
  bool contains_table(std::size_t table_no) const noexcept {
    return table_no < kMaxTables && ((bits_ >> (table_no + 1)) & 1) != 0;
  }
  void remove_table(std::size_t table_no) noexcept {
    if (table_no < kMaxTables) bits_ &= ~(Bits128{1} << (table_no + 1));
  }
  TableBitSet& operator|=(const TableBitSet& o) noexcept {
    bits_ |= o.bits_;
    return *this;
  }
  bool intersects(const TableBitSet& o) const noexcept { return (bits_ & o.bits_) != 0; }
  bool is_subset_of(const TableBitSet& o) const noexcept { return (bits_ & ~o.bits_) == 0; }
  bool empty() const noexcept { return bits_ == 0; }
  std::size_t count() const noexcept;
  Bits128 bits() const noexcept { return bits_; }
  static TableBitSet from_bits(Bits128 b) noexcept {
    TableBitSet s;
    s.bits_ = b;
    return s;
  }
  bool operator==(const TableBitSet&) const = default;

 private:
  Bits128 bits_ = 0;
};

struct TableBitSetHash {
  std::size_t operator()(const TableBitSet& s) const noexcept {
    auto b = s.bits();
    return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(b) ^
                                      (static_cast<std::uint64_t>(b >> 64) * 0x9E3779B97F4A7C15ull));
  }
};

class AggregateMask {
 public:
  // Bit i for aggregate i below 64; every bit from aggregate 64 on.
  void set(std::size_t aggregate) noexcept {
    bits_ |= aggregate < 64 ? (std::uint64_t{1} << aggregate) : ~std::uint64_t{0};
  }
  AggregateMask& operator|=(const AggregateMask& o) noexcept {
    bits_ |= o.bits_;
    return *this;
  }
  bool empty() const noexcept { return bits_ == 0; }
  std::uint64_t bits() const noexcept { return bits_; }
  bool operator==(const AggregateMask&) const = default;

 private:
  std::uint64_t bits_ = 0;
};

}  // namespace quorl::core
