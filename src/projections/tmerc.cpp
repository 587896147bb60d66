/*
 * Converts between longitude and latitude and transverse Mercator coordinates in four ways: block
 * kernels, a power series, closed spherical formulas, and a choice between the first two for each
 * point. The create functions work out the constants once, and the const methods then only read
 * them. A single point of the exact form goes through the same block path as an array. Points that
 * a method cannot map come back as a domain error, or as a flag in failed for blocks.
 */
#include "projections/tmerc.hpp"

#include <cmath>

#include "engine/core/angles.hpp"
#include "engine/core/debug_text.hpp"
#include "engine/core/series/auxlat.hpp"
#include "projections/frame.hpp"

namespace meridra::projections {

using engine::AuxLatitude;
using engine::Coord2;
using engine::OpError;
using engine::OpErrorKind;
using engine::OpResult;

namespace {

using engine::kHalfPi;
using engine::kPi;
// Beyond this imaginary part of the Gauss-Krüger complex latitude the series no longer converges.
constexpr double kMaxCe = 2.623395162778;

OpError outside_domain() { return OpError(OpErrorKind::OutsideProjectionDomain); }

}  // namespace

// ---- ExactTmerc ----

OpResult<ExactTmerc> ExactTmerc::create(const engine::Ellipsoid& ellipsoid, double phi0, double k0) {
  ExactTmerc s;
  double n = ellipsoid.n;
  MERIDRA_CHECK(engine::auxlat_coeffs(n, AuxLatitude::Conformal, AuxLatitude::Geographic, s.cgb, 6));
  MERIDRA_CHECK(engine::auxlat_coeffs(n, AuxLatitude::Geographic, AuxLatitude::Conformal, s.cbg, 6));
  MERIDRA_CHECK(engine::auxlat_coeffs(n, AuxLatitude::Rectifying, AuxLatitude::Conformal, s.utg, 6));
  MERIDRA_CHECK(engine::auxlat_coeffs(n, AuxLatitude::Conformal, AuxLatitude::Rectifying, s.gtu, 6));
  s.qn = k0 * engine::rectifying_radius(n);
  // phi0 goes from geographic to conformal to rectifying latitude, since gtu starts from the
  // conformal one; cbg, gtu and qn must therefore be set by now. The minus sign makes zb the
  // offset that brings the origin's northing to 0.
  s.zb = -s.qn * engine::auxlat_convert(engine::auxlat_convert(phi0, s.cbg, 6), s.gtu, 6);
  return s;
}

std::string ExactTmerc::fmt() const {
  return engine::DebugText("ExactTmerc")
      .field("qn", qn).field("zb", zb).field("cgb", cgb).field("cbg", cbg).field("utg", utg).field("gtu", gtu)
      .str();
}

engine::OpError ExactTmerc::block_error() { return outside_domain(); }

void ExactTmerc::fwd_block(double* x, double* y, std::uint8_t* state, std::size_t n, std::uint8_t* failed) const {
  // The level is chosen from the block's length, and the kernel reads its constants straight from
  // this object.
  kTmercLevels.for_block(n).fwd(*this, x, y, state, n, failed);
}

void ExactTmerc::inv_block(double* x, double* y, std::uint8_t* state, std::size_t n, std::uint8_t* failed) const {
  kTmercLevels.for_block(n).inv(*this, x, y, state, n, failed);
}

OpResult<Coord2> ExactTmerc::fwd(Coord2 lp) const { return point_by_block(*this, lp, false); }

OpResult<Coord2> ExactTmerc::inv(Coord2 xy) const { return point_by_block(*this, xy, true); }

// ---- ApproxTmerc ----

namespace {
// Each factor from FC2 on is 1 / (k (k - 1)), so nesting them builds reciprocal factorials: FC3 *
// FC5 = 1/120 = 1/5! in the easting, FC2 * FC4 = 1/24 = 1/4! in the northing.
constexpr double FC1 = 1.0, FC2 = 0.5, FC3 = 1.0 / 6, FC4 = 1.0 / 12, FC5 = 1.0 / 20, FC6 = 1.0 / 30,
                 FC7 = 1.0 / 42, FC8 = 1.0 / 56;
}  // namespace

OpResult<ApproxTmerc> ApproxTmerc::create(const engine::Ellipsoid& ellipsoid, double phi0, double k0) {
  MERIDRA_TRY(engine::EnFn en, engine::enfn(ellipsoid.n));
  // Meridian distance of the origin, which fwd subtracts and inv adds back.
  double ml0 = engine::mlfn(phi0, std::sin(phi0), std::cos(phi0), en);
  return ApproxTmerc{ellipsoid.es, k0, ellipsoid.es / (1 - ellipsoid.es), ml0, en};
}

std::string ApproxTmerc::fmt() const {
  return engine::DebugText("ApproxTmerc")
      .field("es", es).field("k0", k0).field("esp", esp).field("ml0", ml0).raw("en", en.fmt())
      .str();
}

OpResult<Coord2> ApproxTmerc::fwd(Coord2 lp) const {
  double lam = lp.x, phi = lp.y;
  // Written as a negated test so that a NaN longitude is refused too.
  if (!(std::fabs(lam) <= kHalfPi)) return common::Err{outside_domain()};
  double s = std::sin(phi), c = std::cos(phi);
  // Squared tangent of the latitude, set to 0 next to the pole, where the quotient would blow up.
  double t = std::fabs(c) > 1e-10 ? (s / c) * (s / c) : 0.0;
  double n = esp * c * c;
  double al = c * lam;
  double als = al * al;
  // The order matters: als keeps the plain (cos phi * lam)^2 that the series runs in, while al
  // from here on also carries the radius of curvature in the prime vertical.
  al /= std::sqrt(1 - es * s * s);
  double x =
      k0 * al *
      (FC1 + FC3 * als *
                 (1 - t + n +
                  FC5 * als * (5 + t * (t - 18) + n * (14 - 58 * t) + FC7 * als * (61 + t * (t * (179 - t) - 479)))));
  double y = k0 * (engine::mlfn(phi, s, c, en) - ml0 +
                   s * al * lam * FC2 *
                       (1 + FC4 * als *
                                (5 - t + n * (9 + 4 * n) +
                                 FC6 * als *
                                     (61 + t * (t - 58) + n * (270 - 330 * t) +
                                      FC8 * als * (1385 + t * (t * (543 - t) - 3111))))));
  return Coord2{x, y};
}

OpResult<Coord2> ApproxTmerc::inv(Coord2 xy) const {
  // Latitude on the central meridian with this northing; the series below corrects it for the
  // distance from that meridian.
  double phi = engine::inv_mlfn(ml0 + xy.y / k0, en);
  // At or past the pole the longitude is undefined and 0 is returned; the sign of the northing
  // picks the pole.
  if (std::fabs(phi) >= kHalfPi) return Coord2{0.0, xy.y < 0 ? -kHalfPi : kHalfPi};
  double s = std::sin(phi), c = std::cos(phi);
  double t = std::fabs(c) > 1e-10 ? s / c : 0.0;
  double n = esp * c * c;
  double con = 1 - es * s * s;
  double d = xy.x * std::sqrt(con) / k0;
  // con needs the signed tangent, so that the correction pulls towards the equator in both
  // hemispheres; only then is t squared for the series.
  con *= t;
  t *= t;
  double ds = d * d;
  phi -=
      (con * ds / (1 - es)) * FC2 *
      (1 -
       ds * FC4 *
           (5 + t * (3 - 9 * n) + n * (1 - 4 * n) -
            ds * FC6 *
                (61 + t * (90 - 252 * n + 45 * t) + 46 * n - ds * FC8 * (1385 + t * (3633 + t * (4095 + 1575 * t))))));
  double lam =
      d *
      (FC1 -
       ds * FC3 *
           (1 + 2 * t + n -
            ds * FC5 * (5 + t * (28 + 24 * t + 8 * n) + 6 * n - ds * FC7 * (61 + t * (662 + t * (1320 + 720 * t)))))) /
      c;
  return Coord2{lam, phi};
}

// ---- SphericalTmerc ----

std::string SphericalTmerc::fmt() const {
  // The debug form names the slots as the series states do: esp holds k0 and ml0 holds k0/2.
  return engine::DebugText("SphericalTmerc").field("esp", k0).field("ml0", half_k0).field("phi0", phi0).str();
}

OpResult<Coord2> SphericalTmerc::fwd(Coord2 lp) const {
  double lam = lp.x, phi = lp.y;
  double c = std::cos(phi);
  double b = c * std::sin(lam);
  // b is 1 or -1 on the equator 90 degrees from the central meridian, where the logarithm is
  // infinite. The negated test also refuses NaN.
  if (!(std::fabs(std::fabs(b) - 1) > 1e-10)) return common::Err{outside_domain()};
  double x = half_k0 * std::log((1 + b) / (1 - b));
  double a;
  if (c == 1) {
    // On the equator the angle is 0 on the near side and pi on the far side of the sphere.
    a = std::fabs(lam) > kHalfPi ? kPi : 0.0;
  } else {
    // Cosine of the angle along the central meridian, measured from the equator. The angle may
    // pass the pole: latitude 60 at longitude 180 gives v = -0.5 and so 120 degrees.
    double v = c * std::cos(lam) / std::sqrt(1 - b * b);
    if (std::fabs(v) >= 1) {
      if (std::fabs(v) - 1 > 1e-10) return common::Err{outside_domain()};
      a = 0;
    } else {
      a = std::acos(v);
    }
  }
  if (phi < 0) a = -a;
  return Coord2{x, k0 * (a - phi0)};
}

OpResult<Coord2> SphericalTmerc::inv(Coord2 xy) const {
  double h = std::exp(xy.x / k0);
  // A very negative easting underflows h to 0, and 1 / h would then be infinite.
  if (h == 0) return common::Err{outside_domain()};
  double g = (h - 1 / h) / 2;
  double d = phi0 + xy.y / k0;
  double cd = std::cos(d);
  // The root is |sin d| / cosh(x / k0), as g is sinh(x / k0). It has lost its sign, so d supplies
  // the hemisphere.
  double phi = std::copysign(std::asin(std::sqrt((1 - cd * cd) / (1 + g * g))), d);
  double lam = (g == 0 && cd == 0) ? 0.0 : std::atan2(g, cd);
  return Coord2{lam, phi};
}

// ---- AutoTmerc ----

OpResult<AutoTmerc> AutoTmerc::create(const engine::Ellipsoid& ellipsoid, double phi0, double k0) {
  // Both states are built up front, and a failure of either one fails the whole.
  MERIDRA_TRY(ApproxTmerc approx, ApproxTmerc::create(ellipsoid, phi0, k0));
  MERIDRA_TRY(ExactTmerc exact, ExactTmerc::create(ellipsoid, phi0, k0));
  return AutoTmerc{std::move(approx), std::move(exact)};
}

std::string AutoTmerc::fmt() const {
  return engine::DebugText("AutoTmerc").raw("approx", approx.fmt()).raw("exact", exact.fmt()).str();
}

OpResult<Coord2> AutoTmerc::fwd(Coord2 lp) const {
  // Within 3 degrees of the central meridian the series is as accurate and cheaper.
  if (std::fabs(lp.x) > 0.05235987755982989) return exact.fwd(lp);
  // A NaN longitude fails the comparison above and lands here, where the series refuses it.
  return approx.fwd(lp);
}

OpResult<Coord2> AutoTmerc::inv(Coord2 xy) const {
  // The limit shrinks with the northing: 0.053 at y = 0, 0.031 at y = 1. Beyond |y| of about 1.55
  // it is negative, so even points on the central meridian take the exact path.
  if (std::fabs(xy.x) > -0.022 * xy.y * xy.y + 0.053) return exact.inv(xy);
  return approx.inv(xy);
}

}  // namespace meridra::projections
