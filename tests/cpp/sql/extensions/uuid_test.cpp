/*
 * Calls the UUID functions directly and checks their results by bit layout, by round trip and by
 * refusal. Random output cannot be compared with a fixed value, so the generators are judged by
 * their version and variant bits, their time field and their distinctness. The conversions use one
 * known UUID in several spellings. Results are owned by the value that call returns, and arguments
 * are released by the call that takes them. The last tests cover missing arguments and the
 * registered names.
 */
#include "sql/extensions/uuid/uuid_extension.hpp"

#include <set>

#include "ext_test_util.hpp"
#include "sql/core/ext/extension_registry.hpp"
#include "sql/core/ext/registration.hpp"
#include "sql/extensions/uuid/uuid_codec.hpp"

namespace quorl::core {
namespace {

using ext_test::blob;
using ext_test::call;
using ext_test::describe;
using ext_test::text;

// Copies the bytes out, so they stay usable after the result that owns them is gone.
std::vector<std::uint8_t> bytes_of(const UniqueExtValue& v) {
  auto b = v->blob();
  return {b.begin(), b.end()};
}

TEST(UuidExtension, RandomVersion4) {
  std::set<std::string> seen;
  for (int k = 0; k < 50; ++k) {
    auto s = call(uuid4_str, {});
    ASSERT_EQ(s->type(), ExtValueType::Text);
    // A copy, because text() only views memory that s owns.
    const std::string t(s->text());
    ASSERT_EQ(t.size(), 36u);
    // Index 14 is the first digit of the third group and holds the version. Index 19 starts the
    // fourth group; its top two bits must be 10, which leaves 8, 9, a or b.
    EXPECT_EQ(t[14], '4');
    EXPECT_NE(std::string("89ab").find(t[19]), std::string::npos);
    EXPECT_EQ(parse_uuid(t).has_value(), true);
    seen.insert(t);
  }
  // So many bits are random that a repeat among 50 draws points to a broken generator, not to
  // chance.
  EXPECT_EQ(seen.size(), 50u);
  auto b = call(uuid4_blob, {ExtValue::integer(1)});  // arguments are ignored
  ASSERT_EQ(b->blob().size(), 16u);
  // The same two marks in binary form: the high half of byte 6 is the version and the top two bits
  // of byte 8 are the variant.
  EXPECT_EQ(b->blob()[6] >> 4, 4);
  EXPECT_EQ(b->blob()[8] >> 6, 2);
}

TEST(UuidExtension, Version7Timestamps) {
  auto b = call(uuid7, {ExtValue::integer(1700000000)});
  ASSERT_EQ(b->blob().size(), 16u);
  const std::vector<std::uint8_t> u = bytes_of(b);
  const std::uint64_t ms = 1700000000ull * 1000;
  // The first six bytes hold the milliseconds, high byte first. 1700000000000 is 0x018BCFE56800,
  // so the bytes run from 01 to 00 and the text starts with 018bcfe5-6800.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(u[i], static_cast<std::uint8_t>(ms >> (40 - 8 * i)));
  EXPECT_EQ(u[6] >> 4, 7);
  EXPECT_EQ(describe(call(uuid7_ts, {blob(u)}).get()), "Integer " + std::to_string(ms));

  // The text forms of an integer and of the same number written as text share the 48-bit time.
  const std::string a(call(uuid7_str, {ExtValue::integer(1700000000)})->text());
  const std::string c(call(uuid7_str, {text("1700000000")})->text());
  // Thirteen characters are twelve hex digits and a dash, which is the whole time field; the two
  // results need not agree after that.
  EXPECT_EQ(a.substr(0, 13), c.substr(0, 13));
  EXPECT_EQ(describe(call(uuid7_ts, {text(a)}).get()), "Integer " + std::to_string(ms));

  // Zero is a valid integer timestamp; the current time without arguments.
  EXPECT_EQ(describe(call(uuid7_ts, {call(uuid7, {ExtValue::integer(0)}).release()}).get()), "Integer 0");
  EXPECT_EQ(call(uuid7_str, {ExtValue::integer(0)})->text().substr(0, 13), "00000000-0000");
  const std::string now(call(uuid7_str, {})->text());
  // The bound is a moment in 2020, low enough for any machine with a roughly correct clock.
  EXPECT_GT(uuid_millis(*parse_uuid(now)), 1600000000000ull);
}

TEST(UuidExtension, Version7Refusals) {
  struct Case { ScalarFunction f; std::vector<ExtValue> args; const char* want; };
  // Seconds are multiplied by 1000 and must fit in 48 bits, at most 281474976710655. 281474976711
  // seconds gives 281474976711000, just too much. uuid7 answers each refusal with NULL. uuid7_str
  // separates two kinds: Error 2 for an argument that is not a whole number or overflows 64 bits,
  // and Error 14 for a number outside the accepted range. Written as text, 0 is refused, although
  // the integer 0 is accepted.
  const std::vector<Case> cases = {
      {uuid7, {text("abc")}, "Null"},
      {uuid7, {ExtValue::real(1.5)}, "Null"},
      {uuid7, {ExtValue::null()}, "Null"},
      // Timestamps the 48-bit field cannot hold: before the epoch, or after the year 10889.
      {uuid7, {ExtValue::integer(-5)}, "Null"},
      {uuid7, {ExtValue::integer(281474976711)}, "Null"},
      {uuid7, {ExtValue::integer(std::numeric_limits<std::int64_t>::max())}, "Null"},
      {uuid7_str, {ExtValue::integer(-1)}, "Error 14: Invalid timestamp"},
      {uuid7_str, {ExtValue::integer(std::numeric_limits<std::int64_t>::min())}, "Error 14: Invalid timestamp"},
      {uuid7_str, {text("99999999999999")}, "Error 14: Invalid timestamp"},
      {uuid7_str, {text("abc")}, "Error 2"},
      {uuid7_str, {text("")}, "Error 2"},
      {uuid7_str, {text("+")}, "Error 2"},
      {uuid7_str, {text("99999999999999999999")}, "Error 2"},
      {uuid7_str, {text("0")}, "Error 14: Invalid timestamp"},
      {uuid7_str, {text("-5")}, "Error 14: Invalid timestamp"},
      {uuid7_str, {ExtValue::real(1.0)}, "Error 2"},
      {uuid7_str, {ExtValue::null()}, "Error 2"},
  };
  for (const Case& c : cases) {
    // The list is built by hand because call takes an initializer list, which cannot be made from
    // a vector.
    ExtValueList list;
    for (const ExtValue& a : c.args) list.push_back(a);
    UniqueExtValue got(c.f(static_cast<std::int32_t>(list.size()), list.data()));
    EXPECT_EQ(describe(got.get()), c.want);
  }
  // The largest second that still fits: 281474976710000 is 655 below the limit.
  EXPECT_EQ(call(uuid7_str, {text("281474976710")})->type(), ExtValueType::Text);
}

TEST(UuidExtension, Conversions) {
  const std::string lower = "0189f7e2-8c1a-7b3e-9f00-0123456789ab";
  auto b = call(uuid_blob, {text(lower)});
  ASSERT_EQ(b->blob().size(), 16u);
  const std::vector<std::uint8_t> bin = bytes_of(b);
  EXPECT_EQ(call(uuid_str, {blob(bin)})->text(), lower);
  // Upper case, braces, the urn prefix and bare hex digits must all give the same sixteen bytes.
  for (const std::string& form : {std::string("0189F7E2-8C1A-7B3E-9F00-0123456789AB"), "{" + lower + "}",
                                  "urn:uuid:" + lower, std::string("0189f7e28c1a7b3e9f000123456789ab")}) {
    EXPECT_EQ(bytes_of(call(uuid_blob, {text(form)})), bin) << form;
  }
  // A version-4 UUID still yields its first 48 bits.
  EXPECT_EQ(describe(call(uuid7_ts, {text("12345678-9abc-4def-8000-000000000000")}).get()),
            "Integer " + std::to_string(0x123456789abcull));

  struct Case { ScalarFunction f; ExtValue arg; const char* want; };
  // uuid_str takes any sixteen bytes, even as text: the letter a is 0x61, so the result starts
  // with 61. The bad texts are one digit short, have a wrong separator, or end in a letter that is
  // not a hex digit.
  const std::vector<Case> cases = {
      {uuid_str, blob(std::vector<std::uint8_t>(15, 1)), "Null"},
      {uuid_str, blob(std::vector<std::uint8_t>(17, 1)), "Null"},
      {uuid_str, text("abcdefghijklmnop"), "Text 61626364-6566-6768-696a-6b6c6d6e6f70"},
      {uuid_str, ExtValue::integer(1), "Null"},
      {uuid_blob, blob(bin), "Null"},
      {uuid_blob, text("0189f7e2-8c1a-7b3e-9f00-0123456789a"), "Null"},
      {uuid_blob, text("0189f7e2x8c1a-7b3e-9f00-0123456789ab"), "Null"},
      {uuid_blob, text("0189f7e2-8c1a-7b3e-9f00-0123456789ag"), "Null"},
      {uuid7_ts, blob(std::vector<std::uint8_t>(15, 1)), "Null"},
      {uuid7_ts, text("not a uuid"), "Null"},
      {uuid7_ts, ExtValue::real(1), "Null"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(call(c.f, {c.arg}).get()), c.want);
}

// Functions that read an argument return NULL without one instead of reading past the array.
TEST(UuidExtension, NoArguments) {
  for (ScalarFunction f : {uuid7_ts, uuid_str, uuid_blob}) {
    EXPECT_EQ(describe(UniqueExtValue(f(0, nullptr)).get()), "Null");
    ExtValue one = ExtValue::integer(1);
    EXPECT_EQ(describe(UniqueExtValue(f(0, &one)).get()), "Null");
    EXPECT_EQ(describe(UniqueExtValue(f(-3, &one)).get()), "Null");
  }
  // uuid7 can work without an argument, so a null array yields a new UUID instead of NULL,
  // whatever the count says.
  EXPECT_EQ(UniqueExtValue(uuid7(1, nullptr))->blob().size(), 16u);
}

TEST(UuidExtension, Registration) {
  ExtensionRegistry registry;
  const ExtensionApi api = registration_api(registry);
  ASSERT_EQ(register_uuid_extension(&api), 0);
  for (const char* name : {"uuid4_str", "gen_random_uuid", "uuid4", "uuid7_str", "uuid7", "uuid7_timestamp_ms",
                           "uuid_str", "uuid_blob"}) {
    EXPECT_NE(registry.find_function(name), nullptr) << name;
  }
  // Equal to the number of names looked up above, so a new registration must be added to that list
  // too.
  EXPECT_EQ(registry.function_count(), 8u);
  EXPECT_EQ(std::get<ExternalScalar>(registry.find_function("gen_random_uuid")->implementation).call, uuid4_str);
  ext_test::expect_refusals_reported(register_uuid_extension, register_uuid4_str, api);
}

}  // namespace
}  // namespace quorl::core
