// The argument run of one Function instruction, read in place from the registers: bounds checked once,
// single arguments borrowed, optional ones present only when the call's argument count says so. Used by
// the Function handler's files only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/invariant.hpp"
#include "sql/core/functions/func.hpp"
#include "sql/core/vdbe/program_state.hpp"

namespace quorl::core::vdbe::exec {

class FunctionCall {
 public:
  // requires: the run [start, start + count) lies inside the register file (checked: a broken invariant
  // otherwise, since the code generator allocates every register an instruction names)
  FunctionCall(const ProgramState& s, std::size_t start, std::uint64_t count, const Func& func,
               std::optional<Collation> collation = std::nullopt)
      : s_(s), start_(start), count_(count), func_(func), collation_(collation) {
    MERIDRA_INVARIANT(count <= s.register_count() && start <= s.register_count() - count,
                      "the arguments of a function lie inside the register file");
  }

  std::uint64_t count() const noexcept { return count_; }
  std::size_t start() const noexcept { return start_; }
  const Func& func() const noexcept { return func_; }
  // The collation the call's texts compare under (Binary when the call carries none).
  Collation collation() const noexcept { return collation_.value_or(Collation::Binary); }

  // Argument i; its register must hold a value. requires: i < count() (a broken invariant otherwise)
  const Value& arg(std::size_t i) const {
    MERIDRA_INVARIANT(i < count_, "function with unexpected number of arguments");
    return s_.value(start_ + i);
  }
  // Argument i when the call has it, else null.
  const Value* optional_arg(std::size_t i) const { return i < count_ ? &arg(i) : nullptr; }

  // Copies of the arguments from `first` on, for the bodies that take the whole run.
  std::vector<Value> args_from(std::size_t first = 0) const {
    std::vector<Value> out;
    for (std::size_t i = first; i < count_; ++i) out.push_back(arg(i));
    return out;
  }

  // A broken invariant naming the function: "<name> function with unexpected number of arguments".
  [[noreturn]] void unexpected_count() const {
    const std::string what = func_.sql_name() + " function with unexpected number of arguments";
    meridra::common::invariant_failed(what.c_str(), __FILE__, __LINE__);
  }

 private:
  const ProgramState& s_;
  std::size_t start_;
  std::uint64_t count_;
  const Func& func_;
  std::optional<Collation> collation_;
};

}  // namespace quorl::core::vdbe::exec
