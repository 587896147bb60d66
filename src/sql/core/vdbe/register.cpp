/*
 * Gives access to a register's value, or throws an InvariantError whose message uses debug() to
 * show what the register holds instead.
 */
#include "sql/core/vdbe/register.hpp"

#include "common/invariant.hpp"

namespace quorl::core::vdbe {

const Value& Register::get_value() const {
  if (const Value* v = std::get_if<0>(&v_)) return *v;
  throw meridra::common::InvariantError("register holds " + debug() + ", expected a value");
}

Value& Register::get_value_mut() {
  if (Value* v = std::get_if<0>(&v_)) return *v;
  throw meridra::common::InvariantError("register holds " + debug() + ", expected a value");
}

std::string Register::debug() const {
  // The cases are positions in `Storage`, so reordering its alternatives means changing these
  // names too.
  switch (v_.index()) {
    case 0: return "Value(" + std::get<0>(v_).debug() + ")";
    case 1: return "Aggregate(" + std::get<1>(v_).debug() + ")";
    default: return "Record(" + std::get<2>(v_).debug() + ")";
  }
}

}  // namespace quorl::core::vdbe
