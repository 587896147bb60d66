/*
 * Compares two steps by writing each out as text and walking both texts together, piece by piece.
 * append_step writes the frame and then the operation, going into pipelines step by step.
 * next_piece cuts a text into numbers and runs of other characters; numbers are compared by close,
 * the rest exactly. Both texts come from the same writer, so a piece of one lines up with its
 * counterpart in the other until the steps differ.
 */
#include "compiler/same_computation.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

#include "compiler/pipeline.hpp"
#include "engine/core/debug_text.hpp"

namespace meridra::engine {
namespace {

constexpr double kRelativeTolerance = 1e-11;

bool is_word_char(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// One piece of a debug text: a number, or a run of other characters compared as written.
struct Piece {
  bool number = false;
  double value = 0;
  std::string_view text;
};

// The piece at `pos`; a number starts with a digit, or a sign or point before a digit, and not inside a
// word ("c10", "lat_1" are words).
Piece next_piece(std::string_view s, std::size_t& pos) {
  const std::size_t start = pos;
  // In "lat_1: 30.5" the first piece is the run "lat_1: " and the second the number 30.5; the 1
  // follows a word character and stays in the name.
  const bool after_word = start > 0 && is_word_char(s[start - 1]);
  std::size_t digit = start;
  if (digit < s.size() && s[digit] == '-') ++digit;
  if (digit < s.size() && s[digit] == '.') ++digit;
  if (!after_word && digit < s.size() && is_digit(s[digit])) {
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data() + start, s.data() + s.size(), v);
    if (ec == std::errc() || ec == std::errc::result_out_of_range) {
      pos = static_cast<std::size_t>(end - s.data());
      return Piece{true, v, s.substr(start, pos - start)};
    }
  }
  // Everything up to the next place a number could start.
  ++pos;
  while (pos < s.size()) {
    const char c = s[pos];
    // A sign after a word character does not start a number: "x-1" gives the run "x-" and the
    // number 1, so the sign is still compared, as text.
    const bool number_start = !is_word_char(s[pos - 1]) && (is_digit(c) || c == '-' || c == '.');
    if (number_start) break;
    ++pos;
  }
  return Piece{false, 0, s.substr(start, pos - start)};
}

// The tolerance is absolute below 1 and relative above it: 1e-11 for an angle of 0.5, about 6.4e-5
// for a length of 6378137. Closeness does not carry over from pair to pair, so it cannot serve for
// grouping or as a key.
bool close(double x, double y) noexcept {
  // Equal infinities must be caught here, since their difference is NaN and would fail the test
  // below.
  if (x == y) return true;
  if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
  const double size = std::max({1.0, std::fabs(x), std::fabs(y)});
  return std::fabs(x - y) <= kRelativeTolerance * size;
}

void append_step(const Pj& pj, std::string& out) {
  DebugText frame("Step");
  frame.field("lam0", pj.lam0).field("x0", pj.x0).field("y0", pj.y0).field("z0", pj.z0);
  frame.field("to_meter", pj.to_meter).field("vto_meter", pj.vto_meter).field("from_greenwich", pj.from_greenwich);
  frame.field("over", pj.over).field("geoc", pj.geoc).field("lon_wrap_center", pj.lon_wrap_center);
  frame.field("is_latlong", pj.is_latlong).field("left", static_cast<int>(pj.left));
  frame.field("right", static_cast<int>(pj.right)).field("inverted", pj.inverted);
  frame.field("omit_fwd", pj.omit_fwd).field("omit_inv", pj.omit_inv);
  frame.field("bypass_prepare_finalize", pj.bypass_prepare_finalize);
  frame.field("a", pj.ellipsoid.a).field("es", pj.ellipsoid.es);
  // The field is written only when the order is known, so a step with an order never matches one
  // without.
  if (pj.axisswap_order.has_value()) {
    const AxisOrder& o = *pj.axisswap_order;
    frame.field("axisswap_order", std::array<double, 4>{double(o[0]), double(o[1]), double(o[2]), double(o[3])});
  }
  out += frame.str();
  out += " -> ";
  if (pj.operation == nullptr) {
    out += "none";
    return;
  }
  // Pipeline::fmt writes only names and operations. Going through the steps here brings in each
  // one's frame, so inner steps that differ only in an offset or a flag are told apart, and step
  // names stay out.
  if (const auto* pipeline = dynamic_cast<const Pipeline*>(pj.operation.get())) {
    out += "[";
    for (const Pj& step : pipeline->steps()) {
      append_step(step, out);
      out += "; ";
    }
    out += "]";
    return;
  }
  out += pj.operation->fmt();
}

}  // namespace

std::string computation_text(const Pj& step) {
  std::string out;
  append_step(step, out);
  return out;
}

bool same_computation(const Pj& a, const Pj& b) {
  // The frames' origin, false origin, units and figure first, as the texts would compare them: most steps
  // that differ differ there, and are told apart without writing either text.
  const std::array<std::pair<double, double>, 7> frame = {{{a.lam0, b.lam0},
                                                           {a.x0, b.x0},
                                                           {a.y0, b.y0},
                                                           {a.to_meter, b.to_meter},
                                                           {a.vto_meter, b.vto_meter},
                                                           {a.ellipsoid.a, b.ellipsoid.a},
                                                           {a.ellipsoid.es, b.ellipsoid.es}}};
  for (const auto& [x, y] : frame) {
    if (!close(x, y)) return false;
  }
  const std::string ta = computation_text(a);
  const std::string tb = computation_text(b);
  std::size_t ia = 0;
  std::size_t ib = 0;
  while (ia < ta.size() && ib < tb.size()) {
    const Piece pa = next_piece(ta, ia);
    const Piece pb = next_piece(tb, ib);
    if (pa.number != pb.number) return false;
    if (pa.number ? !close(pa.value, pb.value) : pa.text != pb.text) return false;
  }
  // Both texts must end together; a pipeline with further steps leaves text over and is different.
  return ia == ta.size() && ib == tb.size();
}

}  // namespace meridra::engine
