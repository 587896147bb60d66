#include "projections/tmerc.hpp"

#include <cmath>

#include "engine/core/angles.hpp"
#include "engine/core/debug_text.hpp"
#include "engine/core/series/auxlat.hpp"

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

// sum_k a_k sin(2k z) for the complex z = Cn + i Ce, by Clenshaw's recurrence from the highest
// coefficient down. Returns (real, imaginary).
// Unrolled and inlined: it runs once per point in both directions.
inline Coord2 clenshaw_complex(const std::array<double, 6>& a, double sin2cn, double cos2cn, double sinh2ce,
                               double cosh2ce) {
  // 2 cos(2z) and sin(2z)
  double xr = 2 * cos2cn * cosh2ce;
  double xi = -2 * sin2cn * sinh2ce;
  double b1r = 0, b1i = 0, b2r = 0, b2i = 0;
#pragma GCC unroll 6
  for (int k = 5; k >= 0; --k) {
    double br = xr * b1r - xi * b1i - b2r + a[static_cast<std::size_t>(k)];
    double bi = xr * b1i + xi * b1r - b2i;
    b2r = b1r;
    b2i = b1i;
    b1r = br;
    b1i = bi;
  }
  double sr = sin2cn * cosh2ce;
  double si = cos2cn * sinh2ce;
  return Coord2{sr * b1r - si * b1i, sr * b1i + si * b1r};
}

struct SinCos {
  double s, c;
};

// sin and cos of an angle that is usually small: below 0.01 the Taylor series to the 6th power is exact to
// the last bit (the first omitted terms are below 1e-18); larger angles take the library functions.
inline SinCos sin_cos_small(double x) {
  if (!(std::fabs(x) < 0.01)) return SinCos{std::sin(x), std::cos(x)};
  double x2 = x * x;
  return SinCos{x * (1 - x2 / 6 * (1 - x2 / 20 * (1 - x2 / 42))), 1 - x2 / 2 * (1 - x2 / 12 * (1 - x2 / 30))};
}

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
  s.zb = -s.qn * engine::auxlat_convert(engine::auxlat_convert(phi0, s.cbg, 6), s.gtu, 6);
  return s;
}

std::string ExactTmerc::fmt() const {
  return engine::DebugText("ExactTmerc")
      .field("qn", qn).field("zb", zb).field("cgb", cgb).field("cbg", cbg).field("utg", utg).field("gtu", gtu)
      .str();
}

OpResult<Coord2> ExactTmerc::fwd(Coord2 lp) const {
  // Conformal latitude chi = phi + delta; its sine and cosine by the addition theorem, since delta is small.
  double sphi = std::sin(lp.y), cphi = std::cos(lp.y);
  double delta = engine::clenshaw_sin_sum6(sphi, cphi, cbg);
  SinCos sd = sin_cos_small(delta);
  double scn = sphi * sd.c + cphi * sd.s, ccn = cphi * sd.c - sphi * sd.s;
  double sce = std::sin(lp.x), cce = std::cos(lp.x);
  // On the sphere of the conformal latitude: Cn the transverse latitude, Ce the transverse isometric
  // longitude (tanh Ce = sin(lam) cos(chi)). With D^2 = 1 - (sin(lam) cos(chi))^2 = 1/cosh^2 Ce, the double
  // angles the series needs follow without further roots or transcendental calls.
  double ccn_cce = ccn * cce;
  double cn = ccn_cce > 0 ? std::atan(scn / ccn_cce) : std::atan2(scn, ccn_cce);
  double ce = engine::atanh_log1p(sce * ccn);
  double inv_d2 = 1 / (scn * scn + ccn_cce * ccn_cce);
  double sin2cn = 2 * scn * ccn_cce * inv_d2;
  double cos2cn = 2 * ccn_cce * ccn_cce * inv_d2 - 1;
  double sinh2ce = 2 * sce * ccn * inv_d2;
  double cosh2ce = 2 * inv_d2 - 1;
  Coord2 dc = clenshaw_complex(gtu, sin2cn, cos2cn, sinh2ce, cosh2ce);
  cn += dc.x;
  ce += dc.y;
  if (!(std::fabs(ce) <= kMaxCe)) return common::Err{outside_domain()};
  return Coord2{qn * ce, qn * cn + zb};
}

OpResult<Coord2> ExactTmerc::inv(Coord2 xy) const {
  double ce = xy.x / qn;
  if (!(std::fabs(ce) <= kMaxCe)) return common::Err{outside_domain()};
  double cn = (xy.y - zb) / qn;
  // One sine and cosine serve twice: doubled for the series, then turned by the (small) correction.
  double s0 = std::sin(cn), c0 = std::cos(cn);
  double big_e = std::exp(2 * ce);
  Coord2 dc = clenshaw_complex(utg, 2 * s0 * c0, (c0 - s0) * (c0 + s0), (big_e - 1 / big_e) / 2,
                               (big_e + 1 / big_e) / 2);
  ce += dc.y;
  SinCos sd = sin_cos_small(dc.x);
  double scn = s0 * sd.c + c0 * sd.s, ccn = c0 * sd.c - s0 * sd.s;
  double ece = std::exp(ce);
  double shce = (ece - 1 / ece) / 2, chce = (ece + 1 / ece) / 2;
  double lam = ccn > 0 ? std::atan(shce / ccn) : std::atan2(shce, ccn);
  // Back on the sphere: chi from (sin Cn, hypot(sinh Ce, cos Cn)), whose length is cosh Ce.
  double m = std::sqrt(shce * shce + ccn * ccn);
  double chi = m > 0 ? std::atan(scn / m) : std::atan2(scn, m);
  double phi = chi + engine::clenshaw_sin_sum6(scn / chce, m / chce, cgb);
  return Coord2{lam, phi};
}

// ---- ApproxTmerc ----

namespace {
constexpr double FC1 = 1.0, FC2 = 0.5, FC3 = 1.0 / 6, FC4 = 1.0 / 12, FC5 = 1.0 / 20, FC6 = 1.0 / 30,
                 FC7 = 1.0 / 42, FC8 = 1.0 / 56;
}  // namespace

OpResult<ApproxTmerc> ApproxTmerc::create(const engine::Ellipsoid& ellipsoid, double phi0, double k0) {
  MERIDRA_TRY(engine::EnFn en, engine::enfn(ellipsoid.n));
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
  if (!(std::fabs(lam) <= kHalfPi)) return common::Err{outside_domain()};
  double s = std::sin(phi), c = std::cos(phi);
  double t = std::fabs(c) > 1e-10 ? (s / c) * (s / c) : 0.0;
  double n = esp * c * c;
  double al = c * lam;
  double als = al * al;
  al /= std::sqrt(1 - es * s * s);
  double x = k0 * al *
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
  double phi = engine::inv_mlfn(ml0 + xy.y / k0, en);
  if (std::fabs(phi) >= kHalfPi) return Coord2{0.0, xy.y < 0 ? -kHalfPi : kHalfPi};
  double s = std::sin(phi), c = std::cos(phi);
  double t = std::fabs(c) > 1e-10 ? s / c : 0.0;
  double n = esp * c * c;
  double con = 1 - es * s * s;
  double d = xy.x * std::sqrt(con) / k0;
  con *= t;
  t *= t;
  double ds = d * d;
  phi -= (con * ds / (1 - es)) * FC2 *
         (1 - ds * FC4 *
                  (5 + t * (3 - 9 * n) + n * (1 - 4 * n) -
                   ds * FC6 * (61 + t * (90 - 252 * n + 45 * t) + 46 * n - ds * FC8 * (1385 + t * (3633 + t * (4095 + 1575 * t))))));
  double lam = d * (FC1 - ds * FC3 * (1 + 2 * t + n - ds * FC5 * (5 + t * (28 + 24 * t + 8 * n) + 6 * n - ds * FC7 * (61 + t * (662 + t * (1320 + 720 * t)))))) / c;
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
  if (!(std::fabs(std::fabs(b) - 1) > 1e-10)) return common::Err{outside_domain()};
  double x = half_k0 * std::log((1 + b) / (1 - b));
  double a;
  if (c == 1) {
    a = std::fabs(lam) > kHalfPi ? kPi : 0.0;
  } else {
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
  if (h == 0) return common::Err{outside_domain()};
  double g = (h - 1 / h) / 2;
  double d = phi0 + xy.y / k0;
  double cd = std::cos(d);
  double phi = std::copysign(std::asin(std::sqrt((1 - cd * cd) / (1 + g * g))), d);
  double lam = (g == 0 && cd == 0) ? 0.0 : std::atan2(g, cd);
  return Coord2{lam, phi};
}

// ---- AutoTmerc ----

OpResult<AutoTmerc> AutoTmerc::create(const engine::Ellipsoid& ellipsoid, double phi0, double k0) {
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
  return approx.fwd(lp);
}

OpResult<Coord2> AutoTmerc::inv(Coord2 xy) const {
  if (std::fabs(xy.x) > -0.022 * xy.y * xy.y + 0.053) return exact.inv(xy);
  return approx.inv(xy);
}

}  // namespace meridra::projections
