/*
 * Raises a ratio of sines to a power set by W to map the sphere into a disc, and undoes it in
 * closed form. The setup derives exponents and factors from W and lat_1 once; fwd and inv only
 * read them and handle the poles apart.
 */
#include "projections/lagrng.hpp"

#include <cmath>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

namespace {
constexpr double kEps = 1e-10;
}

std::string Lagrng::fmt() const {
  return engine::DebugText("Lagrng")
      .field("a1", a1)
      .field("a2", a2)
      .field("hrw", hrw)
      .field("hw", hw)
      .field("rw", rw)
      .field("w", w)
      .str();
}

OpResult<Coord2> Lagrng::fwd(Coord2 lp) const {
  double s = std::sin(lp.y);
  // At a pole v would be 0 or infinite, so the point goes straight to (0, -2) or (0, 2) whatever
  // its longitude.
  if (std::fabs(std::fabs(s) - 1) < kEps) return Coord2{0, lp.y < 0 ? -2.0 : 2.0};
  double v = a1 * std::pow((1 + s) / (1 - s), hrw);
  double lrw = lp.x * rw;
  double c = 0.5 * (v + 1 / v) + std::cos(lrw);
  if (c < kEps) return outside_domain();
  return Coord2{2 * std::sin(lrw) / c, (v - 1 / v) / c};
}

OpResult<Coord2> Lagrng::inv(Coord2 xy) const {
  const double x = xy.x, y = xy.y;
  if (std::fabs(std::fabs(y) - 2) < kEps) return Coord2{0, y < 0 ? -kHalfPi : kHalfPi};
  double c = (2 + y) * (2 - y) - x * x;
  if (std::fabs(c) < kEps) return outside_domain();
  // The quotient of squared distances is v^2; divided by a2 and raised to W/2 it becomes tan(pi/4
  // + phi/2).
  double phi = 2 * std::atan(std::pow((x * x + (2 + y) * (2 + y)) / ((x * x + (2 - y) * (2 - y)) * a2), hw)) - kHalfPi;
  return Coord2{w * std::atan2(4 * x, c), phi};
}

OpResult<engine::OperationSetup> lagrng_setup(const engine::ProjectionContext& ctx) {
  double w = ctx.params.get_f64("W").value_or(2.0);
  if (!(w > 0)) return op_error(engine::OpErrorKind::InvalidOp);
  auto lat1 = ctx.params.get_angle("lat_1");
  double s = lat1 ? std::sin(*lat1) : 0.0;
  if (std::fabs(std::fabs(s) - 1) < kEps) return op_error(engine::OpErrorKind::InvalidOp);
  Lagrng l;
  l.rw = 1 / w;
  l.hrw = 0.5 * l.rw;
  l.hw = 0.5 * w;
  // Makes v = 1 at lat_1, so that parallel maps to y = 0.
  l.a1 = std::pow((1 - s) / (1 + s), l.hrw);
  l.a2 = l.a1 * l.a1;
  l.w = w;
  return boxed(l);
}

}  // namespace meridra::projections
