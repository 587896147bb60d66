// RecordSorter: the in-memory sorter behind a sorter cursor (ORDER BY, GROUP BY). Records are copied in,
// sorted once by their leading key values (each key ascending or descending, texts under the key's
// collation), and delivered one by one in that order; records with equal keys keep their insertion order.
// A sorter told to keep only the first k records (ORDER BY ... LIMIT) holds no more than k while they
// come in, and delivers the same k records a full sort would begin with. One statement's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/types/collation.hpp"
#include "sql/core/types/record.hpp"
#include "sql/core/vdbe/record_arena.hpp"
#include "sql/core/vdbe/operands.hpp"

namespace quorl::core::vdbe {

class RecordSorter {
 public:
  // Absent collations compare as Binary. The number of sort keys is the number of directions; a sorter
  // holds one direction per key, however many keys the statement sorts by.
  RecordSorter(std::vector<SortDirection> order, const std::vector<std::optional<Collation>>& collations,
               std::size_t memory_limit = kDefaultMemoryLimit);

  // Keeps only the `count` records that sort first (of records with equal keys, those inserted first);
  // 0 keeps every record. requires: no record was inserted yet.
  void keep_first(std::size_t count) noexcept { keep_ = count; }

  // Appends a copy of the record, unless the sorter keeps its first k records and already holds k that
  // sort before it. A record shorter than the sort key is refused with an internal error; one that would
  // grow the sorter past its memory limit with the run-time error "the rows to sort need more than the
  // sorter's memory limit of N bytes".
  EngineStatus insert(const ImmutableRecord& record);
  // Whether a record that begins with these sort keys would be kept, were it inserted now: false only
  // when the sorter keeps its first k records and holds k that it would deliver before such a record.
  // requires: keys.size() == key_count()
  bool keeps(std::span<const ValueRef> keys) const;

  // Sorts the pending records and makes the first one current; false when there are none.
  bool sort();
  // Moves to the next record; false when none is left.
  bool next();

  bool has_current() const noexcept { return current_.has_value(); }
  // The current record, valid until the next call of next(); null before the sort and after the last.
  const RecordArena::Stored* current() const noexcept { return current_ ? &*current_ : nullptr; }
  std::size_t pending() const noexcept { return entries_.size(); }
  std::size_t key_count() const noexcept { return order_.size(); }

  static constexpr std::size_t kDefaultMemoryLimit = std::size_t{1} << 30;

 private:
  // What of the first key stands in an entry itself: an integer, or the first 8 bytes of a text under
  // the binary collation (texts whose first bytes agree are compared whole).
  enum class Lead : std::uint8_t { None, Integer, TextPrefix };

  // A record's copy in the arena and its insertion number, which orders records of equal keys.
  struct Entry {
    RecordArena::Stored record;
    std::uint64_t number = 0;
    std::uint64_t lead_bits = 0;   // the integer (as its bits) or the text's prefix, big-endian
    std::uint8_t lead_length = 0;  // the text's length in bytes, 9 for any text longer than 8
    Lead lead = Lead::None;
  };

  Entry entry_of(const RecordArena::Stored& record);
  // The order of two records by their sort keys, from key `from` on.
  std::strong_ordering compare(std::span<const ValueRef> a, std::span<const ValueRef> b, std::size_t from = 0) const;
  // Whether entry a is delivered before entry b.
  bool before(const Entry& a, const Entry& b) const;
  // The same, comparing the records' keys from key `from` on (those before are equal).
  bool before_from(const Entry& a, const Entry& b, std::size_t from) const;
  static std::size_t cost(std::size_t payload_size, std::size_t value_count) noexcept;
  // Copies the kept records into a new arena, leaving the space of those that were dropped.
  void compact();

  // Before the sort in insertion order, or, when only the first k are kept, a heap whose top is the
  // entry delivered last; after the sort in reverse order, so the next record is the last.
  std::vector<Entry> entries_;
  RecordArena arena_;
  std::uint64_t inserted_ = 0;
  std::size_t keep_ = 0;
  std::optional<RecordArena::Stored> current_;
  std::vector<SortDirection> order_;
  std::vector<Collation> collations_;
  std::size_t memory_limit_;
  std::size_t memory_used_ = 0;
};

}  // namespace quorl::core::vdbe
