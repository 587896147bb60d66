#include "projections/hammer.hpp"

#include <cmath>
#include <optional>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

std::string Hammer::fmt() const {
  return engine::DebugText("Hammer").field("w", w).field("m", m).field("rm", rm).str();
}

OpResult<Coord2> Hammer::fwd(Coord2 lp) const {
  double cp = std::cos(lp.y);
  double wl = w * lp.x;
  double d = 1 + cp * std::cos(wl);
  if (d == 0) return outside_domain();
  d = std::sqrt(2 / d);
  return Coord2{m * d * cp * std::sin(wl), rm * d * std::sin(lp.y)};
}

OpResult<Coord2> Hammer::inv(Coord2 xy) const {
  // Undo the scaling by M first (x was multiplied by M, y divided by it), so that the inverse inverts
  // the forward for every M, not only for M = 1.
  double x = xy.x * rm, y = xy.y / rm;
  double z = std::sqrt(1 - 0.25 * w * w * x * x - 0.25 * y * y);
  double g = 2 * z * z - 1;
  if (std::fabs(g) < 1e-10) return outside_domain();
  return Coord2{engine::aatan2(w * x * z, g) / w, engine::aasin(z * y)};
}

OpResult<engine::OperationSetup> hammer_setup(const engine::ProjectionContext& ctx) {
  // A present factor must read as a number whose magnitude is positive.
  auto factor = [&](const char* key, double fallback) -> std::optional<double> {
    if (!ctx.params.has(key)) return fallback;
    auto v = ctx.params.get_f64(key);
    if (!v || !(std::fabs(*v) > 0)) return std::nullopt;
    return std::fabs(*v);
  };
  auto w = factor("W", 0.5);
  if (!w) return illegal_value();
  auto m = factor("M", 1.0);
  if (!m) return illegal_value();
  return boxed(Hammer{*w, *m / *w, 1 / *m});
}

OpResult<Coord2> Wag7::fwd(Coord2 lp) const {
  double s = 0.9063077870366499 * std::sin(lp.y);  // sin 65 degrees
  double ct = std::cos(std::asin(s));
  double l3 = lp.x / 3;
  double d = 1 / std::sqrt(0.5 * (1 + ct * std::cos(l3)));
  return Coord2{2.66723 * ct * std::sin(l3) * d, 1.24104 * s * d};
}

}  // namespace meridra::projections
