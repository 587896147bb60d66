// Test helpers: short constructors for values and a compact rendering that tables of cases compare
// against: "NULL", "I:5", "F:1.5" (shortest round-trip form), "T:abc", "B:0A0B", "E:<error text>".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "common/numbers.hpp"
#include "sql/core/error.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core::test {

inline Value N() { return Value::null(); }
inline Value I(std::int64_t i) { return Value::integer(i); }
inline Value F(double d) { return Value::real(d); }
inline Value T(std::string s) { return Value::text(std::move(s)); }
inline Value B(std::initializer_list<std::uint8_t> bytes) { return Value::blob(Blob(bytes)); }

inline std::string show(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Null: return "NULL";
    case ValueKind::Integer: return "I:" + meridra::common::format_int(v.as_integer());
    case ValueKind::Float: return "F:" + meridra::common::format_shortest_point(v.as_float());
    case ValueKind::Text: return "T:" + std::string(v.text_bytes());
    case ValueKind::Blob: {
      std::string out = "B:";
      for (std::uint8_t b : v.as_blob()) {
        out.push_back("0123456789ABCDEF"[b >> 4]);
        out.push_back("0123456789ABCDEF"[b & 15]);
      }
      return out;
    }
  }
  return "?";
}

inline std::string show(const EngineResult<Value>& r) { return r.ok() ? show(*r) : "E:" + r.error().to_string(); }

}  // namespace quorl::core::test
