/*
 * Turns the sphere to an oblique axis and maps it into a square by elliptic integrals. fwd makes
 * the latitude conformal, rotates the sphere, calls square, then turns and scales the plane. inv
 * undoes these steps in reverse order, with newton_inverse_2d standing in for a closed inverse of
 * square. spilhaus_setup derives the rotation constants that both directions share.
 */
#include "projections/spilhaus.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/pj.hpp"
#include "projections/projection_support.hpp"
#include "projections/square_map.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

namespace {

// Conformal latitude of the geodetic latitude v; on a sphere the two are equal.
double conformal(double v, double e) {
  if (e == 0) return v;
  double es = e * std::sin(v);
  return 2 * std::atan(std::pow((1 - es) / (1 + es), e / 2) * std::tan(v / 2 + kQuarterPi)) - kHalfPi;
}

// The square map of the rotated sphere.
Coord2 square(double lam, double phi) {
  // sp runs from -1 to 1 as phi goes from pole to pole.
  double sp = std::tan(0.5 * phi);
  double c = std::cos(engine::aasin(sp)) * std::sin(0.5 * lam);
  SquareArgs mn = square_args(engine::aacos(sp), engine::aacos(c));
  // square_args returns values that are not negative, so the signs of m and n must be restored
  // here. At lam = phi = 0 both sp and c are 0, m and n are 0, and the point lands on the origin.
  double m = sp + c < 0 ? -mn.m : mn.m;
  double n = sp < c ? -mn.n : mn.n;
  double fm = ellint_f_half(m), fn = ellint_f_half(n);
  // The factor is 1/sqrt(2): the sum and difference turn the square by 45 degrees.
  return Coord2{(fm - fn) * 0.7071067811865475, (fm + fn) * 0.7071067811865475};
}

// The first key of the list that has a value, read as an angle.
std::optional<double> first_angle(const engine::ParamSource& p, std::initializer_list<const char*> keys) {
  for (const char* k : keys) {
    if (auto v = p.get_angle(k)) return v;
  }
  return std::nullopt;
}

}  // namespace

std::string Spilhaus::fmt() const {
  return engine::DebugText("Spilhaus")
      .field("sin_alpha", sin_alpha)
      .field("cos_alpha", cos_alpha)
      .field("lambda_0", lambda_0)
      .field("beta", beta)
      .field("factor", factor)
      .field("cos_rot", cos_rot)
      .field("sin_rot", sin_rot)
      .field("e", e)
      .str();
}

OpResult<Coord2> Spilhaus::fwd(Coord2 lp) const {
  double phi1 = conformal(lp.y, e);
  double lam1 = engine::wrap_longitude(lp.x - lambda_0);
  // Rounding can carry the sine just past 1, where asin would return NaN.
  double h = std::clamp(std::sin(phi1) * sin_alpha - std::cos(phi1) * cos_alpha * std::cos(lam1), -1.0, 1.0);
  double phi2 = std::asin(h);
  double lam2 =
      engine::wrap_longitude(std::atan2(std::sin(lam1) * std::cos(phi1),
                                        std::sin(phi1) * cos_alpha + std::cos(phi1) * sin_alpha * std::cos(lam1)) +
                             beta);
  Coord2 q = square(lam2, phi2);
  return Coord2{-factor * (cos_rot * q.x + sin_rot * q.y), factor * (sin_rot * q.x - cos_rot * q.y)};
}

OpResult<Coord2> Spilhaus::inv(Coord2 xy) const {
  double X = -xy.x / factor, Y = xy.y / factor;
  // The forward's plane matrix, signs aside, is its own inverse, so the same cosines and sines
  // recover the point that square produced.
  Coord2 target{X * cos_rot + Y * sin_rot, X * sin_rot - Y * cos_rot};
  // A rough start for Newton's method: the plane coordinates are scaled linearly to angles and
  // clamped. At a pole the longitude starts at 0, which avoids dividing by a vanishing cosine.
  double phi_e = std::clamp(target.y / 2.62181347, -1.0, 1.0) * kHalfPi;
  double lam_e =
      std::fabs(phi_e) >= kHalfPi ? 0.0 : std::clamp(target.x / 2.6220576 / std::cos(phi_e), -1.0, 1.0) * kPi;
  MERIDRA_TRY(Coord2 s, newton_inverse_2d([](Coord2 c) -> OpResult<Coord2> { return square(c.x, c.y); }, target,
                                          Coord2{lam_e, phi_e}, 100));
  double l = engine::wrap_longitude(s.x - beta);
  double g = std::clamp(std::sin(s.y) * sin_alpha + std::cos(s.y) * cos_alpha * std::cos(l), -1.0, 1.0);
  double chi = std::asin(g);
  double lam = engine::wrap_longitude(
      std::atan2(std::sin(l) * std::cos(s.y), std::cos(s.y) * sin_alpha * std::cos(l) - std::sin(s.y) * cos_alpha) +
      lambda_0);
  if (e == 0) return Coord2{lam, chi};
  double p = chi;
  // Fixed-point iteration for the geodetic latitude: only the eccentricity term follows p, while
  // chi stays fixed. The error shrinks by roughly e squared per pass, so ten passes need no
  // convergence test at Earth-like eccentricities.
  for (int i = 0; i < 10; ++i) {
    double es = e * std::sin(p);
    p = 2 * std::atan(std::pow((1 + es) / (1 - es), e / 2) * std::tan(chi / 2 + kQuarterPi)) - kHalfPi;
  }
  return Coord2{lam, p};
}

OpResult<engine::OperationSetup> spilhaus_setup(const engine::ProjectionContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  double lon_c = first_angle(p, {"lon_0", "o_lon_c"}).value_or(1.1684927327799668);
  double lat_c;
  if (!p.has("lat_0") && !p.has("o_lat_c")) {
    // With neither key given, a zero phi0 counts as unset and selects the default of about 49.56
    // degrees south. An explicit latitude of 0 takes the other branch and is kept.
    lat_c = ctx.phi0 != 0 ? double(ctx.phi0) : -0.865050047336962;
  } else {
    lat_c = first_angle(p, {"lat_0", "o_lat_c"}).value_or(-0.865050047336962);
  }
  double azi = first_angle(p, {"azi", "azimuth", "o_alpha"}).value_or(0.7012424852484312);
  // Read as a plain number in degrees, unlike the angles above.
  double rot = p.get_f64("rot").value_or(45.0) * engine::kDegToRad;
  std::optional<double> k_given = p.get_f64("k_0");
  if (!k_given) k_given = p.get_f64("k");
  double k = k_given.value_or(ctx.k0);

  const engine::Ellipsoid& el = ctx.ellipsoid;
  Spilhaus s;
  s.e = el.e;
  double chi_c = conformal(lat_c, s.e);
  s.lambda_0 = std::atan2(std::tan(azi), -std::sin(chi_c));
  s.beta = std::atan2(-std::sin(azi), -std::tan(chi_c)) + kPi;
  double sl = std::sin(lat_c);
  // Ratio of the ellipsoid's parallel radius to the conformal sphere's at the centre, times k; on
  // a sphere it is just k. At a pole both radii vanish, so k is used alone.
  s.factor = std::cos(chi_c) > 1e-14 ? std::cos(lat_c) / std::sqrt(1 - el.es * sl * sl) / std::cos(chi_c) * k : k;
  s.cos_rot = std::cos(rot);
  s.sin_rot = std::sin(rot);
  s.sin_alpha = -std::cos(chi_c) * std::cos(azi);
  // The positive root suffices, as alpha is taken between -90 and 90 degrees.
  s.cos_alpha = std::sqrt(1 - s.sin_alpha * s.sin_alpha);
  engine::OperationSetup setup = boxed(s);
  setup.lam0 = lon_c;
  setup.k0 = k;
  setup.phi0 = lat_c;
  return setup;
}

}  // namespace meridra::projections
