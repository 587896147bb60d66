// No SQL value is a NaN: a result that is not a number is NULL, whichever function, aggregate or operator
// computed it, so that nothing stores, compares or orders a value that is neither equal to itself nor
// NULL. The sweep runs every math function, round, sign, the arithmetic operators and the vectors'
// distance over arguments that lead there (NaN and infinities in text, infinities, zeros of both signs,
// the ends of the ranges), and every numeric aggregate over sets that hold both infinities.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../api/select_cases.hpp"

namespace quorl {
namespace {

using testing::expect_selects;
using testing::first_value;
using testing::query_text;

const std::vector<std::string>& arguments() {
  static const std::vector<std::string> args = {
      "NULL", "0", "-0.0", "1", "-1", "0.5", "2", "10", "1e308", "-1e308", "1e999", "-1e999", "'nan'", "'NaN'",
      "'-nan'", "'inf'", "'-inf'", "'Infinity'", "9223372036854775807", "-9223372036854775808", "5e-324",
      "''", "'abc'", "x'00'"};
  return args;
}

// The expressions of the sweep: each function and operator over every argument (or pair of them).
std::vector<std::string> swept_expressions() {
  const char* unary[] = {"acos", "acosh", "asin", "asinh", "atan", "atanh", "ceil", "ceiling", "cos", "cosh",
                         "degrees", "exp", "floor", "ln", "log", "log10", "log2", "radians", "sin", "sinh", "sqrt",
                         "tan", "tanh", "trunc", "round", "sign", "abs"};
  const char* binary[] = {"atan2", "mod", "pow", "power", "log", "round"};
  const char* operators[] = {"+", "-", "*", "/", "%"};
  std::vector<std::string> out = {"pi()"};
  // Vectors whose norms leave the range, and 64-bit vectors (type byte 2) holding a NaN or infinities.
  const char* vectors[] = {"'[1e30,1e30]'", "'[3e38,-3e38]'", "'[1,2]'", "x'000000000000F87F00000000000000000002'",
                           "x'000000000000F07F000000000000F0FF02'", "x'000000000000F03F000000000000F03F02'"};
  for (const char* a : vectors) {
    for (const char* b : vectors) out.push_back(std::string("vector_distance_cos(") + a + ", " + b + ")");
  }
  for (const std::string& x : arguments()) {
    for (const char* f : unary) out.push_back(std::string(f) + "(" + x + ")");
    for (const std::string& y : arguments()) {
      for (const char* f : binary) out.push_back(std::string(f) + "(" + x + ", " + y + ")");
      for (const char* op : operators) out.push_back("(" + x + ") " + op + " (" + y + ")");
    }
  }
  return out;
}

TEST(NotANumber, NoFunctionOrOperatorGivesNaN) {
  auto c = testing::memory_connection();
  std::size_t reals = 0;
  for (const std::string& e : swept_expressions()) {
    const core::Value v = first_value(*c, "SELECT " + e);
    if (v.is_text() && v.text_bytes().starts_with("error: ")) continue;  // abs of the smallest integer
    EXPECT_FALSE(v.is_float() && std::isnan(v.as_float())) << e;
    reals += v.is_float();
  }
  EXPECT_GT(reals, 3000u);  // the sweep reaches real results, not only NULLs and errors
}

// The cases that gave NaN: the logarithm of NaN and of infinity to the base infinity, and the sum of both
// infinities; NULL as 1e999 - 1e999 is, also when stored in a REAL column and read back. A text that is
// no number ('inf') adds 0.0, as everywhere in sums.
TEST(NotANumber, LogarithmsAndSumsOfBothInfinitiesAreNull) {
  auto c = testing::memory_connection();
  expect_selects(*c, {
      {"quote(log('nan')), quote(log('inf', 'inf')), quote(log(1e999, 1e999)), quote(log('nan', 10))",
       "NULL|NULL|NULL|NULL"},
      {"quote(1e999 - 1e999), quote(sqrt(-1)), quote(log(1e999)), quote(log(2, 1e999))", "NULL|NULL|1e999|1e999"},
      // One-argument log is the base-10 logarithm.
      {"log(1000) = 3, floor(log(1000)), log(10, 1000), log(1e22) = 22", "1|3.0|3.0|1"},
  });
  const char* setup[] = {"CREATE TABLE v(x REAL, g)",
                         "INSERT INTO v VALUES (1e999, 1), (-1e999, 1), (1e999, 2), (-1e999, 2), (5, 2), "
                         "(1e308, 3), (1e308, 3), (-1e999, 3), ('inf', 4), ('-inf', 4), (1e999, 5), (7, 5)",
                         "CREATE TABLE stored(g, f, r REAL)"};
  for (const char* sql : setup) ASSERT_EQ(query_text(*c, sql), "") << sql;
  const char* aggregates[] = {"sum", "total", "avg", "min", "max"};
  for (const char* f : aggregates) {
    ASSERT_EQ(query_text(*c, std::string("INSERT INTO stored SELECT g, '") + f + "', " + f + "(x) FROM v GROUP BY g"),
              "")
        << f;
  }
  EXPECT_EQ(query_text(*c, "SELECT g, f, quote(r) FROM stored ORDER BY g, f"),
            "1|avg|NULL\n1|max|1e999\n1|min|-1e999\n1|sum|NULL\n1|total|NULL\n"
            "2|avg|NULL\n2|max|1e999\n2|min|-1e999\n2|sum|NULL\n2|total|NULL\n"
            "3|avg|NULL\n3|max|1e+308\n3|min|-1e999\n3|sum|NULL\n3|total|NULL\n"
            "4|avg|0.0\n4|max|'inf'\n4|min|'-inf'\n4|sum|0.0\n4|total|0.0\n"
            "5|avg|1e999\n5|max|1e999\n5|min|7.0\n5|sum|1e999\n5|total|1e999");
  // Read back one row at a time, no stored value is a NaN.
  auto rows = testing::query_rows(*c, "SELECT rowid FROM stored");
  ASSERT_TRUE(rows.ok());
  for (const std::string& rowid : *rows) {
    const core::Value v = first_value(*c, "SELECT r FROM stored WHERE rowid = " + rowid);
    EXPECT_FALSE(v.is_float() && std::isnan(v.as_float())) << rowid;
  }
  EXPECT_EQ(query_text(*c, "SELECT count(*) FROM stored WHERE r IS NULL"), "9");
}

// A NaN bound as a parameter is NULL, in the statement and in the table it is written to.
TEST(NotANumber, BoundNaNIsNull) {
  auto c = testing::memory_connection();
  const core::Value nan = core::Value::real(std::nan(""));
  EXPECT_EQ(first_value(*c, "SELECT typeof(?1)", &nan).debug(), core::Value::text("null").debug());
  ASSERT_EQ(query_text(*c, "CREATE TABLE r(x REAL)"), "");
  auto insert = c->prepare("INSERT INTO r VALUES (?1)");
  ASSERT_TRUE(insert.ok());
  (*insert)->bind_at(1, nan);
  ASSERT_TRUE(testing::rows_of(**insert).ok());
  EXPECT_EQ(query_text(*c, "SELECT count(*), count(x) FROM r"), "1|0");
}

}  // namespace
}  // namespace quorl
