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

std::size_t RecordSorter::cost(std::size_t payload_size, std::size_t value_count) noexcept {
  return payload_size + value_count * sizeof(ValueRef) + sizeof(Entry);
}

EngineStatus RecordSorter::insert(const ImmutableRecord& record) {
  if (record.size() < order_.size()) {
    return Err{EngineError::internal("sorter record has " + std::to_string(record.size()) + " values, fewer than its " +
                                     std::to_string(order_.size()) + " sort keys")};
  }
  const bool full = keep_ > 0 && entries_.size() >= keep_;
  // A record that sorts after all k kept (or equal to the last of them, inserted later) is never delivered.
  if (full && compare(record.values(), entries_.front().record.values()) >= 0) return meridra::common::Unit{};
  const std::size_t added = cost(record.payload().size(), record.size());
  const std::size_t freed =
      full ? cost(entries_.front().record.payload().size(), entries_.front().record.size()) : 0;
  if (memory_used_ - freed + added > memory_limit_) {
    // A sort is held in memory whole (nothing spills to a file): past the limit the statement fails, a
    // limit of the engine rather than a fault of it.
    return Err{EngineError(EngineError::Kind::Constraint,
                           "the rows to sort need more than the sorter's memory limit of " +
                               std::to_string(memory_limit_) + " bytes")};
  }
  memory_used_ = memory_used_ - freed + added;
  const Entry entry = entry_of(arena_.store(record.payload(), record.values()));
  auto later = [this](const Entry& a, const Entry& b) { return before(a, b); };
  if (full) {
    std::pop_heap(entries_.begin(), entries_.end(), later);
    entries_.back() = entry;
  } else {
    entries_.push_back(entry);
  }
  if (keep_ > 0) {
    std::push_heap(entries_.begin(), entries_.end(), later);
    // The records a kept one replaced still take space in the arena: it is made again once they take
    // more than the kept ones.
    if (arena_.bytes_used() > 2 * memory_used_ + (std::size_t{1} << 20)) compact();
  }
  return meridra::common::Unit{};
}

void RecordSorter::compact() {
  RecordArena fresh;
  for (Entry& e : entries_) e.record = fresh.store(e.record.payload(), e.record.values());
  arena_ = std::move(fresh);
}

bool RecordSorter::keeps(std::span<const ValueRef> keys) const {
  return keep_ == 0 || entries_.size() < keep_ || compare(keys, entries_.front().record.values()) < 0;
}

RecordSorter::Entry RecordSorter::entry_of(const RecordArena::Stored& record) {
  Entry e{record, inserted_++, 0, 0, Lead::None};
  static_assert(sizeof(Entry) <= 32, "entries stay small to move while sorting");
  if (order_.empty()) return e;
  const ValueRef& first = record.get(0);
  if (first.kind() == ValueKind::Integer) {
    e.lead = Lead::Integer;
    e.lead_bits = static_cast<std::uint64_t>(first.as_integer());
  } else if (first.is_text() && (collations_.empty() || collations_[0] == Collation::Binary)) {
    e.lead = Lead::TextPrefix;
    const std::string_view bytes = first.as_text().bytes;
    e.lead_length = static_cast<std::uint8_t>(std::min<std::size_t>(bytes.size(), 9));
    for (std::size_t i = 0; i < 8; ++i) {
      e.lead_bits = (e.lead_bits << 8) | (i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0u);
    }
  }
  return e;
}

bool RecordSorter::before(const Entry& a, const Entry& b) const {
  // Most sorts lead with an integer or a short text, compared here without a look at the records.
  if (a.lead == b.lead && a.lead != Lead::None) {
    if (a.lead_bits != b.lead_bits) {
      const bool less = a.lead == Lead::Integer
                            ? static_cast<std::int64_t>(a.lead_bits) < static_cast<std::int64_t>(b.lead_bits)
                            : a.lead_bits < b.lead_bits;
      return less != (order_[0] == SortDirection::Desc);
    }
    // Equal integers, or equal texts held whole, leave the first key equal.
    if (a.lead == Lead::Integer || (a.lead_length == b.lead_length && a.lead_length <= 8)) {
      return order_.size() == 1 ? a.number < b.number : before_from(a, b, 1);
    }
  }
  return before_from(a, b, 0);
}

bool RecordSorter::before_from(const Entry& a, const Entry& b, std::size_t from) const {
  const std::strong_ordering o = compare(a.record.values(), b.record.values(), from);
  return o < 0 || (o == 0 && a.number < b.number);
}

std::strong_ordering RecordSorter::compare(std::span<const ValueRef> a, std::span<const ValueRef> b,
                                           std::size_t from) const {
  for (std::size_t i = from; i < order_.size(); ++i) {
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
    arena_.clear();
    return false;
  }
  current_ = entries_.back().record;
  entries_.pop_back();
  return true;
}

}  // namespace quorl::core::vdbe
