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

std::size_t RecordSorter::cost(const ImmutableRecord& record) noexcept {
  return record.payload().size() + record.size() * sizeof(ValueRef) + sizeof(Entry);
}

EngineStatus RecordSorter::insert(const ImmutableRecord& record) {
  if (record.size() < order_.size()) {
    return Err{EngineError::internal("sorter record has " + std::to_string(record.size()) + " values, fewer than its " +
                                     std::to_string(order_.size()) + " sort keys")};
  }
  const bool full = keep_ > 0 && entries_.size() >= keep_;
  // A record that sorts after all k kept (or equal to the last of them, inserted later) is never delivered.
  if (full && compare(record.values(), entries_.front().record.values()) >= 0) return meridra::common::Unit{};
  const std::size_t added = cost(record);
  const std::size_t freed = full ? cost(entries_.front().record) : 0;
  if (memory_used_ - freed + added > memory_limit_) {
    return Err{EngineError::internal("sorter memory limit of " + std::to_string(memory_limit_) + " bytes exceeded")};
  }
  memory_used_ = memory_used_ - freed + added;
  auto later = [this](const Entry& a, const Entry& b) { return before(a, b); };
  if (full) {
    std::pop_heap(entries_.begin(), entries_.end(), later);
    entries_.back() = Entry{record, inserted_++};
  } else {
    entries_.push_back(Entry{record, inserted_++});
  }
  if (keep_ > 0) std::push_heap(entries_.begin(), entries_.end(), later);
  return meridra::common::Unit{};
}

bool RecordSorter::keeps(std::span<const ValueRef> keys) const {
  return keep_ == 0 || entries_.size() < keep_ || compare(keys, entries_.front().record.values()) < 0;
}

bool RecordSorter::before(const Entry& a, const Entry& b) const {
  const std::strong_ordering o = compare(a.record.values(), b.record.values());
  return o < 0 || (o == 0 && a.number < b.number);
}

std::strong_ordering RecordSorter::compare(std::span<const ValueRef> a, std::span<const ValueRef> b) const {
  for (std::size_t i = 0; i < order_.size(); ++i) {
    const Collation c = i < collations_.size() ? collations_[i] : Collation::Binary;
    std::strong_ordering o = compare_key_values(a[i], b[i], c);
    if (o == 0) continue;
    return order_[i] == SortDirection::Desc ? 0 <=> o : o;
  }
  return std::strong_ordering::equal;
}

bool RecordSorter::sort() {
  if (entries_.empty()) return false;
  // Reversed, so that the next record is taken from the back.
  std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) { return before(b, a); });
  return next();
}

bool RecordSorter::next() {
  if (entries_.empty()) {
    current_.reset();
    return false;
  }
  current_ = std::move(entries_.back().record);
  entries_.pop_back();
  return true;
}

}  // namespace quorl::core::vdbe
