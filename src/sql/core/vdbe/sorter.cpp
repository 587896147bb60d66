#include "sql/core/vdbe/sorter.hpp"

#include <algorithm>

#include "sql/core/types/index_key.hpp"

namespace quorl::core::vdbe {

using meridra::common::Err;

RecordSorter::RecordSorter(std::vector<SortDirection> order, const std::vector<std::optional<Collation>>& collations,
                           std::size_t memory_limit)
    : order_(std::move(order)), memory_limit_(memory_limit) {
  collations_.reserve(collations.size());
  for (const auto& c : collations) collations_.push_back(c.value_or(Collation::Binary));
}

EngineStatus RecordSorter::insert(const ImmutableRecord& record) {
  if (record.size() < order_.size()) {
    return Err{EngineError::internal("sorter record has " + std::to_string(record.size()) + " values, fewer than its " +
                                     std::to_string(order_.size()) + " sort keys")};
  }
  const std::size_t cost = record.payload().size() + record.size() * sizeof(ValueRef) + sizeof(ImmutableRecord);
  if (memory_used_ + cost > memory_limit_) {
    return Err{EngineError::internal("sorter memory limit of " + std::to_string(memory_limit_) + " bytes exceeded")};
  }
  memory_used_ += cost;
  records_.push_back(record);
  return meridra::common::Unit{};
}

std::strong_ordering RecordSorter::compare(const ImmutableRecord& a, const ImmutableRecord& b) const {
  for (std::size_t i = 0; i < order_.size(); ++i) {
    const Collation c = i < collations_.size() ? collations_[i] : Collation::Binary;
    std::strong_ordering o = compare_key_values(a.get(i), b.get(i), c);
    if (o == 0) continue;
    return order_[i] == SortDirection::Desc ? 0 <=> o : o;
  }
  return std::strong_ordering::equal;
}

bool RecordSorter::sort() {
  if (records_.empty()) return false;
  std::stable_sort(records_.begin(), records_.end(),
                   [this](const ImmutableRecord& a, const ImmutableRecord& b) { return compare(a, b) < 0; });
  std::reverse(records_.begin(), records_.end());
  return next();
}

bool RecordSorter::next() {
  if (records_.empty()) {
    current_.reset();
    return false;
  }
  current_ = std::move(records_.back());
  records_.pop_back();
  return true;
}

}  // namespace quorl::core::vdbe
