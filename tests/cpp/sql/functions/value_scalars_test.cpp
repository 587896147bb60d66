/*
 * These tests call the scalar SQL functions directly with C++ values, without parsing any SQL.
 * Each result is rendered by show() with a prefix for its storage class, so a comparison checks
 * the type as well as the content: "I:12" and "T:12" differ. Most cases are rows of a table whose
 * lambdas run_cases() calls one after another. Many optional SQL arguments are passed as pointers,
 * with nullptr for an absent one, so calls that use them often stand outside the tables and point
 * at named values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sql/core/functions/blob_random.hpp"
#include "sql/core/functions/cast.hpp"
#include "sql/core/functions/concat_values.hpp"
#include "sql/core/functions/quote_hex.hpp"
#include "sql/core/functions/text_case_trim.hpp"
#include "sql/core/functions/text_search.hpp"
#include "sql/core/functions/value_info.hpp"
#include "sql/core/types/value_limits.hpp"
#include "value_show.hpp"

namespace quorl::core {
namespace {

using namespace test;

// One row of a table. The call text serves only as the label of a failure and is never parsed, so
// it has to be kept in step with the lambda by hand.
struct Case {
  std::string call;
  std::function<EngineResult<Value>()> run;
  std::string want;
};

// Uses EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(show(c.run()), c.want) << c.call;
}

// instr() counts bytes only when both arguments are blobs: l is at 3 in x'C3A96C' against a blob,
// but at 2 against a text, where é is one character. Positions start at 1, and 0 means not found.
// replace() scans left to right without overlap, so 'aaa' with 'aa' replaced by 'b' gives 'ba'.
// Numbers are handled through their text form, and the result of replacing in one is a text.
TEST(ValueScalars, InstrReplaceSubstr) {
  run_cases({
      {"instr('abc','')", [] { return exec_instr(T("abc"), T("")); }, "I:1"},
      {"instr('héllo','l')", [] { return exec_instr(T("h\xC3\xA9llo"), T("l")); }, "I:3"},
      {"instr('€𝄞x','x')", [] { return exec_instr(T("\xE2\x82\xAC\xF0\x9D\x84\x9Ex"), T("x")); }, "I:3"},
      {"instr(x'C3A96C',x'6C')", [] { return exec_instr(B({0xC3, 0xA9, 0x6C}), B({0x6C})); }, "I:3"},
      {"instr(x'C3A96C','l')", [] { return exec_instr(B({0xC3, 0xA9, 0x6C}), T("l")); }, "I:2"},
      {"instr(x'0102',x'02')", [] { return exec_instr(B({1, 2}), B({2})); }, "I:2"},
      {"instr(x'01',x'0102')", [] { return exec_instr(B({1}), B({1, 2})); }, "I:0"},
      {"instr(NULL,'a')", [] { return exec_instr(N(), T("a")); }, "NULL"},
      {"instr(12345,34)", [] { return exec_instr(I(12345), I(34)); }, "I:3"},
      {"replace('abc','','x')", [] { return exec_replace(T("abc"), T(""), T("x")); }, "T:abc"},
      {"replace(123,2,9)", [] { return exec_replace(I(123), I(2), I(9)); }, "T:193"},
      {"replace('aaa','aa','b')", [] { return exec_replace(T("aaa"), T("aa"), T("b")); }, "T:ba"},
      {"replace('a',NULL,'b')", [] { return exec_replace(T("a"), N(), T("b")); }, "NULL"},
      {"substr('hello',10)", [] { return exec_substring(T("hello"), I(10), nullptr); }, "T:"},
      {"substr('hello',-2)", [] { return exec_substring(T("hello"), I(-2), nullptr); }, "T:lo"},
      {"substr(NULL,1)", [] { return exec_substring(N(), I(1), nullptr); }, "NULL"},
      {"substr(12345,2)", [] { return exec_substring(I(12345), I(2), nullptr); }, "T:2345"},
      {"substr('abc','2')", [] { return exec_substring(T("abc"), T("2"), nullptr); }, "T:bc"},
      {"substr('abc',NULL)", [] { return exec_substring(T("abc"), N(), nullptr); }, "NULL"},
      {"substr('h\xC3\xA9llo',2,2)",
       [] {
         // The length is passed by address, so it lives in a local that outlasts the call.
         const Value two = I(2);
         return exec_substring(T("h\xC3\xA9llo"), I(2), &two);
       },
       "T:\xC3\xA9l"},
      {"substr(x'C3A9',2)", [] { return exec_substring(B({0xC3, 0xA9}), I(2), nullptr); }, "B:A9"},
  });
  // Start and length at the 64-bit limits saturate instead of wrapping.
  const Value len_neg = I(-2), len_zero_pos = I(2), three = I(3), huge = I(INT64_MAX), tiny = I(INT64_MIN);
  EXPECT_EQ(show(exec_substring(T("hello"), I(2), &three)), "T:ell");
  // A negative length takes the characters before the start: the two before position 3 are "he".
  EXPECT_EQ(show(exec_substring(T("hello"), I(3), &len_neg)), "T:he");
  // Position 0 lies just before the first character and uses up one of the two places, so only "h"
  // is left.
  EXPECT_EQ(show(exec_substring(T("hello"), I(0), &len_zero_pos)), "T:h");
  // Counted from the end, the start is position 6 - 2^63. Adding the length 2^63 - 1 puts the
  // exclusive end at position 5, so positions 1 to 4 remain: "hell".
  EXPECT_EQ(show(exec_substring(T("hello"), tiny, &huge)), "T:hell");
  EXPECT_EQ(show(exec_substring(T("hello"), huge, &huge)), "T:");
  // The magnitude of INT64_MIN does not fit in a signed 64-bit integer, so plain negation of this
  // length would overflow. The result is everything before position 2.
  EXPECT_EQ(show(exec_substring(T("hello"), I(2), &tiny)), "T:h");
  const Value text_two = T("2"), real_two = F(2.0);
  // A text or a real that holds a whole number works as start or length just as the integer does.
  EXPECT_EQ(show(exec_substring(T("hello"), I(2), &text_two)), "T:el");
  EXPECT_EQ(show(exec_substring(T("hello"), real_two, &real_two)), "T:el");
}

// Case mapping follows the full Unicode rules, so the length can change: ß becomes SS, and İ
// becomes i plus a combining dot. Sigma depends on its place, with the final form at the end of a
// word and the ordinary one before another letter. Numbers and blobs come back from upper() and
// lower() with their type unchanged.
TEST(ValueScalars, CaseAndTrim) {
  const Value zero = T("0"), null_set = N(), a = T("a");
  run_cases({
      {"upper('straße')", [] { return exec_upper(T("stra\xC3\x9F" "e")); }, "T:STRASSE"},
      {"lower('ΟΔΟΣ')", [] { return exec_lower(T("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3")); },
       "T:\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},
      {"lower('ΣA')", [] { return exec_lower(T("\xCE\xA3" "A")); }, "T:\xCF\x83" "a"},
      {"lower('İ')", [] { return exec_lower(T("\xC4\xB0")); }, "T:i\xCC\x87"},
      {"upper(1.5)", [] { return exec_upper(F(1.5)); }, "F:1.5"},
      {"lower(x'41')", [] { return exec_lower(B({0x41})); }, "B:41"},
      {"trim('  a  ')", [] { return exec_trim(T("  a  "), nullptr); }, "T:a"},
      {"ltrim(nbsp a)", [] { return exec_ltrim(T("\xC2\xA0\t a "), nullptr); }, "T:a "},
      {"rtrim(' a\\u3000')", [] { return exec_rtrim(T(" a\xE3\x80\x80"), nullptr); }, "T: a"},
      {"trim(12)", [] { return exec_trim(I(12), nullptr); }, "I:12"},
  });
  // With a set the integer is trimmed as text and the result is a text, whereas trim(12) without a
  // set stays an integer.
  EXPECT_EQ(show(exec_trim(I(12300), &zero)), "T:123");
  // A NULL set leaves the text as it is and does not make the result NULL. A NULL value does, as
  // the last of these three cases shows.
  EXPECT_EQ(show(exec_ltrim(T("xxa"), &null_set)), "T:xxa");
  EXPECT_EQ(show(exec_rtrim(B({0}), &a)), "B:00");
  EXPECT_EQ(show(exec_trim(N(), &a)), "NULL");
  const Value accents = T("\xC3\xA9" "x");  // the set {é, x}
  // The set holds characters in no particular order: x and é go from the front, é from the back,
  // and trimming stops at the first character outside the set.
  EXPECT_EQ(show(exec_trim(T("x\xC3\xA9" "ab\xC3\xA9"), &accents)), "T:ab");
  // A set character must match whole: the lead byte of é alone does not remove é.
  const Value lead_byte = T("\xC3");
  EXPECT_EQ(show(exec_trim(T("\xC3\xA9"), &lead_byte)), "T:\xC3\xA9");
}

// quote(NULL) is the text NULL, while hex(NULL) is a real NULL. hex() of a number encodes its
// decimal text, so 255 gives the codes of '2', '5' and '5'. unhex() reports bad input, such as an
// odd digit count or a character that is no hex digit, as NULL and not as an error. Texts with a
// NUL are built with an explicit length, because a bare C string would end at it.
TEST(ValueScalars, QuoteHexUnhex) {
  run_cases({
      {"quote(it's)", [] { return exec_quote(T("it's")); }, "T:'it''s'"},
      {"quote(a NUL b)", [] { return exec_quote(T(std::string("a\0b", 3))); }, "T:concat('a',char(0),'b')"},
      {"quote(1.5)", [] { return exec_quote(F(1.5)); }, "T:1.5"},
      {"quote(2.0)", [] { return exec_quote(F(2.0)); }, "T:2.0"},
      {"quote(-3)", [] { return exec_quote(I(-3)); }, "T:-3"},
      {"quote(NULL)", [] { return exec_quote(N()); }, "T:NULL"},
      {"quote(x'0AFF')", [] { return exec_quote(B({0x0A, 0xFF})); }, "T:X'0AFF'"},
      {"hex(NULL)", [] { return exec_hex(N()); }, "NULL"},
      {"hex('')", [] { return exec_hex(T("")); }, "T:"},
      {"hex(255)", [] { return exec_hex(I(255)); }, "T:323535"},
      {"hex(x'00ff')", [] { return exec_hex(B({0, 0xFF})); }, "T:00FF"},
      {"unhex('0a0B')", [] { return exec_unhex(T("0a0B"), nullptr); }, "B:0A0B"},
      {"unhex('abc')", [] { return exec_unhex(T("abc"), nullptr); }, "NULL"},
      {"unhex('0g')", [] { return exec_unhex(T("0g"), nullptr); }, "NULL"},
      {"unhex('')", [] { return exec_unhex(T(""), nullptr); }, "B:"},
      {"unhex('é0')", [] { return exec_unhex(T("\xC3\xA9"), nullptr); }, "NULL"},
      {"unhex(NULL)", [] { return exec_unhex(N(), nullptr); }, "NULL"},
  });
  const Value space = T(" "), one = I(1), null_set = N();
  // Characters of the set are skipped around and between byte pairs, but not between the two
  // digits of one byte, which is why '0 a' gives NULL below.
  EXPECT_EQ(show(exec_unhex(T("  0a  "), &space)), "B:0A");
  EXPECT_EQ(show(exec_unhex(T("0a 0b"), &space)), "B:0A0B");
  EXPECT_EQ(show(exec_unhex(T("0 a"), &space)), "NULL");
  // With the integer 1 or NULL as the set the result is NULL, although '0a' would decode by
  // itself.
  EXPECT_EQ(show(exec_unhex(T("0a"), &one)), "NULL");
  EXPECT_EQ(show(exec_unhex(T("0a"), &null_set)), "NULL");
}

// For a text, length() counts characters up to the first NUL, while octet_length() counts all
// bytes: é, NUL, b gives 1 and 4. For a blob, length() counts bytes, zeros included. unicode(65)
// reads the text '65' and returns 54, the code of '6'. nullif() treats 1 and 1.0 as equal, but not
// the text '1' and the integer 1.
TEST(ValueScalars, LengthUnicodeTypeofNullif) {
  run_cases({
      {"length('héllo')", [] { return exec_length(T("h\xC3\xA9llo")); }, "I:5"},
      {"octet_length('héllo')", [] { return exec_octet_length(T("h\xC3\xA9llo")); }, "I:6"},
      {"length(x'0001')", [] { return exec_length(B({0, 1})); }, "I:2"},
      {"length('é\\0b')", [] { return exec_length(T(std::string("\xC3\xA9\0b", 4))); }, "I:1"},
      {"octet_length('é\\0b')", [] { return exec_octet_length(T(std::string("\xC3\xA9\0b", 4))); }, "I:4"},
      {"length(NULL)", [] { return exec_length(N()); }, "NULL"},
      {"length(-1.5)", [] { return exec_length(F(-1.5)); }, "I:4"},
      {"unicode('')", [] { return exec_unicode(T("")); }, "NULL"},
      {"unicode(65)", [] { return exec_unicode(I(65)); }, "I:54"},
      {"unicode('é')", [] { return exec_unicode(T("\xC3\xA9")); }, "I:233"},
      {"unicode(x'')", [] { return exec_unicode(B({})); }, "NULL"},
      {"typeof(1.0)", [] { return exec_typeof(F(1.0)); }, "T:real"},
      {"typeof(x'')", [] { return exec_typeof(B({})); }, "T:blob"},
      {"typeof(NULL)", [] { return exec_typeof(N()); }, "T:null"},
      {"nullif(1,1.0)", [] { return exec_nullif(I(1), F(1.0)); }, "NULL"},
      {"nullif('1',1)", [] { return exec_nullif(T("1"), I(1)); }, "T:1"},
      {"nullif(NULL,NULL)", [] { return exec_nullif(N(), N()); }, "NULL"},
      {"likely('x')", [] { return exec_likely(T("x")); }, "T:x"},
  });
}

TEST(ValueScalars, Soundex) {
  struct S { Value v; const char* want; };
  // Neighbours with the same digit count once, and the first letter takes part: in Pfister the f
  // shares P's digit and is dropped. An h does not separate such letters, so s and c in Ashcraft
  // give a single 2, but a vowel does, so z and k in Tymczak give two. Short codes are filled with
  // zeros. Non-letters, numbers and NULL give ?000, and only the empty text gives 0000.
  const S cases[] = {
      {T("Robert"), "T:R163"}, {T("Rupert"), "T:R163"}, {T("Tymczak"), "T:T522"}, {T("Pfister"), "T:P236"},
      {T("Ashcraft"), "T:A261"}, {T("Lloyd"), "T:L300"}, {T(""), "T:0000"}, {T("O'Hara"), "T:?000"},
      {T("Lee Ann"), "T:?000"}, {I(5), "T:?000"}, {N(), "T:?000"}, {T("a"), "T:A000"},
  };
  for (const S& c : cases) EXPECT_EQ(show(exec_soundex(c.v)), c.want) << c.v.debug();
}

// The size is converted leniently: blanks and a plus sign before the digits are accepted, a
// fraction is cut off (2.9 gives two bytes), and text without a number or NULL counts as zero. For
// zeroblob() zero and negative sizes mean an empty blob.
TEST(ValueScalars, ZeroblobRandomblobRandom) {
  run_cases({
      {"zeroblob(-5)", [] { return exec_zeroblob(I(-5)); }, "B:"},
      {"zeroblob('abc')", [] { return exec_zeroblob(T("abc")); }, "B:"},
      {"zeroblob('+3')", [] { return exec_zeroblob(T("+3")); }, "B:000000"},
      {"zeroblob(' 3')", [] { return exec_zeroblob(T(" 3")); }, "B:000000"},
      {"zeroblob(2.9)", [] { return exec_zeroblob(F(2.9)); }, "B:0000"},
      {"zeroblob(NULL)", [] { return exec_zeroblob(N()); }, "B:"},
      // Sizes beyond the engine's value length are refused before anything is allocated.
      {"zeroblob(huge)", [] { return exec_zeroblob(I(INT64_MAX)); }, "E:Runtime error: string or blob too big"},
      {"zeroblob(1e300)", [] { return exec_zeroblob(F(1e300)); }, "E:Runtime error: string or blob too big"},
      {"randomblob(huge)", [] { return exec_randomblob(T("9223372036854775807")); },
       "E:Runtime error: string or blob too big"},
  });
  // The smallest length past the limit, so a check that is off by one would show here.
  EXPECT_EQ(exec_zeroblob(I(static_cast<std::int64_t>(kMaxValueLength) + 1)).ok(), false);
  // randomblob() never goes below one byte: sizes for which zeroblob() returns an empty blob give
  // a single byte here.
  for (const Value& n : {I(0), I(-3), N(), T("x"), B({})}) EXPECT_EQ(exec_randomblob(n)->as_blob().size(), 1u);
  EXPECT_EQ(exec_randomblob(I(64))->as_blob().size(), 64u);
  // Sixty-four random 64-bit integers are not all equal.
  const std::int64_t first = exec_random()->as_integer();
  // The loop stops at the first draw that differs, so a false failure would need 64 further draws
  // all equal to the first.
  bool differs = false;
  for (int i = 0; i < 64 && !differs; ++i) differs = exec_random()->as_integer() != first;
  EXPECT_TRUE(differs);
}

// NULL wins over everything, a blob included. Two blobs join to a blob, and a blob beside another
// type gives a text whose bytes are taken over unchanged, even a 0xFF that is not UTF-8. The
// optional third argument is an inclusive limit on the length: 3 + 2 bytes fit within 5, and 3 + 3
// do not. The expected text for 1e20 comes from cast_to_text(), which ties the two functions
// together without fixing the digits here.
TEST(ValueScalars, ConcatValues) {
  run_cases({
      // A real is written as CAST(x AS TEXT) writes it, the same beside a blob or not.
      {"1 || 2.0", [] { return concat_values(I(1), F(2.0)); }, "T:12.0"},
      {"1.5 || 'a'", [] { return concat_values(F(1.5), T("a")); }, "T:1.5a"},
      {"'a' || NULL", [] { return concat_values(T("a"), N()); }, "NULL"},
      {"NULL || x'41'", [] { return concat_values(N(), B({0x41})); }, "NULL"},
      {"x'41' || x'42'", [] { return concat_values(B({0x41}), B({0x42})); }, "B:4142"},
      {"x'41' || 1.0", [] { return concat_values(B({0x41}), F(1.0)); }, "T:A1.0"},
      {"1e20 || ''", [] { return concat_values(F(1e20), T("")); }, "T:" + cast_to_text(F(1e20)).display_text()},
      {"0.1 || ''", [] { return concat_values(F(0.1), T("")); }, "T:0.1"},
      // The limit is checked before the value is built.
      {"'abc' || 'de' within 5", [] { return concat_values(T("abc"), T("de"), 5); }, "T:abcde"},
      {"'abc' || 'def' within 5", [] { return concat_values(T("abc"), T("def"), 5); },
       "E:Runtime error: string or blob too big"},
      {"-3 || x'FF'", [] { return concat_values(I(-3), B({0xFF})); }, "T:-3\xFF"},
  });
}

}  // namespace
}  // namespace quorl::core
