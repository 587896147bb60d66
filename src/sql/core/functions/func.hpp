// STAND-IN, written by the bytecode interpreter's developer so that the Function instruction can carry
// its operand before the function catalogue exists. The catalogue's owner replaces this file (Func with
// its kind enumerations, FuncCtx, resolve_function); the interpreter relies only on FuncCtx's two fields,
// Func::sql_name and Func::is_like.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace quorl::core {

// The function a call resolved to; only its SQL name is known to the stand-in.
class Func {
 public:
  Func() = default;
  explicit Func(std::string name, bool is_like = false) : name_(std::move(name)), is_like_(is_like) {}

  // The function's SQL name as EXPLAIN and messages write it.
  std::string sql_name() const { return name_; }
  // Whether this is the scalar LIKE function (EXPLAIN lists it as "like(N)").
  bool is_like() const noexcept { return is_like_; }

 private:
  std::string name_;
  bool is_like_ = false;
};

// The operand of the Function instruction: the function and the number of arguments written at the call.
struct FuncCtx {
  Func func;
  std::uint64_t arg_count = 0;
};

}  // namespace quorl::core
