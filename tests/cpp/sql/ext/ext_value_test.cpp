/*
 * Checks the tagged value that crosses the extension interface and its translation to and from the
 * engine's own values. An ExtValue pairs a type number with a union, and its text, blob and error
 * payloads are owned, so each such value is released once: by free(), by a UniqueExtValue around
 * it, or by from_ffi, which consumes its argument. to_ffi goes the other way and copies. The last
 * test turns literal expressions into a list of such values.
 */
#include "sql/core/abi/ext_value.hpp"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cmath>
#include <limits>

#include "sql/core/ext/literal_args.hpp"
#include "sql/core/ext/value_ffi.hpp"

namespace quorl::core {
namespace {

TEST(ExtValue, TextToIntegerFollowsTheInterfaceRule) {
  struct Case { const char* text; std::int64_t want; };
  // The whole text must be one integer, a sign and digits. Anything else gives 0 and not the
  // leading digits, so "12abc" is 0, not 12. Overflow gives 0 too: 9223372036854775808 is one past
  // the largest value, while the same digits with a minus sign just fit.
  const Case cases[] = {
      {"12abc", 0}, {"+", 0}, {"", 0}, {" 5", 0}, {"9223372036854775808", 0},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()}, {"+17", 17}, {"-0", 0}, {"1.0", 0},
  };
  for (const Case& c : cases) {
    UniqueExtValue v(ExtValue::from_text(c.text));
    ASSERT_TRUE(v->to_integer().has_value()) << c.text;
    EXPECT_EQ(*v->to_integer(), c.want) << c.text;
  }
  // A real beyond the range is clamped to the nearest limit, NaN becomes 0, and a fraction is cut
  // toward zero, so -2.9 gives -2, not -3.
  EXPECT_EQ(*ExtValue::real(1e300).to_integer(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(*ExtValue::real(-1e300).to_integer(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(*ExtValue::real(std::nan("")).to_integer(), 0);
  EXPECT_EQ(*ExtValue::real(-2.9).to_integer(), -2);
  // A blob or a NULL has no integer at all, which the empty optional keeps apart from the 0 of a
  // text that does not parse.
  UniqueExtValue blob(ExtValue::from_blob(std::vector<std::uint8_t>{1}));
  EXPECT_FALSE(blob->to_integer().has_value());
  EXPECT_FALSE(ExtValue::null().to_integer().has_value());
}

TEST(ExtValue, ConversionsAndViews) {
  UniqueExtValue text(ExtValue::from_text("2.5"));
  EXPECT_EQ(*text->to_float(), 2.5);
  EXPECT_EQ(*text->to_bytes(), (std::vector<std::uint8_t>{'2', '.', '5'}));
  // A trailing character makes the conversion to a real give nothing, where the one to an integer
  // would give 0.
  UniqueExtValue bad(ExtValue::from_text("2.5x"));
  EXPECT_FALSE(bad->to_float().has_value());
  UniqueExtValue empty(ExtValue::from_text(""));
  // An empty text is still a text: it has a view and bytes of length zero, and does not turn into
  // NULL.
  EXPECT_EQ(empty->text(), "");
  EXPECT_EQ(empty->to_bytes()->size(), 0u);
  EXPECT_EQ(*empty->to_integer(), 0);
  UniqueExtValue err(ExtValue::error_with_message("bad thing"));
  auto parts = err->to_error();
  ASSERT_TRUE(parts);
  // No code was passed in; 14 is the one that error_with_message fills in.
  EXPECT_EQ(parts->code, 14);
  EXPECT_EQ(parts->message, "bad thing");
  EXPECT_FALSE(UniqueExtValue(ExtValue::integer(3))->to_error().has_value());
  // A blob's 64-bit length is kept as it is.
  std::vector<std::uint8_t> bytes(70000, 7);
  UniqueExtValue blob(ExtValue::from_blob(bytes));
  EXPECT_EQ(blob->blob().size(), 70000u);
}

// A text's length crosses in 32 bits: a longer text must not arrive cut to its low 32 bits (a 4 GiB +
// 1 byte text would read as one byte). The text is an untouched read-only mapping, so no memory is used.
TEST(ExtValue, TextBeyondThirtyTwoBitsIsAnErrorNotACutText) {
  const std::size_t size = (std::size_t{1} << 32) + 1;
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) GTEST_SKIP() << "no address space for a 4 GiB mapping";
  UniqueExtValue v(ExtValue::from_text(std::string_view(static_cast<const char*>(p), size)));
  ::munmap(p, size);
  // The mapping is already gone here, so the value must not refer to the text it was made from.
  EXPECT_EQ(v->value_type, static_cast<std::int32_t>(ExtValueType::Error));
  auto parts = v->to_error();
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->code, static_cast<std::int32_t>(ResultCode::OutOfRange));
}

TEST(ExtValue, FreeLeavesNullAndIgnoresUnknownTypes) {
  ExtValue v = ExtValue::error(ResultCode::Busy);
  v.free();
  EXPECT_EQ(v.value_type, 0);
  v.free();  // a second release of the now Null value does nothing
  // 42 is no known type, so free() cannot tell what the union holds and leaves the value as it is.
  ExtValue odd{42, {.integer = 7}};
  EXPECT_FALSE(odd.has_valid_type());
  odd.free();
  EXPECT_EQ(odd.value_type, 42);
}

TEST(ValueFfi, FromFfiMapsEveryTypeAndConsumes) {
  EXPECT_TRUE(from_ffi(ExtValue::null())->is_null());
  EXPECT_EQ(from_ffi(ExtValue::integer(-4))->as_integer(), -4);
  EXPECT_EQ(from_ffi(ExtValue::real(0.5))->as_float(), 0.5);
  // An extension's NaN is no SQL value: it arrives as NULL.
  EXPECT_TRUE(from_ffi(ExtValue::real(std::nan("")))->is_null());
  EXPECT_EQ(from_ffi(ExtValue::real(-INFINITY))->as_float(), -INFINITY);
  auto json = from_ffi(ExtValue::from_text_with_subtype("[1]", 1));
  EXPECT_EQ(json->as_text().subtype, TextSubtype::Json);
  EXPECT_EQ(json->text_bytes(), "[1]");
  EXPECT_EQ(from_ffi(ExtValue::from_text("x"))->as_text().subtype, TextSubtype::Text);
  EXPECT_EQ(from_ffi(ExtValue::from_blob(std::vector<std::uint8_t>{0, 9}))->as_blob(), (Blob{0, 9}));
  // Types 3, 4 and 5 keep their payload behind a pointer. A null pointer there arrives as NULL,
  // not as a failure.
  EXPECT_TRUE(from_ffi(ExtValue{3, {.box = nullptr}})->is_null());
  EXPECT_TRUE(from_ffi(ExtValue{4, {.box = nullptr}})->is_null());
  EXPECT_TRUE(from_ffi(ExtValue{5, {.box = nullptr}})->is_null());

  struct Case { ExtValue value; const char* text; };
  // An error value becomes a failed result. Its own message is used if it has one, otherwise the
  // text of its code, and a code outside the table is given by number. Type numbers on either side
  // of the known range, 6 and -1, are reported in the same way.
  const Case errors[] = {
      {ExtValue::error(ResultCode::InvalidArgument), "Extension error: Invalid Argument"},
      {ExtValue::error_with_message("Invalid timestamp"), "Extension error: Invalid timestamp"},
      {ExtValue::error(static_cast<ResultCode>(99)), "Extension error: Invalid result code 99"},
      {ExtValue{6, {.integer = 1}}, "Extension error: invalid value type 6"},
      {ExtValue{-1, {.integer = 1}}, "Extension error: invalid value type -1"},
  };
  for (const Case& c : errors) {
    // The argument is a memberwise copy that shares its payload with the array entry. from_ffi
    // releases that payload, so each entry can be passed only once and must not be freed
    // afterwards.
    auto r = from_ffi(c.value);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().to_string(), c.text);
  }
}

TEST(ValueFfi, ToFfiCopiesAndNeverAssertsOnBadText) {
  UniqueExtValue text(to_ffi(Value::text("json", TextSubtype::Json)));
  EXPECT_EQ(text->value_type, 3);
  EXPECT_EQ(text->text(), "json");
  EXPECT_EQ(text->text_subtype(), 0u);  // the subtype is not passed on
  // Text from a damaged record is not valid UTF-8: it is converted, never a broken invariant.
  UniqueExtValue damaged(to_ffi(ValueRef::text("a\xff")));
  // The invalid byte is replaced by U+FFFD, which is the three bytes EF BF BD in UTF-8.
  EXPECT_EQ(damaged->text(), "a\xEF\xBF\xBD");
  // The zero byte shows that the length bounds the blob, not a terminator.
  const std::uint8_t raw[] = {0, 255};
  UniqueExtValue blob(to_ffi(ValueRef::blob(raw)));
  EXPECT_EQ(std::vector<std::uint8_t>(blob->blob().begin(), blob->blob().end()), (std::vector<std::uint8_t>{0, 255}));
  EXPECT_EQ(UniqueExtValue(to_ffi(Value::integer(-4)))->value.integer, -4);
  EXPECT_EQ(UniqueExtValue(to_ffi(Value::null()))->value_type, 0);
}

TEST(ResultCodeText, TableAndOutOfRange) {
  EXPECT_EQ(result_code_text(ResultCode::OK), "OK");
  // The space after "Error" is part of the text.
  EXPECT_EQ(result_code_text(ResultCode::CustomError), "Error ");
  EXPECT_EQ(result_code_text(ResultCode::Eof), "EOF");
  EXPECT_EQ(result_code_text(ResultCode::Busy), "Busy");
  // Plain numbers are accepted too, since an extension can return a code that the enum does not
  // have: 21 lies above the table and -3 below it.
  EXPECT_EQ(result_code_text(21), "Invalid result code 21");
  EXPECT_EQ(result_code_text(-3), "Invalid result code -3");
}

TEST(LiteralArgs, OneValuePerExpression) {
  using parser::Expr;
  using parser::Literal;
  auto lit = [](Literal::Kind kind, std::string text = {}) { return Expr::literal(kind, std::move(text)); };
  std::vector<Expr> args;
  // A point or an exponent makes a real, so 1e3 is 1000.0 although it is a whole number;
  // hexadecimal digits make an integer.
  for (const char* n : {"42", "1.5", "1e3", "0xff"}) args.push_back(lit(Literal::Kind::Numeric, n));
  args.push_back(lit(Literal::Kind::String, "'it''s'"));
  args.push_back(lit(Literal::Kind::Blob, "ABCD"));
  args.push_back(lit(Literal::Kind::Null));
  args.push_back(Expr::id("x"));
  ExtValueList v = literal_args_to_ext_values(args);
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[0].value.integer, 42);
  EXPECT_EQ(v[1].value.real, 1.5);
  EXPECT_EQ(v[2].value.real, 1000.0);
  EXPECT_EQ(v[3].value.integer, 255);
  // The text is passed as written in the SQL, with its outer quotes and the doubled one inside.
  EXPECT_EQ(v[4].text(), "'it''s'");
  // Four bytes, one for each hexadecimal digit, not the two bytes that the digits spell.
  EXPECT_EQ(v[5].blob().size(), 4u);
  EXPECT_EQ(v[6].value_type, 0);
  // A bare name is no literal. It still takes a place in the list, as Null, so that each value
  // keeps the index of its expression.
  EXPECT_EQ(v[7].value_type, 0);
}

}  // namespace
}  // namespace quorl::core
