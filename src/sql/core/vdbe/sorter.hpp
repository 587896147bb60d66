// RecordSorter: the in-memory sorter behind a sorter cursor (ORDER BY, GROUP BY). Records are copied in,
// sorted once by their leading key values (each key ascending or descending, texts under the key's
// collation), and delivered one by one in that order; records with equal keys keep their insertion order.
// One statement's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/types/collation.hpp"
#include "sql/core/types/record.hpp"
#include "sql/core/vdbe/operands.hpp"

namespace quorl::core::vdbe {

class RecordSorter {
 public:
  // Absent collations compare as Binary. The number of sort keys is the number of directions; a sorter
  // holds one direction per key, however many keys the statement sorts by.
  RecordSorter(std::vector<SortDirection> order, const std::vector<std::optional<Collation>>& collations,
               std::size_t memory_limit = kDefaultMemoryLimit);

  // Appends a copy of the record. A record shorter than the sort key, or a sorter that would grow past
  // its memory limit, is refused with an error.
  EngineStatus insert(const ImmutableRecord& record);
  // Sorts the pending records and makes the first one current; false when there are none.
  bool sort();
  // Moves to the next record; false when none is left.
  bool next();

  bool has_current() const noexcept { return current_.has_value(); }
  const ImmutableRecord* current() const noexcept { return current_ ? &*current_ : nullptr; }
  std::size_t pending() const noexcept { return records_.size(); }
  std::size_t key_count() const noexcept { return order_.size(); }

  static constexpr std::size_t kDefaultMemoryLimit = std::size_t{1} << 30;

 private:
  std::strong_ordering compare(const ImmutableRecord& a, const ImmutableRecord& b) const;

  // Before the sort in insertion order; after it in reverse sort order, so the next record is the last.
  std::vector<ImmutableRecord> records_;
  std::optional<ImmutableRecord> current_;
  std::vector<SortDirection> order_;
  std::vector<Collation> collations_;
  std::size_t memory_limit_;
  std::size_t memory_used_ = 0;
};

}  // namespace quorl::core::vdbe
