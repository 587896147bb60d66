/*
 * Turns a time function into the factor a displacement is scaled by, and renders the model's parts
 * as debug text. time_factor and time_function_debug both dispatch on the alternative the variant
 * holds; the piecewise case goes on to piecewise, which picks two knots and lets between do the
 * arithmetic. Comp::debug nests the texts of its extent, time function and grid. Nothing here
 * keeps state, so a result depends on the arguments alone.
 */
#include "transformations/transformations/defmodel_types.hpp"

#include <algorithm>
#include <cmath>

#include "common/overloaded.hpp"
#include "engine/core/debug_text.hpp"

namespace meridra::transformations {
namespace {

const char* extrapolation_name(PiecewiseExtrapolation e) {
  switch (e) {
    case PiecewiseExtrapolation::Zero: return "Zero";
    case PiecewiseExtrapolation::Constant: return "Constant";
    case PiecewiseExtrapolation::Linear: return "Linear";
  }
  // Reached just for a value outside the enumerators; without a default label the compiler can
  // still warn when a new enumerator has no case.
  return "Zero";
}

const char* displacement_name(DisplacementType d) {
  switch (d) {
    case DisplacementType::None: return "None";
    case DisplacementType::Horizontal: return "Horizontal";
    case DisplacementType::Vertical: return "Vertical";
    case DisplacementType::ThreeD: return "ThreeD";
  }
  return "None";
}

// Linear through (e0, s0) and (e1, s1) at t.
double between(double t, double e0, double s0, double e1, double s1) noexcept {
  // Weighted by the distance to the opposite end, so t outside the two epochs extrapolates:
  // through (2000, 0) and (2010, 1), t = 2005 gives 0.5 and t = 2020 gives 2. The epochs must
  // differ, which the callers check before the call.
  return ((t - e0) * s1 + (e1 - t) * s0) / (e1 - e0);
}

double piecewise(const timefn::Piecewise& p, double t) noexcept {
  const auto& m = p.model;
  if (m.empty()) return 0;
  if (t < m.front().first) {
    switch (p.before_first) {
      case PiecewiseExtrapolation::Zero: return 0;
      case PiecewiseExtrapolation::Constant: return m.front().second;
      case PiecewiseExtrapolation::Linear:
        // One knot, or two at the same epoch, define no slope; the first factor is held instead of
        // dividing by zero.
        if (m.size() == 1 || m[0].first == m[1].first) return m[0].second;
        return between(t, m[0].first, m[0].second, m[1].first, m[1].second);
    }
  }
  for (std::size_t k = 1; k < m.size(); ++k) {
    // The first knot later than t closes the interval. Two knots at one epoch make a jump, and
    // that zero-width interval is passed over: with (2000, 0), (2010, 0), (2010, 1), (2020, 1), t
    // = 2010 falls in the last interval and gives 1, the value after the jump.
    if (t < m[k].first && m[k].first != m[k - 1].first) {
      return between(t, m[k - 1].first, m[k - 1].second, m[k].first, m[k].second);
    }
  }
  const std::size_t n = m.size() - 1;
  switch (p.after_last) {
    case PiecewiseExtrapolation::Zero: return 0;
    case PiecewiseExtrapolation::Constant: return m[n].second;
    case PiecewiseExtrapolation::Linear:
      // The last epoch itself already counts as after the last knot. As before the first knot, a
      // missing slope holds the nearest factor.
      if (n == 0 || m[n - 1].first == m[n].first) return m[n].second;
      return between(t, m[n - 1].first, m[n - 1].second, m[n].first, m[n].second);
  }
  return 0;
}

}  // namespace

std::string Extent::debug() const {
  return engine::DebugText("Extent")
      .field("minx", minx)
      .field("miny", miny)
      .field("maxx", maxx)
      .field("maxy", maxy)
      .str();
}

double time_factor(const TimeFunction& f, double t) noexcept {
  // One lambda per alternative, so a new time function does not compile until it is handled here.
  // Step goes from 0 to 1 at its epoch and ReverseStep from -1 to 0, both taking the later value
  // at the epoch itself.
  return std::visit(
      common::Overloaded{
          [](const timefn::Constant&) { return 1.0; },
          [t](const timefn::Velocity& v) { return t - v.reference_epoch; },
          [t](const timefn::Step& s) { return t >= s.step_epoch ? 1.0 : 0.0; },
          [t](const timefn::ReverseStep& s) { return t < s.step_epoch ? -1.0 : 0.0; },
          [t](const timefn::Piecewise& p) { return piecewise(p, t); },
          [t](const timefn::Exponential& e) {
            if (t < e.reference_epoch) return e.before_scale_factor;
            // An end epoch freezes the decay from then on. With relaxation constant 10, initial
            // factor 0 and final factor 1, ten years after the reference epoch give 1 - exp(-1),
            // about 0.632; an end epoch five years after it holds the factor at about 0.393.
            const double te = e.end_epoch ? std::min(t, *e.end_epoch) : t;
            return (1.0 - std::exp(-(te - e.reference_epoch) / e.relaxation_constant)) *
                       (e.final_scale_factor - e.initial_scale_factor) +
                   e.initial_scale_factor;
          },
      },
      f);
}

std::string time_function_debug(const TimeFunction& f) {
  return std::visit(
      common::Overloaded{
          [](const timefn::Constant&) { return std::string("Constant"); },
          [](const timefn::Velocity& v) {
            return engine::DebugText("Velocity").field("reference_epoch", v.reference_epoch).str();
          },
          [](const timefn::Step& s) { return engine::DebugText("Step").field("step_epoch", s.step_epoch).str(); },
          [](const timefn::ReverseStep& s) {
            return engine::DebugText("ReverseStep").field("step_epoch", s.step_epoch).str();
          },
          [](const timefn::Piecewise& p) {
            std::string model = "[";
            for (std::size_t i = 0; i < p.model.size(); ++i) {
              if (i) model += ", ";
              model += "(" + engine::debug_number(p.model[i].first) + ", " +
                       engine::debug_number(p.model[i].second) + ")";
            }
            model += "]";
            return engine::DebugText("Piecewise")
                .raw("before_first", extrapolation_name(p.before_first))
                .raw("after_last", extrapolation_name(p.after_last))
                .raw("model", model)
                .str();
          },
          [](const timefn::Exponential& e) {
            return engine::DebugText("Exponential")
                .field("reference_epoch", e.reference_epoch)
                .field("end_epoch", e.end_epoch)
                .field("relaxation_constant", e.relaxation_constant)
                .field("before_scale_factor", e.before_scale_factor)
                .field("initial_scale_factor", e.initial_scale_factor)
                .field("final_scale_factor", e.final_scale_factor)
                .str();
          },
      },
      f);
}

std::string Comp::debug() const {
  return engine::DebugText("Comp")
      .raw("extent", extent.debug())
      .raw("displacement_type", displacement_name(displacement_type))
      .raw("interp", interp == SpatialInterpolation::Bilinear ? "Bilinear" : "GeocentricBilinear")
      .raw("time_function", time_function_debug(time_function))
      .raw("grid", grid ? "Some(" + grid->debug() + ")" : std::string("None"))
      .str();
}

}  // namespace meridra::transformations
