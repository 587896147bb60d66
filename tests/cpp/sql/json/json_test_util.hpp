// Shared helpers of the JSON tests: JSONB from JSON text and back, byte literals.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "sql/core/json/conversion.hpp"
#include "sql/core/json/jsonb/writer.hpp"

namespace quorl::core::json_test {

// A text that does not parse marks the test as failed but still returns an empty value, so the
// caller runs on.
inline JsonbValue jsonb(std::string_view text) {
  auto r = parse_complete_json(text);
  EXPECT_TRUE(r.ok()) << "does not parse: " << text;
  return r.ok() ? std::move(r).value() : JsonbValue{};
}

// Returns the error as text too, so that a comparison with the wanted JSON fails and shows the
// reason.
inline std::string text_of(JsonbBytes b) {
  auto r = jsonb_to_json_text(b);
  return r.ok() ? std::move(r).value() : "<error: " + r.error().message() + ">";
}

// Takes ints so that numbers and characters can be mixed, as in {0x13, '1'}; each is cut to its
// low eight bits.
inline JsonbValue bytes(std::initializer_list<int> list) {
  JsonbValue out;
  for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

inline JsonbValue bytes_of(std::string_view s) { return JsonbValue(s.begin(), s.end()); }

inline std::string error_text(const EngineError& e) { return e.message(); }

}  // namespace quorl::core::json_test
