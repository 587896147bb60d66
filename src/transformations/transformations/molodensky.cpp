/*
 * Computes small changes of longitude, latitude and height from a datum shift and adds or
 * subtracts them. make_molodensky stores the ellipsoid and the five shift parameters; the four
 * transform methods all call molodensky_deltas and differ in sign and in whether height takes
 * part. Angles are in radians, and the deltas come back in the order of the coordinate fields,
 * longitude first.
 */
#include "transformations/transformations/molodensky.hpp"

#include <cmath>

#include "engine/core/angles.hpp"
#include "engine/core/debug_text.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord2;
using engine::Coord3;
using engine::OpErrorKind;

using engine::kHalfPi;

}  // namespace

engine::OpResult<Coord3> molodensky_deltas(const Molodensky& m, double lam, double phi, double h) {
  const double sphi = std::sin(phi), cphi = std::cos(phi);
  const double slam = std::sin(lam), clam = std::cos(lam);

  // Meridian (M) and prime-vertical (N) radii of curvature of the source ellipsoid.
  double rm = m.a;
  double rn = m.a;
  // On a sphere both radii stay a. Otherwise the equator and the poles use the closed forms of the
  // general expression: with es = 0.19, rm is 0.81 a at the equator and a / 0.9 at a pole.
  if (m.es != 0.0) {
    const double w = 1.0 - m.es * sphi * sphi;
    rn = m.a / std::sqrt(w);
    if (phi == 0.0) {
      rm = m.a * (1.0 - m.es);
    } else if (std::fabs(phi) == kHalfPi) {
      rm = m.a / std::sqrt(1.0 - m.es);
    } else {
      rm = m.a * (1.0 - m.es) / std::pow(w, 1.5);
    }
  }

  // The abridged form leaves h out, so its deltas are the same at any height over one position.
  if (m.abridged) {
    if (rn * cphi == 0.0) return op_error(OpErrorKind::OutsideProjectionDomain);
    // This combined term of axis and flattening change enters both the latitude and the height
    // delta.
    const double k = m.a * m.df + m.f * m.da;
    const double dphi = (-sphi * clam * m.dx - sphi * slam * m.dy + cphi * m.dz + k * std::sin(2.0 * phi)) / rm;
    const double dlam = (-slam * m.dx + clam * m.dy) / (rn * cphi);
    const double dh = cphi * clam * m.dx + cphi * slam * m.dy + sphi * m.dz + k * sphi * sphi - m.da;
    return Coord3{dlam, dphi, dh};
  }

  // These sums are the divisors of dphi and dlam below, so a zero is refused before dividing.
  if (rm + h == 0.0) return op_error(OpErrorKind::OutsideProjectionDomain);
  if ((rn + h) * cphi == 0.0) return op_error(OpErrorKind::OutsideProjectionDomain);
  // At lam = phi = 0 the sine terms drop out: dz alone moves the latitude, by dz / (rm + h), dy
  // the longitude, by dy / (rn + h), and the height changes by dx - da.
  const double dphi = ((rm / (1.0 - m.f) + rn * (1.0 - m.f)) * sphi * cphi * m.df +
                       m.es * rn * sphi * cphi * m.da / m.a + cphi * m.dz - sphi * clam * m.dx -
                       sphi * slam * m.dy) /
                      (rm + h);
  const double dlam = (-slam * m.dx + clam * m.dy) / ((rn + h) * cphi);
  const double dh = cphi * clam * m.dx + cphi * slam * m.dy + sphi * m.dz - (m.a / rn) * m.da +
                    (1.0 - m.f) * rn * sphi * sphi * m.df;
  return Coord3{dlam, dphi, dh};
}

std::string Molodensky::fmt() const {
  return engine::DebugText("Molodensky")
      .field("a", a)
      .field("es", es)
      .field("f", f)
      .field("dx", dx)
      .field("dy", dy)
      .field("dz", dz)
      .field("da", da)
      .field("df", df)
      .field("abridged", abridged)
      .str();
}

// The 2-D slots evaluate at height 0 and drop the height delta.
engine::OpResult<Coord2> Molodensky::fwd(Coord2 c) const {
  MERIDRA_TRY(Coord3 d, molodensky_deltas(*this, c.x, c.y, 0.0));
  return Coord2{c.x + d.x, c.y + d.y};
}
engine::OpResult<Coord2> Molodensky::inv(Coord2 c) const {
  MERIDRA_TRY(Coord3 d, molodensky_deltas(*this, c.x, c.y, 0.0));
  return Coord2{c.x - d.x, c.y - d.y};
}
engine::OpResult<Coord3> Molodensky::fwd3d(Coord3 c) const {
  MERIDRA_TRY(Coord3 d, molodensky_deltas(*this, c.x, c.y, c.z));
  return Coord3{c.x + d.x, c.y + d.y, c.z + d.z};
}
// The deltas are taken at the shifted point rather than the source, so a round trip returns close
// to the start but not exactly to it.
engine::OpResult<Coord3> Molodensky::inv3d(Coord3 c) const {
  MERIDRA_TRY(Coord3 d, molodensky_deltas(*this, c.x, c.y, c.z));
  return Coord3{c.x - d.x, c.y - d.y, c.z - d.z};
}

SetupResult make_molodensky(const engine::TransformationContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  Molodensky op;
  op.a = ctx.ellipsoid.a;
  op.es = ctx.ellipsoid.es;
  op.f = ctx.ellipsoid.f;
  double* fields[] = {&op.dx, &op.dy, &op.dz, &op.da, &op.df};
  const char* keys[] = {"dx", "dy", "dz", "da", "df"};
  // Fields and keys are paired by position, so both arrays must keep the same order and length.
  for (std::size_t i = 0; i < 5; ++i) {
    const std::optional<double> v = p.get_f64(keys[i]);
    if (!v) return op_error(OpErrorKind::MissingParam);
    *fields[i] = *v;
  }
  op.abridged = p.get_bool("abridged");
  return make_setup(std::move(op), engine::IoUnits::Radians, engine::IoUnits::Radians);
}

}  // namespace meridra::transformations
