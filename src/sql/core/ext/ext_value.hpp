// ExtValue: the value that crosses the extension interface: a 32-bit type code (0 Null, 1 Integer,
// 2 Float, 3 Text, 4 Blob, 5 Error) and its payload. Text and blobs are owned by the value.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quorl::core {

enum class ExtValueType : std::int32_t { Null = 0, Integer = 1, Float = 2, Text = 3, Blob = 4, Error = 5 };

// Text of the extension interface: the bytes, a 32-bit length (the byte count) and a subtype (0 plain).
struct ExtText {
  std::string bytes;
  std::uint32_t subtype = 0;
  std::uint32_t length() const noexcept { return static_cast<std::uint32_t>(bytes.size()); }
};

class ExtValue {
 public:
  ExtValue() = default;
  static ExtValue null() { return ExtValue(); }
  static ExtValue integer(std::int64_t i) { return ExtValue(ExtValueType::Integer, Payload(std::in_place_index<1>, i)); }
  static ExtValue real(double d) { return ExtValue(ExtValueType::Float, Payload(std::in_place_index<2>, d)); }
  // Takes ownership of the text (spare capacity trimmed); subtype 0.
  static ExtValue from_text(std::string text) {
    text.shrink_to_fit();
    return ExtValue(ExtValueType::Text, Payload(std::in_place_index<3>, ExtText{std::move(text), 0}));
  }
  // Takes ownership of the bytes (spare capacity trimmed).
  static ExtValue from_blob(std::vector<std::uint8_t> bytes) {
    bytes.shrink_to_fit();
    return ExtValue(ExtValueType::Blob, Payload(std::in_place_index<4>, std::move(bytes)));
  }

  ExtValueType type() const noexcept { return type_; }
  std::int32_t type_code() const noexcept { return static_cast<std::int32_t>(type_); }
  // requires: the matching type
  std::int64_t as_integer() const { return std::get<1>(payload_); }
  double as_float() const { return std::get<2>(payload_); }
  const ExtText& as_text() const { return std::get<3>(payload_); }
  const std::vector<std::uint8_t>& as_blob() const { return std::get<4>(payload_); }

 private:
  using Payload = std::variant<std::monostate, std::int64_t, double, ExtText, std::vector<std::uint8_t>>;
  ExtValue(ExtValueType type, Payload p) : type_(type), payload_(std::move(p)) {}
  ExtValueType type_ = ExtValueType::Null;
  Payload payload_;
};

}  // namespace quorl::core
