// The UUID text forms shared by the UUID extension and the compatibility layer: the one written form,
// and which forms each reader takes back.
#include "sql/core/types/uuid_text.hpp"

#include <gtest/gtest.h>

namespace quorl::core {
namespace {

// Bytes 0x00, 0x11, ..., 0xff: every digit value appears, and a nibble swap would show.
constexpr Uuid kBytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
constexpr const char* kText = "00112233-4455-6677-8899-aabbccddeeff";

TEST(UuidText, WrittenLowercaseInGroupsOf8_4_4_4_12) {
  EXPECT_EQ(format_uuid(kBytes), kText);
  EXPECT_EQ(format_uuid(Uuid{}), "00000000-0000-0000-0000-000000000000");
}

TEST(UuidText, FormsEachReaderTakes) {
  struct Case { std::string text; bool hyphenated; bool any_form; };
  const Case cases[] = {
      {kText, true, true},
      {"00112233-4455-6677-8899-AABBCCDDEEFF", true, true},
      {"00112233445566778899aabbccddeeff", false, true},
      {std::string("{") + kText + "}", false, true},
      {std::string("urn:uuid:") + kText, false, true},
      {std::string("URN:UUID:") + kText, false, false},
      {"00112233-4455-6677-8899-aabbccddeef", false, false},     // 35 characters
      {"00112233-4455-6677-8899-aabbccddeeff0", false, false},   // 37
      {"0011223-34455-6677-8899-aabbccddeeff", false, false},    // a hyphen out of place
      {"00112233x4455-6677-8899-aabbccddeeff", false, false},
      {"00112233-4455-6677-8899-aabbccddeefg", false, false},
      {"+0112233-4455-6677-8899-aabbccddeeff", false, false},    // a sign is no digit
      {"00112233-4455-6677-8899-aabbccddee-f", false, false},
      {"{00112233445566778899aabbccddeeff}", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    const std::optional<Uuid> want = std::optional<Uuid>(kBytes);
    EXPECT_EQ(parse_hyphenated_uuid(c.text), c.hyphenated ? want : std::nullopt) << c.text;
    EXPECT_EQ(parse_uuid(c.text), c.any_form ? want : std::nullopt) << c.text;
  }
}

}  // namespace
}  // namespace quorl::core
