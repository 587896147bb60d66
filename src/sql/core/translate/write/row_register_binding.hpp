// Expressions bound against a statement's target table read one row held in registers: while a
// RowRegisterBinding lives, every column reference of the target reads its register (the rowid alias and
// the rowid read the rowid register). RETURNING and CHECK constraints are computed this way.
#pragma once

#include <cstddef>

#include "sql/core/translate/expr/expr_env.hpp"
#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

class RowRegisterBinding {
 public:
  // Column i of `target` reads first_column + i.
  RowRegisterBinding(ExprEnv& env, const JoinedTable& target, std::size_t rowid_reg, std::size_t first_column);
  ~RowRegisterBinding();
  RowRegisterBinding(const RowRegisterBinding&) = delete;
  RowRegisterBinding& operator=(const RowRegisterBinding&) = delete;

 private:
  ExprEnv& env_;
  std::size_t kept_;
};

}  // namespace quorl::core
