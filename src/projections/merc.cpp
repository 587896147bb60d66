/*
 * Converts between longitude and latitude in radians and plane coordinates for three cylindrical
 * projections. Merc sends single points and arrays alike through kernels picked by block size, and
 * leaves them only for inverses on an ellipsoid the conformal series does not serve. The other two
 * use closed spherical formulas, one point at a time. The constructors at the end fill each state.
 * Merc holds its scale and eccentricity twice, in its own fields and in kernel, and the two must
 * agree because different methods read each.
 */
#include "projections/merc.hpp"

#include <cmath>

#include "engine/core/angles.hpp"

namespace meridra::projections {

engine::OpResult<Xy> Merc::fwd(Xy lp) const { return point_by_block(*this, lp, false); }

engine::OpResult<Xy> Merc::inv(Xy xy) const { return point_by_block(*this, xy, true); }

void Merc::fwd_block(double* x, double* y, std::uint8_t* state, std::size_t n, std::uint8_t* failed) const {
  kMercLevels.for_block(n).fwd(kernel, x, y, state, n, failed);
}

void Merc::inv_block(double* x, double* y, std::uint8_t* state, std::size_t n, std::uint8_t* failed) const {
  if (conformal.uses_series()) return kMercLevels.for_block(n).inv(kernel, x, y, state, n, failed);
  // An ellipsoid flatter than the series serves: Newton's solution for the latitude.
  const auto solved = [this](Xy p) -> engine::OpResult<Xy> {
    return Xy{p.x / k0, conformal.from_sinhpsi(std::sinh(p.y / k0))};
  };
  points_one_by_one(solved, x, y, state, n, failed);
}

engine::OpError Merc::block_error() { return engine::OpError(engine::OpErrorKind::OutsideProjectionDomain); }

engine::OpResult<DualXy> Merc::fwd_dual(Dual lam, Dual phi) const {
  const Dual x = lam * k0;
  const Dual t = tan(phi);
  // This is asinh(tan phi), the spherical isometric latitude, spelled out in operations that carry
  // derivatives.
  Dual y = log(t + sqrt(t * t + 1.0));
  if (!spherical) {
    const Dual s = sin(phi);
    // The ellipsoid lowers the northing by e * atanh(e sin phi), written here as a logarithm times
    // e / 2.
    y = y - log((1.0 + e * s) / (1.0 - e * s)) * (e / 2);
  }
  return DualXy{x, y * k0};
}

engine::OpResult<DualXy> Merc::inv_dual(Dual x, Dual y) const {
  if (!spherical) return not_supported();
  return DualXy{x / k0, atan(sinh(y / k0))};
}

// The method's formulas hold up to the poles: its extent of 85.06 degrees is where the square web map is
// cut, not where the projection ends, and a latitude beyond it still has its finite northing. Only the
// poles themselves, whose northing has no end, fail.
engine::OpResult<Xy> WebMerc::fwd(Xy lp) const {
  const double lam = lp.x;
  const double phi = lp.y;
  if (std::fabs(std::fabs(phi) - kHalfPi) < kMercPoleEps) return outside_domain();
  return Xy{k0 * lam, k0 * std::asinh(std::tan(phi))};
}

engine::OpResult<Xy> WebMerc::inv(Xy xy) const { return Xy{xy.x / k0, std::atan(std::sinh(xy.y / k0))}; }

engine::OpResult<Xy> Tobmerc::fwd(Xy lp) const {
  const double lam = lp.x;
  const double phi = lp.y;
  if (std::fabs(phi) >= kHalfPi) return outside_domain();
  const double c = std::cos(phi);
  // The cos^2 factor makes the scale along the parallel k0 cos phi, which offsets k0 / cos phi
  // along the meridian, so areas scale by k0^2 at each latitude. At 60 degrees c is 0.5 and x is a
  // quarter of k0 * lam.
  return Xy{lam * k0 * c * c, k0 * std::asinh(std::tan(phi))};
}

engine::OpResult<Xy> Tobmerc::inv(Xy xy) const {
  const double x = xy.x;
  const double y = xy.y;
  const double phi = std::atan(std::sinh(y / k0));
  const double c = std::cos(phi);
  return Xy{(x / k0) / (c * c), phi};
}

std::string Merc::fmt() const {
  return engine::DebugText("Merc").field("k0", k0).field("e", e).field("spherical", spherical).str();
}

std::string WebMerc::fmt() const { return engine::DebugText("WebMerc").field("k0", k0).str(); }

std::string Tobmerc::fmt() const { return engine::DebugText("Tobmerc").field("k0", k0).str(); }

engine::OpResult<engine::OperationSetup> merc_new(const engine::ProjectionContext& ctx) {
  const engine::Ellipsoid& ell = ctx.ellipsoid;
  Merc m;
  m.e = ell.e;
  m.conformal = engine::ConformalInverse(ell.e);
  // A given lat_ts takes precedence over the context's k0, which is then not read.
  if (ctx.params.has("lat_ts")) {
    const double phits = ctx.params.get_angle("lat_ts").value_or(0.0);
    if (std::fabs(phits) >= kHalfPi) return illegal_value();
    if (ell.es != 0) {
      const double s = std::sin(phits);
      // The radius of the parallel at lat_ts on the unit ellipsoid, which makes the scale there 1.
      // On the sphere it is just the cosine: 60 degrees gives k0 = 0.5.
      m.k0 = std::cos(phits) / std::sqrt(1 - ell.es * s * s);
      m.spherical = false;
    } else {
      m.k0 = std::cos(phits);
      m.spherical = true;
    }
  } else {
    m.k0 = ctx.k0;
    m.spherical = ell.es == 0;
  }
  // Must come after k0 and spherical are settled, since the kernels see only this copy.
  m.kernel = MercCoeffs{m.k0, m.spherical ? 0.0 : ell.e, m.conformal.coeffs()};
  return from_state(m);
}

engine::OpResult<engine::OperationSetup> webmerc_new(const engine::ProjectionContext&) {
  return boxed(WebMerc{1.0});
}

engine::OpResult<engine::OperationSetup> tobmerc_new(const engine::ProjectionContext& ctx) {
  return boxed(Tobmerc{ctx.k0});
}

}  // namespace meridra::projections
