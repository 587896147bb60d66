#include "transformations/conversions/geocentric.hpp"

#include <cmath>
#include <numbers>

#include "engine/core/debug_text.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord2;
using engine::Coord3;
using engine::Coord4;
using engine::IoUnits;

// Prime-vertical radius of curvature.
double normal_radius(double sinphi, const engine::Ellipsoid& ell) noexcept {
  return ell.es == 0.0 ? ell.a : ell.a / std::sqrt(1.0 - ell.es * sinphi * sinphi);
}

// |phi| beyond this is treated as a pole by the geocentric latitude (pi/2 - 1e-9).
constexpr double kGeocPoleLimit = 1.5707963257948965;

// The bodies are inlined into the conversion's own per-point methods; the named functions serve the
// other operations.
[[gnu::always_inline]] inline Coord3 to_cartesian(double lam, double phi, double h,
                                                  const engine::Ellipsoid& ell) noexcept {
  const double sinphi = std::sin(phi);
  const double cosphi = std::cos(phi);
  const double n = normal_radius(sinphi, ell);
  return Coord3{(n + h) * cosphi * std::cos(lam), (n + h) * cosphi * std::sin(lam),
                ((1.0 - ell.es) * n + h) * sinphi};
}

[[gnu::always_inline]] inline Coord3 to_geodetic(double X, double Y, double Z, const engine::Ellipsoid& ell) noexcept {
  const double x = X * ell.ra;
  const double y = Y * ell.ra;
  const double z = Z * ell.ra;
  const double p = std::sqrt(x * x + y * y);

  // Direction of the reduced latitude.
  const double q = p * (1.0 - ell.f);
  const double r = std::sqrt(z * z + q * q);
  const double s = r != 0.0 ? z / r : 0.0;
  const double c = r != 0.0 ? q / r : 1.0;

  const double num = z + ell.e2s * (1.0 - ell.f) * s * s * s;
  const double den = p - ell.es * c * c * c;
  const double d = std::sqrt(num * num + den * den);
  double sinphi = d != 0.0 ? num / d : 0.0;
  double cosphi = d != 0.0 ? den / d : 1.0;

  const double lam = std::atan2(y, x);
  double phi = 0.0;
  if (den <= 0.0) {
    // On or beyond the polar axis as seen from the reduced latitude.
    cosphi = 0.0;
    const bool south = Z < 0.0 || std::isnan(Z);
    sinphi = south ? -1.0 : 1.0;
    phi = south ? -std::numbers::pi / 2 : std::numbers::pi / 2;
  } else {
    phi = std::atan(num / den);
    if (cosphi >= 1e-6) return Coord3{lam, phi, p * ell.a / cosphi - normal_radius(sinphi, ell)};
  }
  // Near the poles p / cos(phi) loses all precision; measure the height along Z instead.
  const double b_a = 1.0 - ell.f;
  const double b_a2 = b_a * b_a;
  const double c2 = cosphi * cosphi;
  const double s2 = sinphi * sinphi;
  const double h = std::fabs(Z) - ell.a * std::sqrt((c2 + b_a2 * b_a2 * s2) / (c2 + b_a2 * s2));
  return Coord3{lam, phi, h};
}

}  // namespace

Coord3 geodetic_to_cartesian(double lam, double phi, double h, const engine::Ellipsoid& ell) noexcept {
  return to_cartesian(lam, phi, h, ell);
}

Coord3 cartesian_to_geodetic(double X, double Y, double Z, const engine::Ellipsoid& ell) noexcept {
  return to_geodetic(X, Y, Z, ell);
}

engine::OpResult<Coord2> CartesianConversion::fwd(Coord2 c) const {
  const Coord3 r = geodetic_to_cartesian(c.x, c.y, 0.0, ell);
  return Coord2{r.x, r.y};
}
engine::OpResult<Coord2> CartesianConversion::inv(Coord2 c) const {
  const Coord3 r = cartesian_to_geodetic(c.x, c.y, 0.0, ell);
  return Coord2{r.x, r.y};
}
engine::OpResult<Coord3> CartesianConversion::fwd3d(Coord3 c) const {
  return geodetic_to_cartesian(c.x, c.y, c.z, ell);
}
engine::OpResult<Coord3> CartesianConversion::inv3d(Coord3 c) const {
  return cartesian_to_geodetic(c.x, c.y, c.z, ell);
}
engine::OpResult<Coord4> CartesianConversion::fwd4d(Coord4 c) const {
  const Coord3 r = to_cartesian(c.x, c.y, c.z, ell);
  return Coord4{r.x, r.y, r.z, c.t};
}
engine::OpResult<Coord4> CartesianConversion::inv4d(Coord4 c) const {
  const Coord3 r = to_geodetic(c.x, c.y, c.z, ell);
  return Coord4{r.x, r.y, r.z, c.t};
}

std::string Cart::fmt() const { return engine::DebugText("Cart").raw("ell", ell.fmt()).str(); }
std::string Geocent::fmt() const { return engine::DebugText("Geocent").raw("ell", ell.fmt()).str(); }

std::string Geoc::fmt() const {
  return engine::DebugText("Geoc").field("one_es", one_es).field("rone_es", rone_es).field("es", es).str();
}

engine::OpResult<Coord4> Geoc::fwd4d(Coord4 c) const {
  if (std::fabs(c.y) > kGeocPoleLimit || es == 0.0) return c;
  c.y = std::atan(std::tan(c.y) * one_es);
  return c;
}

engine::OpResult<Coord4> Geoc::inv4d(Coord4 c) const {
  if (std::fabs(c.y) > kGeocPoleLimit || es == 0.0) return c;
  c.y = std::atan(std::tan(c.y) * rone_es);
  return c;
}

SetupResult make_cart(const engine::TransformationContext& ctx) {
  return make_setup(Cart(ctx.ellipsoid), IoUnits::Radians, IoUnits::Cartesian);
}

SetupResult make_geocent(const engine::TransformationContext& ctx) {
  return make_setup(Geocent(ctx.ellipsoid), IoUnits::Radians, IoUnits::Cartesian);
}

SetupResult make_geoc(const engine::TransformationContext& ctx) {
  Geoc op;
  op.one_es = ctx.ellipsoid.one_es;
  op.rone_es = ctx.ellipsoid.rone_es;
  op.es = ctx.ellipsoid.es;
  return make_setup(std::move(op), IoUnits::Radians, IoUnits::Radians);
}

}  // namespace meridra::transformations
