/*
 * Tests how a signed numeric literal becomes a value: parse_signed_number takes an expression,
 * either a bare number or one under a plus or minus, and gives an integer or a real. The other
 * expressions tried here get one fixed error.
 */
#include "sql/core/schema/literal_values.hpp"

#include <gtest/gtest.h>

namespace quorl::core {
namespace {

using parser::Expr;
using parser::Literal;

Expr lit(Literal::Kind kind, std::string text = {}) { return Expr::literal(kind, std::move(text)); }
Expr num(std::string text) { return lit(Literal::Kind::Numeric, std::move(text)); }

TEST(SignedNumber, LiteralsUnderSigns) {
  auto minus = parse_signed_number(Expr::unary(parser::UnaryOperator::Negative, num("5")));
  ASSERT_TRUE(minus.ok());
  EXPECT_EQ(minus->as_integer(), -5);
  auto plus = parse_signed_number(Expr::unary(parser::UnaryOperator::Positive, num("2.5")));
  ASSERT_TRUE(plus.ok());
  EXPECT_EQ(plus->as_float(), 2.5);
  EXPECT_EQ(parse_signed_number(num("0x10"))->as_integer(), 16);
  // The digits are one more than the largest 64-bit integer, so they fit only together with the
  // minus. The result must be the exact smallest integer, not a real near it.
  auto min = parse_signed_number(Expr::unary(parser::UnaryOperator::Negative, num("9223372036854775808")));
  ASSERT_TRUE(min.ok());
  EXPECT_EQ(min->as_integer(), std::numeric_limits<std::int64_t>::min());
  std::vector<Expr> not_numbers;
  not_numbers.push_back(lit(Literal::Kind::String, "'5'"));
  not_numbers.push_back(Expr::id("col"));
  not_numbers.push_back(Expr::unary(parser::UnaryOperator::Not, num("1")));
  for (const Expr& e : not_numbers) {
    auto r = parse_signed_number(e);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(),
              "Invalid argument supplied: signed-number must follow the format: ([+|-] numeric-literal)");
  }
}

}  // namespace
}  // namespace quorl::core
