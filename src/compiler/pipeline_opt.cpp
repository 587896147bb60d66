/*
 * Reduces an axis swap to four signed positions, so that two neighbouring swaps can be seen to
 * undo each other by comparing orders. The order comes from one probe of the operation and is
 * turned round for an inverted step before the comparison. The optimiser first removes the steps
 * omitted both ways, so that swaps on either side of them become neighbours, and then makes one
 * pass over the pairs.
 */
#include "compiler/pipeline_opt.hpp"

#include <cmath>

namespace meridra::engine {

std::optional<AxisOrder> probe_axisswap_order(const CoordOperation& op) {
  OpResult<Coord4> r = op.fwd4d(Coord4{1, 2, 4, 8});
  if (!r.ok()) return std::nullopt;
  const double out[4] = {r->x, r->y, r->z, r->t};
  AxisOrder order{};
  bool named[4] = {false, false, false, false};
  for (int i = 0; i < 4; ++i) {
    double v = out[i];
    if (!std::isfinite(v) || v == 0) return std::nullopt;
    double m = std::fabs(v);
    int input = m == 1 ? 0 : m == 2 ? 1 : m == 4 ? 2 : m == 8 ? 3 : -1;
    // The output (2, -1, 4, 8) reads as {2, -1, 3, 4}; a 3, or an input used twice, gives no
    // order.
    if (input < 0 || named[input]) return std::nullopt;
    named[input] = true;
    order[i] = static_cast<std::int8_t>(v < 0 ? -(input + 1) : input + 1);
  }
  return order;
}

AxisOrder inverse_axis_order(const AxisOrder& o) noexcept {
  AxisOrder p{};
  for (int i = 0; i < 4; ++i) {
    int idx = std::abs(o[i]) - 1;
    if (idx < 0 || idx > 3) continue;
    // {2, -1, 3, 4} gives {-2, 1, 3, 4}.
    p[idx] = static_cast<std::int8_t>(o[i] < 0 ? -(i + 1) : i + 1);
  }
  return p;
}

namespace {

std::optional<AxisOrder> effective_order(const Pj& step) {
  if (!step.axisswap_order) return std::nullopt;
  return step.inverted ? inverse_axis_order(*step.axisswap_order) : *step.axisswap_order;
}

bool cancels(const Pj& a, const Pj& b) {
  if (a.op_name != "axisswap" || b.op_name != "axisswap") return false;
  // A swap skipped in one direction leaves its partner acting alone there, so the pair must stay.
  if (a.omit_fwd || a.omit_inv || b.omit_fwd || b.omit_inv) return false;
  std::optional<AxisOrder> oa = effective_order(a);
  std::optional<AxisOrder> ob = effective_order(b);
  return oa && ob && *ob == inverse_axis_order(*oa);
}

}  // namespace

std::vector<Pj> optimize_pipeline(std::vector<Pj> steps) {
  std::vector<Pj> kept;
  kept.reserve(steps.size());
  for (Pj& s : steps) {
    if (!(s.omit_fwd && s.omit_inv)) kept.push_back(std::move(s));
  }
  std::vector<Pj> result;
  result.reserve(kept.size());
  std::size_t i = 0;
  while (i < kept.size()) {
    if (i + 1 < kept.size() && cancels(kept[i], kept[i + 1])) {
      i += 2;  // the step before the pair is not compared again with the one after it
      continue;
    }
    result.push_back(std::move(kept[i]));
    ++i;
  }
  return result;
}

}  // namespace meridra::engine
