// Register: one slot of a program's register file. It holds an SQL value (every register starts as NULL),
// an aggregate accumulator, or a serialised record. Copying is deep. One statement's thread.
#pragma once

#include <string>
#include <variant>

#include "sql/core/types/record.hpp"
#include "sql/core/types/value.hpp"
#include "sql/core/vdbe/agg_context.hpp"

namespace quorl::core::vdbe {

class Register {
 public:
  using Storage = std::variant<Value, AggContext, ImmutableRecord>;

  Register() = default;
  Register(Value v) : v_(std::move(v)) {}  // NOLINT: a value is a register
  static Register aggregate(AggContext c) { return Register(Storage(std::in_place_index<1>, std::move(c))); }
  static Register record(ImmutableRecord r) { return Register(Storage(std::in_place_index<2>, std::move(r))); }

  bool is_value() const noexcept { return v_.index() == 0; }
  bool is_aggregate() const noexcept { return v_.index() == 1; }
  bool is_record() const noexcept { return v_.index() == 2; }

  // The value; any other content is a broken invariant of the program.
  const Value& get_value() const;
  Value& get_value_mut();
  const Value* value_if() const noexcept { return std::get_if<0>(&v_); }
  Value* value_if() noexcept { return std::get_if<0>(&v_); }
  AggContext* aggregate_if() noexcept { return std::get_if<1>(&v_); }
  const ImmutableRecord* record_if() const noexcept { return std::get_if<2>(&v_); }
  ImmutableRecord* record_if() noexcept { return std::get_if<2>(&v_); }

  void set_value(Value v) { v_.emplace<0>(std::move(v)); }
  void set_null() { v_.emplace<0>(); }

  const Storage& storage() const noexcept { return v_; }
  Storage& storage() noexcept { return v_; }

  // "Value(Integer(5))", "Aggregate(..)", "Record(ImmutableRecord { .. })".
  std::string debug() const;

 private:
  explicit Register(Storage s) : v_(std::move(s)) {}
  Storage v_;
};

}  // namespace quorl::core::vdbe
