#include "projections/krovak.hpp"

#include <algorithm>
#include <cmath>

namespace meridra::projections {
namespace {

// Bessel 1841 and the defining constants of the projection.
constexpr double kBesselA = 6377397.155;
constexpr double kEs = 0.006674372230614;
constexpr double kOneEs = 0.993325627769386;
constexpr double kSqrtOneEs = 0.9966572268184213;
constexpr double kE = 0.08169683121525584;
constexpr double kN = 0.9799247046208299;            // sine of the pseudo-standard parallel 78d30'
constexpr double kAd = 0.5286277629901566;           // 30d17'17.3031", co-latitude of the cone axis
constexpr double kTanS0 = 4.915157031071239;         // tan of the pseudo-standard parallel
constexpr double kTanHalfS0 = 9.93100876732591;      // tan(78d30'/2 + 45d)
constexpr double kDefaultPhi0 = 0.863937979737193;   // 49d30'
constexpr double kDefaultLam0 = 0.4334234309119251;  // 24d50'
constexpr double kDefaultK0 = 0.9999;

// Origin of the grid of the modified form, metres, and the coefficients of its correction.
constexpr double kX0 = kKrovakModified.x0;
constexpr double kY0 = kKrovakModified.y0;
constexpr double kC1 = kKrovakModified.c[0], kC2 = kKrovakModified.c[1], kC3 = kKrovakModified.c[2],
                 kC4 = kKrovakModified.c[3], kC5 = kKrovakModified.c[4], kC6 = kKrovakModified.c[5],
                 kC7 = kKrovakModified.c[6], kC8 = kKrovakModified.c[7], kC9 = kKrovakModified.c[8],
                 kC10 = kKrovakModified.c[9];

// Polynomial correction (dX, dY) of the modified form at the Krovak grid point (X, Y), metres.
Xy modified_correction(double x_big, double y_big) {
  const double xr = x_big - kX0;
  const double yr = y_big - kY0;
  const double xr2 = xr * xr;
  const double yr2 = yr * yr;
  const double dx = kC1 + kC3 * xr - kC4 * yr - 2 * kC6 * xr * yr + kC5 * (xr2 - yr2) +
                    kC7 * xr * (xr2 - 3 * yr2) - kC8 * yr * (3 * xr2 - yr2) + 4 * kC9 * xr * yr * (xr2 - yr2) +
                    kC10 * (xr2 * xr2 + yr2 * yr2 - 6 * xr2 * yr2);
  const double dy = kC2 + kC3 * yr + kC4 * xr + 2 * kC5 * xr * yr + kC6 * (xr2 - yr2) +
                    kC8 * xr * (xr2 - 3 * yr2) + kC7 * yr * (3 * xr2 - yr2) - 4 * kC10 * xr * yr * (xr2 - yr2) +
                    kC9 * (xr2 * xr2 + yr2 * yr2 - 6 * xr2 * yr2);
  return {dx, dy};
}

// The Krovak grid point P whose corrected point P - d(P) is the grid point G of the modified form:
// P = G + d(P) by repeated substitution from P = G + d(G), the one step of the usual reverse formula.
// Across the area the correction changes by under 1e-5 m per metre, so each step gains five digits: the
// one step alone left 4e-11 degrees inside the area and 3e-8 degrees some 15 degrees west of it. Far off
// the Earth, where the polynomial's fourth powers make it steeper than the plane, the substitution does
// not settle.
engine::OpResult<Xy> uncorrected(Xy grid) {
  constexpr int kSteps = 20;
  constexpr double kTol = 1e-8;  // metres
  Xy p = grid;
  for (int i = 0; i < kSteps; ++i) {
    const Xy corr = modified_correction(p.x, p.y);
    const Xy next{grid.x + corr.x, grid.y + corr.y};
    const bool settled = std::fabs(next.x - p.x) <= kTol && std::fabs(next.y - p.y) <= kTol;
    p = next;
    if (settled) return p;
  }
  return outside_domain();
}

constexpr int kLatitudeIterations = 100;

}  // namespace

engine::OpResult<Xy> Krovak::fwd(Xy lp) const {
  const double lam = lp.x;
  const double phi = lp.y;
  const double sp = std::sin(phi);
  const double gfi = std::pow((1 - e * sp) / (1 + e * sp), e / 2);
  const double u = 2 * std::atan(k * std::pow(std::tan(phi / 2 + kQuarterPi) * gfi, alpha)) - kHalfPi;
  const double deltav = -lam * alpha;
  const double s = std::asin(std::cos(deltav) * std::sin(ad) * std::cos(u) + std::cos(ad) * std::sin(u));
  if (std::cos(s) < 1e-12) return Xy{0.0, 0.0};
  const double d = std::asin(std::sin(deltav) * std::cos(u) / std::cos(s));
  const double eps = n * d;
  const double rho = rho0 * std::pow(kTanHalfS0, n) / std::pow(std::tan(s / 2 + kQuarterPi), n);
  double yp = rho * std::sin(eps);
  double xp = rho * std::cos(eps);
  if (modified) {
    const double y_big = kBesselA * yp;
    const double x_big = kBesselA * xp;
    const Xy corr = modified_correction(x_big, y_big);
    yp = (y_big - corr.y) / kBesselA;
    xp = (x_big - corr.x) / kBesselA;
  }
  if (easting_northing) return Xy{-a_scale * yp - fwd_corr_x, -a_scale * xp - fwd_corr_y};
  return Xy{a_scale * yp, a_scale * xp};
}

engine::OpResult<Xy> Krovak::inv(Xy xy) const {
  const double x = xy.x;
  const double y = xy.y;
  double yp = 0;
  double xp = 0;
  if (easting_northing) {
    yp = -x / a_scale - inv_corr_x;
    xp = -y / a_scale - inv_corr_y;
  } else {
    yp = x / a_scale;
    xp = y / a_scale;
  }
  if (modified) {
    MERIDRA_TRY(const Xy krovak, uncorrected(Xy{kBesselA * xp, kBesselA * yp}));
    yp = krovak.y / kBesselA;
    xp = krovak.x / kBesselA;
  }
  const double rho = std::hypot(xp, yp);
  const double eps = std::atan2(yp, xp);
  const double s = rho != 0 ? 2 * std::atan(std::pow(rho0 / rho, 1 / n) * kTanHalfS0) - kHalfPi : kHalfPi;
  const double u =
      std::asin(std::clamp(std::sin(s) * std::cos(ad) - std::sin(ad) * std::cos(s) * std::cos(eps / n), -1.0, 1.0));
  if (std::fabs(std::cos(u)) < 1e-15) return outside_domain();
  const double deltav = std::asin(std::sin(eps / n) * std::cos(s) / std::cos(u));
  const double lam = -deltav / alpha;
  double fi = u;
  const double base = std::pow(k, -1 / alpha) * std::pow(std::tan(u / 2 + kQuarterPi), 1 / alpha);
  for (int i = 0; i < kLatitudeIterations; ++i) {
    const double sf = std::sin(fi);
    const double phi = 2 * std::atan(base * std::pow((1 + e * sf) / (1 - e * sf), e / 2)) - kHalfPi;
    if (std::fabs(phi - fi) < 1e-15) return Xy{lam, phi};
    fi = phi;
  }
  return outside_domain();
}

std::string Krovak::fmt() const {
  engine::DebugText t("Krovak");
  t.field("alpha", alpha).field("k", k).field("n", n).field("rho0", rho0).field("ad", ad);
  t.field("easting_northing", easting_northing).field("modified", modified).field("e", e).field("a_scale", a_scale);
  t.field("fwd_corr_x", fwd_corr_x).field("fwd_corr_y", fwd_corr_y).field("inv_corr_x", inv_corr_x);
  t.field("inv_corr_y", inv_corr_y);
  return t.str();
}

engine::OpResult<engine::OperationSetup> krovak_new(const engine::ProjectionContext& ctx, bool modified) {
  // The origin, scale and false origin as the frame read them: read again here, each would be parsed and,
  // in a CRS text, checked a second time.
  const double phi0 = ctx.phi0.given() ? double(ctx.phi0) : kDefaultPhi0;
  const double k0 = ctx.k0.given() ? double(ctx.k0) : kDefaultK0;
  Krovak kr;
  const double c0 = std::cos(phi0);
  kr.alpha = std::sqrt(1 + kEs * c0 * c0 * c0 * c0 / kOneEs);
  const double s0 = std::sin(phi0);
  if (std::fabs(s0 / kr.alpha) > 1) return illegal_value();
  const double u0 = std::asin(s0 / kr.alpha);
  const double g = std::tan(phi0 / 2 + kQuarterPi);
  if (g == 0) return illegal_value();
  kr.k = std::tan(u0 / 2 + kQuarterPi) / std::pow(g, kr.alpha) *
         std::pow((1 + kE * s0) / (1 - kE * s0), kr.alpha * kE / 2);
  kr.rho0 = kSqrtOneEs / (1 - kEs * s0 * s0) * k0 / kTanS0;
  kr.n = kN;
  kr.ad = kAd;
  kr.e = kE;
  kr.easting_northing = !ctx.params.get_bool("czech");
  kr.modified = modified;
  const double a = ctx.ellipsoid.a;
  kr.a_scale = kBesselA / a;
  const double x0 = ctx.x0, y0 = ctx.y0;
  kr.fwd_corr_x = 2 * x0 / a;
  kr.inv_corr_x = 2 * x0 / kBesselA;
  kr.fwd_corr_y = 2 * y0 / a;
  kr.inv_corr_y = 2 * y0 / kBesselA;
  engine::OperationSetup setup = boxed(kr);
  if (!ctx.lam0.given()) setup.lam0 = kDefaultLam0;
  return setup;
}

}  // namespace meridra::projections
