/*
 * Converts vectors between SQL values, raw element bytes and text, and measures the angle between
 * two of them. A blob is classified by its length and last byte, while a text is split at commas
 * and parsed in the requested width; both end as a VectorValue holding little-endian bytes.
 * Printing and distance decode those bytes again one element at a time. The count in `dims` bounds
 * the distance loops, so it must not exceed the whole elements in `data`.
 */
#include "sql/core/vector/vector_types.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "common/numbers.hpp"
#include "common/unicode.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;

Err<EngineError> conversion_error(const char* message) {
  return Err{EngineError(EngineError::Kind::ConversionError, message)};
}

// Assembles the value byte by byte, lowest first, so neither the host's byte order nor the
// alignment of `p` matters. Bytes 00 00 80 3F give 0x3F800000, which is 1.0f. The cast to U
// precedes the shift because a promoted int could not be shifted by 32 or more. The caller
// guarantees sizeof(F) readable bytes.
template <class F>
F load(const std::uint8_t* p) {
  using U = std::conditional_t<sizeof(F) == 4, std::uint32_t, std::uint64_t>;
  U u = 0;
  for (std::size_t i = 0; i < sizeof(F); ++i) u |= static_cast<U>(p[i]) << (8 * i);
  return std::bit_cast<F>(u);
}

// Inverse of load: appends the lowest byte first, so 1.0f is stored as 00 00 80 3F on either kind
// of host.
template <class F>
void store(std::vector<std::uint8_t>& out, F value) {
  using U = std::conditional_t<sizeof(F) == 4, std::uint32_t, std::uint64_t>;
  const U u = std::bit_cast<U>(value);
  for (std::size_t i = 0; i < sizeof(F); ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

std::size_t element_size(VectorType t) { return t == VectorType::Float32 ? 4 : 8; }

// One element text as a finite float of the requested width, correctly rounded from the decimal.
template <class F>
std::optional<F> parse_element(std::string_view text) {
  // std::from_chars takes no leading plus sign, so one is removed here; a second one is refused on
  // the next line.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  F value{};
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // The whole text must be consumed, so "1x" is refused. This can precede the range check because
  // from_chars moves the pointer past the number even when it is out of range.
  if (ptr != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too small for the type reads as a signed zero; too large is no finite element.
    std::optional<double> d = meridra::common::parse_double(text);
    // The double tells the two range failures apart: as a 32-bit element, "1e-50" is below 1 and
    // becomes zero, while "1e50" is refused.
    if (!d || std::fabs(*d) >= 1.0) return std::nullopt;
    value = std::signbit(*d) ? F(-0.0) : F(0.0);
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  // from_chars also accepts spellings such as "inf" and "nan", which are not allowed as elements.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// Consumes `inner` up to one comma per round. For "1, 2.5" it stores 1, drops "1,", then finds no
// comma and stores 2.5, leaving dims at 2. A trailing comma, as in "1,", leaves an empty last
// element, which fails the whole vector.
template <class F>
EngineResult<VectorValue> parse_elements(std::string_view inner, VectorType type) {
  VectorValue v{type, 0, {}};
  // A blank interior is a valid vector of no elements; without this exit the loop would refuse it
  // as an empty element.
  if (meridra::common::trim_unicode_whitespace(inner).empty()) return v;
  for (;;) {
    const std::size_t comma = inner.find(',');
    std::optional<F> e = parse_element<F>(meridra::common::trim_unicode_whitespace(inner.substr(0, comma)));
    if (!e) return conversion_error("Invalid vector value");
    store(v.data, *e);
    ++v.dims;
    if (comma == std::string_view::npos) break;
    inner.remove_prefix(comma + 1);
  }
  return v;
}

// The shortest round-trip digits of a float, written out positionally: 1e+20 becomes 1 and twenty zeros.
template <class F>
void append_element(std::string& out, F value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  char buf[64];
  // Without a precision argument to_chars gives the shortest digits that read back to the same
  // value. The longest such form of a double takes 24 characters, so the buffer cannot run out and
  // the error code can be dropped.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  (void)ec;
  const std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  const std::size_t e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  int exponent = 0;
  // Steps over a '+' in the exponent, which from_chars would refuse, leaving the exponent at 0.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exponent);
  if (!mantissa.empty() && mantissa.front() == '-') {
    out.push_back('-');
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  // digits d1 d2 ... with the point after d1, times 10^exponent.
  const int point = 1 + exponent;  // digits before the point
  // The value is below 1, so zeros fill the gap after the point: 0.025 is 2.5e-02, giving digits
  // "25" and point -1, written as "0." then "0" then "25".
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    // The digits end before the point, so zeros pad the integer part: 1500 is 1.5e+03, giving
    // digits "15" and point 4, hence two zeros.
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(point));
  }
}

// Requires equal `dims` and enough data in both vectors, which cosine_distance checks before
// calling. For (1,2) and (2,4) the dot product is 10 and the squared norms are 5 and 20, so the
// quotient is 10/10 and the distance 0.
template <class F>
EngineResult<double> cosine(const VectorValue& a, const VectorValue& b) {
  const std::size_t n = a.dims;
  // Stored blobs can hold NaN or infinity, unlike parsed texts, so both vectors are scanned before
  // anything is summed.
  for (const VectorValue* v : {&a, &b}) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!std::isfinite(load<F>(v->data.data() + i * sizeof(F)))) return conversion_error("Invalid vector value");
    }
  }
  F dot = 0, na = 0, nb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const F x = load<F>(a.data.data() + i * sizeof(F));
    const F y = load<F>(b.data.data() + i * sizeof(F));
    dot += x * y;
    na += x * x;
    nb += y * y;
  }
  // A zero norm would make the division 0/0; a vector without direction has no angle.
  if (n == 0 || na == 0 || nb == 0) return conversion_error("Invalid vector value");
  const F q = dot / std::sqrt(na * nb);
  return 1.0 - static_cast<double>(q);
}

}  // namespace

// An even length means 32-bit elements with no type byte; only an odd length has its last byte
// read as the type. So 8 bytes are two floats, 9 bytes ending in 1 are also two floats, and 9
// bytes ending in 2 are one double.
EngineResult<VectorType> vector_type_from_blob(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  if (n == 0) return conversion_error("Invalid vector value");
  if (n % 2 == 0) return VectorType::Float32;
  switch (bytes.back()) {
    case 1:
      if ((n - 1) % 4 != 0) return conversion_error("Invalid vector value");
      return VectorType::Float32;
    case 2:
      if ((n - 1) % 8 != 0) return conversion_error("Invalid vector value");
      return VectorType::Float64;
    default: return conversion_error("Invalid vector type");
  }
}

// The 64-bit form drops its type byte, so 17 bytes give 16 data bytes and 2 elements. The 32-bit
// form keeps all bytes, and integer division leaves the type byte out of the count: 9 / 4 is 2.
VectorValue vector_from_blob_bytes(std::span<const std::uint8_t> bytes, VectorType type) {
  if (type == VectorType::Float64) {
    const std::size_t n = bytes.empty() ? 0 : bytes.size() - 1;
    return {type, n / 8, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n))};
  }
  return {type, bytes.size() / 4, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

EngineResult<VectorValue> parse_vector_arg(const Value& v, RequestedVectorType requested) {
  if (v.is_blob()) {
    MERIDRA_TRY(VectorType type, vector_type_from_blob(v.as_blob()));
    // Stored vectors are not converted between widths: a 32-bit blob given to vector64 is refused,
    // not widened.
    if (requested != RequestedVectorType::Any &&
        (type == VectorType::Float32) != (requested == RequestedVectorType::Float32)) {
      return conversion_error("Invalid vector type");
    }
    return vector_from_blob_bytes(v.as_blob(), type);
  }
  if (!v.is_text()) return conversion_error("Invalid vector type");
  const std::string_view t = meridra::common::trim_unicode_whitespace(v.text_bytes());
  // The length test comes first, as front() and back() need a non-empty text and the subtraction
  // below needs two characters.
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return conversion_error("Invalid vector value");
  const std::string_view inner = t.substr(1, t.size() - 2);
  if (requested == RequestedVectorType::Float64) return parse_elements<double>(inner, VectorType::Float64);
  return parse_elements<float>(inner, VectorType::Float32);
}

// Expects a Float64 vector. Its data never includes the type byte, because vector_from_blob_bytes
// strips it, so exactly one is appended.
Value vector_to_blob(const VectorValue& v) {
  Blob out = v.data;
  out.push_back(2);
  return Value::blob(std::move(out));
}

std::string vector_to_text(const VectorValue& v) {
  const std::size_t size = element_size(v.vector_type);
  // Takes the smaller of the two counts so that no read passes the end of the data.
  const std::size_t n = std::min(v.dims, v.data.size() / size);
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) out.push_back(',');
    if (v.vector_type == VectorType::Float32) append_element(out, load<float>(v.data.data() + i * 4));
    else append_element(out, load<double>(v.data.data() + i * 8));
  }
  out.push_back(']');
  return out;
}

EngineResult<double> cosine_distance(const VectorValue& a, const VectorValue& b) {
  // Lengths are compared before types, so vectors differing in both report the dimensions.
  if (a.dims != b.dims) return conversion_error("Invalid vector dimensions");
  if (a.vector_type != b.vector_type) return conversion_error("Invalid vector type");
  // Both hold at least `dims` whole elements: every value reaching here was read by parse_vector_arg.
  const std::size_t size = element_size(a.vector_type);
  if (a.data.size() / size < a.dims || b.data.size() / size < b.dims) return conversion_error("Invalid vector value");
  if (a.vector_type == VectorType::Float32) return cosine<float>(a, b);
  return cosine<double>(a, b);
}

}  // namespace quorl::core
