// WrapperValue: the engine wrapper's own value, five kinds in this order: Null, Integer, Real, Text,
// Blob. Engine values map onto it kind for kind (a text's JSON subtype is not kept).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace strellum {

class WrapperValue {
 public:
  enum class Kind : std::uint8_t { Null = 0, Integer = 1, Real = 2, Text = 3, Blob = 4 };
  using Storage = std::variant<std::monostate, std::int64_t, double, std::string, std::vector<std::uint8_t>>;

  WrapperValue() = default;
  static WrapperValue null() { return WrapperValue(); }
  static WrapperValue integer(std::int64_t i) { return WrapperValue(Storage(std::in_place_index<1>, i)); }
  static WrapperValue real(double d) { return WrapperValue(Storage(std::in_place_index<2>, d)); }
  static WrapperValue text(std::string s) { return WrapperValue(Storage(std::in_place_index<3>, std::move(s))); }
  static WrapperValue blob(std::vector<std::uint8_t> b) {
    return WrapperValue(Storage(std::in_place_index<4>, std::move(b)));
  }

  Kind kind() const noexcept { return static_cast<Kind>(v_.index()); }
  // requires: the matching kind
  std::int64_t as_integer() const { return std::get<1>(v_); }
  double as_real() const { return std::get<2>(v_); }
  const std::string& as_text() const { return std::get<3>(v_); }
  const std::vector<std::uint8_t>& as_blob() const { return std::get<4>(v_); }

  bool operator==(const WrapperValue&) const = default;

 private:
  explicit WrapperValue(Storage s) : v_(std::move(s)) {}
  Storage v_;
};

}  // namespace strellum
