/*
 * Builds one-line record texts by appending to a single string. Each field call writes the
 * separator and name through open_field, then the value, and returns the same object so that calls
 * chain. Fields come out in the order of the calls.
 */
#include "engine/core/debug_text.hpp"

#include "common/numbers.hpp"

namespace meridra::engine {

std::string debug_number(double v) { return common::format_shortest_point(v); }

DebugText& DebugText::open_field(std::string_view name) {
  text_ += has_fields_ ? ", " : " { ";
  has_fields_ = true;
  text_ += name;
  text_ += ": ";
  return *this;
}

DebugText& DebugText::field(std::string_view name, double v) {
  open_field(name);
  text_ += debug_number(v);
  return *this;
}

DebugText& DebugText::field(std::string_view name, bool v) {
  open_field(name);
  text_ += v ? "true" : "false";
  return *this;
}

// Without this overload an int argument would be ambiguous between double, bool and long long.
DebugText& DebugText::field(std::string_view name, int v) { return field(name, static_cast<long long>(v)); }

DebugText& DebugText::field(std::string_view name, long long v) {
  open_field(name);
  text_ += common::format_int(v);
  return *this;
}

DebugText& DebugText::field(std::string_view name, std::span<const double> v) {
  open_field(name);
  text_ += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) text_ += ", ";
    text_ += debug_number(v[i]);
  }
  text_ += ']';
  return *this;
}

DebugText& DebugText::field(std::string_view name, const std::optional<double>& v) {
  open_field(name);
  text_ += v ? "Some(" + debug_number(*v) + ")" : std::string("None");
  return *this;
}

DebugText& DebugText::raw(std::string_view name, std::string_view text) {
  open_field(name);
  text_ += text;
  return *this;
}

// The closing brace goes on a copy, so str() can be called again or followed by more fields; a
// record without fields gives its bare name.
std::string DebugText::str() const { return has_fields_ ? text_ + " }" : text_; }

}  // namespace meridra::engine
