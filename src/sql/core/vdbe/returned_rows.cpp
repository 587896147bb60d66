/*
 * Stores rows end to end in one sequence of registers, copied so that they outlast the step that
 * produced them, and hands them out in the order kept.
 */
#include "sql/core/vdbe/returned_rows.hpp"

#include <span>

#include "common/invariant.hpp"

namespace quorl::core::vdbe {

void ReturnedRows::keep(const Row& row) {
  MERIDRA_INVARIANT(values_.empty() || row.count() == width_, "the rows of RETURNING have one width");
  width_ = row.count();
  for (std::size_t i = 0; i < row.count(); ++i) values_.emplace_back(row.get_value(i));
}

std::optional<Row> ReturnedRows::next() {
  // RETURNING gives one column at least: no width, no row kept.
  if (width_ == 0 || (handed_ + 1) * width_ > values_.size()) return std::nullopt;
  // With width 2 and 6 values, the third call views registers 4 and 5; the fourth finds 8 > 6 and
  // ends.
  const std::span<const Register> row(values_.data() + handed_ * width_, width_);
  ++handed_;
  return Row(row);
}

void ReturnedRows::clear() noexcept {
  values_.clear();
  width_ = 0;
  handed_ = 0;
}

}  // namespace quorl::core::vdbe
