/*
 * Checks the step that turns numbered $N placeholders into bare ? marks and builds the parameter
 * list that goes with them, and the conversion of each SqlValue into the WrapperValue that fills
 * such a list. A ? carries no number, so the list has to follow the occurrences in the text, and a
 * repeated $1 is listed twice. Failures are compared by their whole message.
 */
#include "sql/compat/placeholders.hpp"

#include <gtest/gtest.h>

namespace strellum {
namespace {

using namespace sql_value;

TEST(Placeholders, QuotedRunsStayAndEachOccurrenceBinds) {
  const SqlValue params[] = {SqlValue{I64{1}}, SqlValue{Text{"two"}}};
  auto r = rewrite_placeholders("SELECT $1, '$1', \"$1\", $2", params);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->sql, "SELECT ?, '$1', \"$1\", ?");
  ASSERT_EQ(r->params.size(), 2u);
  EXPECT_EQ(r->params[0], WrapperValue::integer(1));
  EXPECT_EQ(r->params[1], WrapperValue::text("two"));

  // The span holds the first parameter alone, which is enough: both marks take their value from
  // $1.
  auto twice = rewrite_placeholders("$1 + $1", std::span(params, 1));
  EXPECT_EQ(twice->sql, "? + ?");
  EXPECT_EQ(twice->params.size(), 2u);
  // Order of the text, not of the numbers.
  auto swapped = rewrite_placeholders("$2 $1", params);
  EXPECT_EQ(swapped->params[0], WrapperValue::text("two"));

  struct Case { const char* in; const char* out; };
  // A $ with no digit after it stays, and so does a run in single quotes, even past a doubled
  // quote or without a closing one. Backquotes, brackets and -- comments do not shield a
  // placeholder: $1 inside them becomes ? as well.
  const Case unchanged[] = {
      {"a $", "a $"}, {"$x", "$x"}, {"'it''s $1'", "'it''s $1'"}, {"'open $1", "'open $1"},
      {"`$1`", "`?`"}, {"[$1]", "[?]"}, {"-- $1", "-- ?"},
  };
  for (const Case& c : unchanged) {
    auto u = rewrite_placeholders(c.in, params);
    ASSERT_TRUE(u.ok()) << c.in;
    EXPECT_EQ(u->sql, c.out) << c.in;
  }
}

TEST(Placeholders, Errors) {
  const SqlValue params[] = {SqlValue{Null{}}};
  // Numbering starts at 1, so $0 is out of range however many parameters there are.
  EXPECT_EQ(rewrite_placeholders("$0", params).error(), "parameter $0 is out of range (have 1 params)");
  EXPECT_EQ(rewrite_placeholders("$2", params).error(), "parameter $2 is out of range (have 1 params)");
  EXPECT_EQ(rewrite_placeholders("$1", {}).error(), "parameter $1 is out of range (have 0 params)");
  // Twenty nines do not fit in 64 bits, and the message then quotes the placeholder instead of
  // naming a range.
  EXPECT_EQ(rewrite_placeholders("$99999999999999999999", params).error(),
            "invalid parameter placeholder: $99999999999999999999");
}

TEST(Placeholders, ParameterConversion) {
  struct Case { SqlValue in; WrapperValue out; };
  // Date and time kinds bind their raw count and booleans bind 1 or 0. Json, Decimal and Uuid bind
  // as plain text, while an array binds as its debug text, so its elements show their kinds.
  const Case cases[] = {
      {SqlValue{Null{}}, WrapperValue::null()},
      {SqlValue{Bool{true}}, WrapperValue::integer(1)},
      {SqlValue{Bool{false}}, WrapperValue::integer(0)},
      {SqlValue{F64{0.5}}, WrapperValue::real(0.5)},
      {SqlValue{Timestamp{-7}}, WrapperValue::integer(-7)},
      {SqlValue{Date{3}}, WrapperValue::integer(3)},
      {SqlValue{Time{9}}, WrapperValue::integer(9)},
      {SqlValue{Json{"{}"}}, WrapperValue::text("{}")},
      {SqlValue{Decimal{"1.50"}}, WrapperValue::text("1.50")},
      {SqlValue{Blob{{1, 2}}}, WrapperValue::blob({1, 2})},
      {SqlValue{Uuid{(static_cast<Uint128>(0x0123456789abcdefULL) << 64) | 0xfedcba9876543210ULL}},
       WrapperValue::text("01234567-89ab-cdef-fedc-ba9876543210")},
      {SqlValue{Array{{SqlValue{I64{1}}, SqlValue{Text{"a\"b"}}, SqlValue{Null{}}}}},
       WrapperValue::text("[I64(1), Text(\"a\\\"b\"), Null]")},
      {SqlValue{TypedArray{SqlValueType::Int8, {SqlValue{F64{2}}}}}, WrapperValue::text("[F64(2.0)]")},
  };
  for (const Case& c : cases) EXPECT_EQ(to_wrapper_value(c.in), c.out) << c.in.debug();
  // debug() names the element type of a typed array; the bound text above leaves it out.
  EXPECT_EQ((SqlValue{TypedArray{SqlValueType::Uuid, {SqlValue{Blob{{7}}}}}}).debug(),
            "TypedArray { element_type: Uuid, values: [Blob([7])] }");
}

}  // namespace
}  // namespace strellum
