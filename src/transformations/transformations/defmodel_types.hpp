// The parts of a deformation model: extents, time functions and components (a displacement grid scaled
// by a function of time). Plain immutable values once the model is built.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "grids/grid_model.hpp"

namespace meridra::transformations {

// West, south, east, north in radians.
struct Extent {
  double minx = 0;
  double miny = 0;
  double maxx = 0;
  double maxy = 0;
  std::string debug() const;
};

enum class DisplacementType : std::uint8_t { None, Horizontal, Vertical, ThreeD };
enum class SpatialInterpolation : std::uint8_t { Bilinear, GeocentricBilinear };
enum class PiecewiseExtrapolation : std::uint8_t { Zero, Constant, Linear };

namespace timefn {
struct Constant {};
struct Velocity { double reference_epoch = 0; };
struct Step { double step_epoch = 0; };
struct ReverseStep { double step_epoch = 0; };
struct Piecewise {
  PiecewiseExtrapolation before_first = PiecewiseExtrapolation::Zero;
  PiecewiseExtrapolation after_last = PiecewiseExtrapolation::Zero;
  std::vector<std::pair<double, double>> model;  // (epoch, scale factor), in file order
};
struct Exponential {
  double reference_epoch = 0;
  std::optional<double> end_epoch;
  double relaxation_constant = 0;
  double before_scale_factor = 0;
  double initial_scale_factor = 0;
  double final_scale_factor = 0;
};
}  // namespace timefn

using TimeFunction = std::variant<timefn::Constant, timefn::Velocity, timefn::Step, timefn::ReverseStep,
                                  timefn::Piecewise, timefn::Exponential>;

// The factor by which a component's displacement counts at time t (decimal year).
double time_factor(const TimeFunction& f, double t) noexcept;
std::string time_function_debug(const TimeFunction& f);

struct Comp {
  Extent extent;
  DisplacementType displacement_type = DisplacementType::None;
  SpatialInterpolation interp = SpatialInterpolation::Bilinear;
  TimeFunction time_function;
  std::optional<grids::GridSet> grid;  // absent exactly for DisplacementType::None

  std::string debug() const;
};

}  // namespace meridra::transformations
