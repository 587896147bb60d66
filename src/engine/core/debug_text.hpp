// Debug texts of engine records: the record's name and its fields in declaration order,
// e.g. "ExactTmerc { qn: 0.9996, zb: -0.0, cgb: [..] }".
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace meridra::engine {

class DebugText {
 public:
  explicit DebugText(std::string_view name) : text_(name) {}

  DebugText& field(std::string_view name, double v);
  DebugText& field(std::string_view name, bool v);
  DebugText& field(std::string_view name, int v);
  DebugText& field(std::string_view name, long long v);
  DebugText& field(std::string_view name, std::span<const double> v);
  template <std::size_t N>
  DebugText& field(std::string_view name, const std::array<double, N>& v) {
    return field(name, std::span<const double>(v));
  }
  DebugText& field(std::string_view name, const std::vector<double>& v) {
    return field(name, std::span<const double>(v));
  }
  DebugText& field(std::string_view name, const std::optional<double>& v);
  // A field whose value is already a debug text (a nested record, an enumeration's variant name).
  DebugText& raw(std::string_view name, std::string_view text);

  std::string str() const;

 private:
  DebugText& open_field(std::string_view name);
  std::string text_;
  bool has_fields_ = false;
};

// Number form of debug texts: shortest round trip, integral values keep ".0".
std::string debug_number(double v);

}  // namespace meridra::engine
