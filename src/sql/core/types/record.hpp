// ImmutableRecord: a record's payload exactly as stored (serial-type header, then bodies) with the values
// read from it, whose text and blob bytes point into the payload. Built once from values (MakeRecord,
// index keys) or refilled in place by read_record for every row a cursor reads.
// Copying re-points the values into the copy. Not thread-safe; one owner at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/types/value.hpp"
#include "sql/core/types/value_ref.hpp"

namespace quorl::core {

class ImmutableRecord {
 public:
  ImmutableRecord() = default;
  ImmutableRecord(const ImmutableRecord& other);
  ImmutableRecord& operator=(const ImmutableRecord& other);
  ImmutableRecord(ImmutableRecord&&) noexcept = default;
  ImmutableRecord& operator=(ImmutableRecord&&) noexcept = default;

  // An empty record with room for a payload and values of these sizes; recreating is false.
  static ImmutableRecord with_capacity(std::size_t payload_capacity, std::size_t value_capacity);
  // The record of these values, in order (the MakeRecord instruction and every index key).
  static ImmutableRecord from_values(std::span<const Value> values);
  static ImmutableRecord from_values(std::span<const Value* const> values);
  // Makes this the record of these values, in the storage it already has where that is large enough.
  void assign_values(std::span<const Value* const> values);
  // Makes this a copy of the record whose payload and values (pointing into that payload) are given,
  // in the storage it already has where that is large enough.
  void assign_copy(std::span<const std::uint8_t> payload, std::span<const ValueRef> values);

  std::span<const std::uint8_t> payload() const noexcept { return payload_; }
  std::span<const ValueRef> values() const noexcept { return values_; }
  std::size_t size() const noexcept { return values_.size(); }
  // requires: i < size()
  const ValueRef& get(std::size_t i) const { return values_.at(i); }
  bool recreating() const noexcept { return recreating_; }

  // "ImmutableRecord { values: [...], recreating: false }" (the payload is not shown).
  std::string debug() const;

 private:
  friend EngineStatus read_record(std::span<const std::uint8_t> payload, ImmutableRecord& record);
  template <class Get>
  static void build_into(ImmutableRecord& rec, std::size_t count, Get get);
  void repoint_from(const ImmutableRecord& source);

  std::vector<std::uint8_t> payload_;
  std::vector<ValueRef> values_;
  bool recreating_ = false;
};

// A value of a record whose payload starts at `from`, pointing at the same place of a copy of that
// payload starting at `to` (texts and blobs; other values are the same).
ValueRef rebased_value(const ValueRef& v, const std::uint8_t* from, const std::uint8_t* to);

// Decodes a payload (the cell's whole payload, overflow included) into `record`, replacing its contents.
// A malformed payload gives Corrupt with the reason; the record is then partial and must not be used.
EngineStatus read_record(std::span<const std::uint8_t> payload, ImmutableRecord& record);

}  // namespace quorl::core
