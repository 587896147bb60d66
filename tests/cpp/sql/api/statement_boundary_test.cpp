// The statement boundary that Connection::prepare, run_cmd and Statement::step share: what translating or
// running a statement throws for a broken invariant reaches the caller as that statement's error.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "sql/core/api/statement_boundary.hpp"

namespace quorl {
namespace {

TEST(StatementBoundary, ThrownFailuresBecomeTheStatementsError) {
  auto broken = [] () -> EngineResult<int> {
    throw meridra::common::InvariantError("column 2 out of range of table t");
  };
  auto exhausted = [] () -> EngineResult<int> { throw std::bad_alloc(); };
  auto fine = [] () -> EngineResult<int> { return 7; };

  const EngineResult<int> invariant = at_statement_boundary(broken);
  ASSERT_FALSE(invariant.ok());
  EXPECT_EQ(invariant.error().to_string(), "Internal error: column 2 out of range of table t");
  const EngineResult<int> memory = at_statement_boundary(exhausted);
  ASSERT_FALSE(memory.ok());
  EXPECT_EQ(memory.error().to_string(), "Internal error: out of memory");
  const EngineResult<int> value = at_statement_boundary(fine);
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, 7);
}

}  // namespace
}  // namespace quorl
