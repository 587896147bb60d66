/*
 * Converts between geodetic and cartesian coordinates, and between geodetic and geocentric
 * latitude. Single points and whole blocks go through the same kernels, so the point methods only
 * widen their input to three components, run a block of one and narrow the result. The latitude
 * conversion needs no kernel: it scales the tangent of the latitude by a constant copied from the
 * ellipsoid at setup.
 */
#include "transformations/conversions/geocentric.hpp"

#include <cmath>

#include "engine/core/debug_text.hpp"
#include "transformations/conversions/cart_batch.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord2;
using engine::Coord3;
using engine::Coord4;
using engine::IoUnits;

// |phi| beyond this is treated as a pole by the geocentric latitude (pi/2 - 1e-9).
constexpr double kGeocPoleLimit = 1.5707963257948965;

CartCoeffs coeffs_of(const engine::Ellipsoid& ell) noexcept {
  return CartCoeffs{ell.a, ell.ra, ell.es, ell.f, ell.e2s};
}

// One point through the one-lane kernel, which gives the bits of every other level.
Coord3 one_point(CartKernel kernel, const engine::Ellipsoid& ell, Coord3 c) noexcept {
  // The kernels skip points whose state is not 0, so 0 is what makes this one get converted.
  const std::uint8_t active = 0;
  // The kernel works in place on the by-value copy, so the caller's point is untouched.
  kernel(coeffs_of(ell), &c.x, &c.y, &c.z, &active, 1);
  return c;
}

}  // namespace

Coord3 geodetic_to_cartesian(double lam, double phi, double h, const engine::Ellipsoid& ell) noexcept {
  return one_point(kCartLevels.for_block(1).fwd, ell, Coord3{lam, phi, h});
}

Coord3 cartesian_to_geodetic(double X, double Y, double Z, const engine::Ellipsoid& ell) noexcept {
  return one_point(kCartLevels.for_block(1).inv, ell, Coord3{X, Y, Z});
}

engine::OpResult<Coord2> CartesianConversion::fwd(Coord2 c) const {
  // A 2D point is taken at height 0, and the resulting Z is dropped.
  const Coord3 r = geodetic_to_cartesian(c.x, c.y, 0.0, ell);
  return Coord2{r.x, r.y};
}
engine::OpResult<Coord2> CartesianConversion::inv(Coord2 c) const {
  // With no Z to read, the point is treated as lying in the equatorial plane, Z = 0.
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
  const Coord3 r = geodetic_to_cartesian(c.x, c.y, c.z, ell);
  // Time takes no part in the conversion and is carried over as it came.
  return Coord4{r.x, r.y, r.z, c.t};
}
engine::OpResult<Coord4> CartesianConversion::inv4d(Coord4 c) const {
  const Coord3 r = cartesian_to_geodetic(c.x, c.y, c.z, ell);
  return Coord4{r.x, r.y, r.z, c.t};
}
void CartesianConversion::fwd_block(engine::CoordBlock& b) const {
  // The kernel reads one state byte per point, so the block's state elements must stay one byte
  // wide for this cast to hold. Results overwrite the block's own coordinate arrays.
  kCartLevels.for_block(b.n).fwd(coeffs_of(ell), b.x, b.y, b.z, reinterpret_cast<const std::uint8_t*>(b.state),
                                     b.n);
}
void CartesianConversion::inv_block(engine::CoordBlock& b) const {
  kCartLevels.for_block(b.n).inv(coeffs_of(ell), b.x, b.y, b.z, reinterpret_cast<const std::uint8_t*>(b.state),
                                    b.n);
}

std::string Cart::fmt() const { return engine::DebugText("Cart").raw("ell", ell.fmt()).str(); }
std::string Geocent::fmt() const { return engine::DebugText("Geocent").raw("ell", ell.fmt()).str(); }

std::string Geoc::fmt() const {
  return engine::DebugText("Geoc").field("one_es", one_es).field("rone_es", rone_es).field("es", es).str();
}

engine::OpResult<Coord4> Geoc::fwd4d(Coord4 c) const {
  // At the poles the tangent grows without bound and both latitudes agree, so the point is
  // returned as it is; fabs covers both poles. On a sphere (es of 0) the two latitudes are equal
  // everywhere.
  if (std::fabs(c.y) > kGeocPoleLimit || es == 0.0) return c;
  // With one_es = 0.9933, a latitude of 45 degrees has tangent 1 and becomes atan(0.9933), about
  // 44.81 degrees.
  c.y = std::atan(std::tan(c.y) * one_es);
  return c;
}

engine::OpResult<Coord4> Geoc::inv4d(Coord4 c) const {
  if (std::fabs(c.y) > kGeocPoleLimit || es == 0.0) return c;
  // Undoes fwd4d as long as rone_es is the reciprocal of one_es; the two fields must be changed
  // together.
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
  // Only the three constants are copied, not the ellipsoid. The struct's defaults describe a
  // sphere, for which the operation changes nothing.
  Geoc op;
  op.one_es = ctx.ellipsoid.one_es;
  op.rone_es = ctx.ellipsoid.rone_es;
  op.es = ctx.ellipsoid.es;
  return make_setup(std::move(op), IoUnits::Radians, IoUnits::Radians);
}

}  // namespace meridra::transformations
