/*
 * Checks what exec_cast makes of a value and a type name as an SQL CAST writes it. Results go
 * through show, whose text starts with a letter for the storage class, so a row pins both the
 * class and the value. One table covers numbers read from text, clamping and type names; two
 * smaller tests cover what that text cannot tell apart or what a detour through text would
 * destroy.
 */
#include "sql/core/functions/cast.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "value_show.hpp"

namespace quorl::core {
namespace {

using namespace test;

TEST(Cast, Table) {
  struct Case { Value v; const char* type; const char* want; };
  // Text gives the longest number at its start, and the target decides what counts: '1e3' AS
  // INTEGER stops at the e and gives 1, while '1.5e3xyz' AS REAL reads the exponent and gives
  // 1500.0. Integers out of range clamp to the 64-bit ends.
  const Case cases[] = {
      {T(" 42 "), "INTEGER", "I:42"}, {T("12abc"), "INTEGER", "I:12"}, {T("-12.9"), "INTEGER", "I:-12"},
      {T("+12"), "INTEGER", "I:12"}, {T("+12x"), "INTEGER", "I:12"}, {T("0x1F"), "INTEGER", "I:0"},
      {T("1e3"), "INTEGER", "I:1"}, {T("99999999999999999999"), "INTEGER", "I:9223372036854775807"},
      {T("-99999999999999999999x"), "INTEGER", "I:-9223372036854775808"},
      {T("-9223372036854775808"), "INTEGER", "I:-9223372036854775808"}, {T(""), "INTEGER", "I:0"},
      {F(12.9), "INTEGER", "I:12"}, {F(-12.9), "INTEGER", "I:-12"}, {F(1e20), "INTEGER", "I:9223372036854775807"},
      {F(-1e20), "INTEGER", "I:-9223372036854775808"}, {F(std::nan("")), "INTEGER", "I:0"},
      {B({'4', '2'}), "INTEGER", "I:42"},
      {T("1.5e3xyz"), "REAL", "F:1500.0"}, {T(".5"), "REAL", "F:0.5"}, {T("12e"), "REAL", "F:12.0"},
      {T("+1.5"), "REAL", "F:1.5"}, {T("abc"), "REAL", "F:0.0"}, {I(3), "REAL", "F:3.0"}, {T("-e5"), "REAL", "F:0.0"},
      {T("12"), "NUMERIC", "I:12"}, {T("12.0"), "NUMERIC", "F:12.0"}, {T("12e"), "NUMERIC", "F:12.0"},
      {T("abc"), "NUMERIC", "I:0"}, {T("99999999999999999999"), "NUMERIC", "F:100000000000000000000.0"},
      {F(1.0), "NUMERIC", "F:1.0"}, {I(5), "STRING", "I:5"}, {T("5"), "POINT", "I:5"},
      // A leading + is the number's sign as - is, in every target; a sign before no number is no number.
      {T("+5"), "NUMERIC", "I:5"}, {T(" +2.5e1x"), "NUMERIC", "F:25.0"}, {T("+.5"), "REAL", "F:0.5"},
      {T("+7x"), "REAL", "F:7.0"}, {B({'+', '4'}), "NUMERIC", "I:4"}, {T("+"), "NUMERIC", "I:0"},
      {T("+e5"), "NUMERIC", "I:0"}, {T("-e5"), "NUMERIC", "I:0"}, {T("+.e1"), "NUMERIC", "I:0"},
      {T("+-5"), "INTEGER", "I:0"}, {T("+-5"), "NUMERIC", "I:0"},
      {T("5.5"), "FLOATING POINT", "I:5"},
      {F(1.0), "TEXT", "T:1.0"}, {I(-7), "VARCHAR(3)", "T:-7"}, {B({0x41, 0xFF}), "TEXT", "T:A\xEF\xBF\xBD"},
      {I(123), "BLOB", "B:313233"}, {T("hi"), "BLOB", "B:6869"}, {I(1), "", "B:31"},
      {N(), "INTEGER", "NULL"}, {N(), "TEXT", "NULL"}, {N(), "BLOB", "NULL"},
  };
  for (const Case& c : cases) EXPECT_EQ(show(exec_cast(c.v, c.type)), c.want) << c.v.debug() << " AS " << c.type;
}

// Casting a blob to BLOB keeps its bytes, also those that are not UTF-8 (they must not become U+FFFD).
TEST(Cast, BlobToBlobKeepsInvalidUtf8) {
  // FF never occurs in UTF-8, C3 wants a continuation byte that 28 is not, and 80 continues
  // nothing; the 00 would end a C string early.
  const Value raw = B({0xFF, 0x00, 0xC3, 0x28, 0x80});
  EXPECT_EQ(show(exec_cast(raw, "BLOB")), "B:FF00C32880");
  EXPECT_EQ(show(exec_cast(raw, "ANY")), "B:FF00C32880");
}

TEST(Cast, TextResultHasPlainSubtype) {
  // The input is already text, so a cast that handed its argument back unchanged would keep the
  // Json subtype.
  const Value json = Value::text("[1]", TextSubtype::Json);
  EXPECT_EQ(exec_cast(json, "TEXT").as_text().subtype, TextSubtype::Text);
  EXPECT_EQ(cast_to_text(json).as_text().subtype, TextSubtype::Text);
}

}  // namespace
}  // namespace quorl::core
