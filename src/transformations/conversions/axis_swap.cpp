/*
 * Parses an axis order, given as signed numbers or as direction letters, into a signed permutation
 * of four components and applies it in both directions. Both parsers fill the same two arrays, a
 * source index and a sign for each output, and refuse any text that would use a component twice.
 * The forward and inverse loops depend on that: with a repeated index the inverse would write one
 * component twice and leave another unset.
 */
#include "transformations/conversions/axis_swap.hpp"

#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "common/numbers.hpp"
#include "common/unicode.hpp"
#include "engine/core/debug_text.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord4;
using engine::OpErrorKind;

double get(const Coord4& c, std::uint32_t k) {
  switch (k) {
    case 0: return c.x;
    case 1: return c.y;
    case 2: return c.z;
    default: return c.t;
  }
}

void put(Coord4& c, std::uint32_t k, double v) {
  switch (k) {
    case 0: c.x = v; break;
    case 1: c.y = v; break;
    case 2: c.z = v; break;
    default: c.t = v; break;
  }
}

// An optional sign followed by one or more digits, fitting 32 bits.
std::optional<std::int32_t> read_order_entry(std::string_view piece) {
  std::string_view digits = piece;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return std::nullopt;
  }
  // The digits were checked first, so only the size is left to judge: a value beyond 32 bits is
  // refused here rather than cut down by the cast.
  const std::optional<std::int64_t> v = common::parse_int64(piece);
  if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*v);
}

engine::OpResult<AxisSwap> from_order(std::string_view text) {
  std::vector<std::int32_t> entries;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // After a trailing comma start equals the text's length, which substr accepts; the empty piece
    // is then refused, so "2,1," fails.
    const std::string_view piece =
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const std::optional<std::int32_t> v = read_order_entry(common::trim_unicode_whitespace(piece));
    if (!v) return op_error(OpErrorKind::IllegalArgValue);
    entries.push_back(*v);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (entries.size() < 2 || entries.size() > 4) return op_error(OpErrorKind::IllegalArgValue);
  AxisSwap op;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::int32_t e = entries[i];
    // Checked before the subtraction so that the index falls in 0 to 3. For "-2,1" the result is
    // axis {1, 0, 2, 3} and sign {-1, 1, 1, 1}.
    if (e == 0 || e < -4 || e > 4) return op_error(OpErrorKind::IllegalArgValue);
    op.axis[i] = static_cast<std::uint32_t>(std::abs(e) - 1);
    op.sign[i] = e < 0 ? -1.0 : 1.0;
  }
  // Entries left out keep their place (axis[2] = 2, axis[3] = 3, sign +1), set by the defaults.
  for (std::size_t i = 0; i < 4; ++i) {
    // All four places are compared, defaults included: "1,3" gives axis {0, 2, 2, 3} and is
    // refused, because the third output still reads component 2.
    for (std::size_t j = i + 1; j < 4; ++j) {
      if (op.axis[i] == op.axis[j]) return op_error(OpErrorKind::IllegalArgValue);
    }
  }
  return op;
}

engine::OpResult<AxisSwap> from_axis(std::string_view text) {
  if (text.size() != 3) return op_error(OpErrorKind::IllegalArgValue);
  AxisSwap op;
  bool seen[3] = {false, false, false};
  for (std::size_t i = 0; i < 3; ++i) {
    std::uint32_t component = 0;
    double sign = 1.0;
    switch (text[i]) {
      case 'e': component = 0; break;
      case 'w': component = 0; sign = -1.0; break;
      case 'n': component = 1; break;
      case 's': component = 1; sign = -1.0; break;
      case 'u': component = 2; break;
      case 'd': component = 2; sign = -1.0; break;
      default: return op_error(OpErrorKind::IllegalArgValue);
    }
    // Opposite letters share a component, so "ewu" is refused as well as "eeu". Three distinct
    // components out of three make a full permutation, and the fourth keeps its default place.
    if (seen[component]) return op_error(OpErrorKind::IllegalArgValue);
    seen[component] = true;
    op.axis[i] = component;
    op.sign[i] = sign;
  }
  return op;
}

std::string list_text(const std::array<std::uint32_t, 4>& v) {
  std::string s = "[";
  for (std::size_t i = 0; i < 4; ++i) s += (i ? ", " : "") + common::format_int(v[i]);
  return s + "]";
}

}  // namespace

std::string AxisSwap::fmt() const {
  return engine::DebugText("AxisSwap").raw("axis", list_text(axis)).field("sign", sign).str();
}

engine::OpResult<Coord4> AxisSwap::fwd4d(Coord4 c) const {
  Coord4 out;
  // Written to a separate value, since swapping in place would overwrite components still to be
  // read. With "-2,1", (10, 20) becomes (-20, 10).
  for (std::uint32_t i = 0; i < 4; ++i) put(out, i, sign[i] * get(c, axis[i]));
  return out;
}

engine::OpResult<Coord4> AxisSwap::inv4d(Coord4 c) const {
  Coord4 out;
  // Scatters where fwd4d gathers; a sign of 1 or -1 undoes itself by a second multiplication. With
  // "-2,1", (-20, 10) goes back to (10, 20).
  for (std::uint32_t i = 0; i < 4; ++i) put(out, axis[i], get(c, i) * sign[i]);
  return out;
}

SetupResult make_axis_swap(const engine::TransformationContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  const bool has_order = p.has("order");
  const bool has_axis = p.has("axis");
  // Equal flags mean that both or neither were given; past this line exactly one is present.
  if (has_order == has_axis) return op_error(OpErrorKind::MissingParam);
  MERIDRA_TRY(AxisSwap op, has_order ? from_order(p.get_str("order").value_or(""))
                                     : from_axis(p.get_str("axis").value_or("")));
  return make_setup(std::move(op), engine::IoUnits::Whatever, engine::IoUnits::Whatever);
}

}  // namespace meridra::transformations
