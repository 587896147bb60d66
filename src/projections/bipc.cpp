#include "projections/bipc.hpp"

#include <cmath>
#include <limits>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

namespace {

constexpr double kLamB = -0.3489497672625068;  // longitude of pole B
constexpr double kN = 0.6305584488127469;      // cone constant of both cones
constexpr double kRn = 1.585895806935677;      // 1/n
constexpr double kF = 1.8972474256746104;      // radius factor
constexpr double kAzab = 0.8165004367468637;   // azimuth from pole A to pole B
constexpr double kAzba = 1.8226184385618593;   // azimuth from pole B to pole A
constexpr double kT = 1.27246578267089;        // divisor of the overlap angle
constexpr double kRhoc = 1.2070912152156872;   // distance of each pole from the centre
constexpr double kCAzc = 0.6969152303867837;
constexpr double kSAzc = 0.7171535133114361;
constexpr double kC45 = 0.7071067811865476;
constexpr double kS45 = 0.7071067811865476;
constexpr double kC20 = 0.9396926207859084;
constexpr double kS20 = -0.3420201433256687;
constexpr double kR110 = 1.9198621771937625;
constexpr double kR104 = 1.8151424220741028;
constexpr double kEps = 1e-10;

// acos, tolerating a rounding overshoot of up to 1e-9 beyond +-1 (where the value itself is used).
OpResult<double> clamped_acos(double v) {
  if (std::fabs(v) <= 1) return std::acos(v);
  if (std::fabs(v) > 1.000000001) return outside_domain();
  return v < 0 ? -1.0 : 1.0;
}

}  // namespace

std::string Bipc::fmt() const { return engine::DebugText("Bipc").field("noskew", noskew).str(); }

OpResult<Coord2> Bipc::fwd(Coord2 lp) const {
  const double lam = lp.x, phi = lp.y;
  double cphi = std::cos(phi), sphi = std::sin(phi);
  double dl = kLamB - lam;
  double cdl = std::cos(dl);
  double tphi, az;
  bool at_pole = std::fabs(std::fabs(phi) - kHalfPi) < kEps;
  if (at_pole) {
    az = phi < 0 ? kPi : 0.0;
    tphi = std::numeric_limits<double>::infinity();
  } else {
    tphi = sphi / cphi;
    az = std::atan2(std::sin(dl), kC45 * (tphi - cdl));
  }
  const bool cone_a = az > kAzba;
  double z, av, y0;
  if (cone_a) {
    double dla = lam + kR110;
    double cdla = std::cos(dla);
    MERIDRA_TRY(z, clamped_acos(kS20 * sphi + kC20 * cphi * cdla));
    if (!at_pole) az = std::atan2(std::sin(dla), kC20 * tphi - kS20 * cdla);
    av = kAzab;
    y0 = kRhoc;
  } else {
    MERIDRA_TRY(z, clamped_acos(kS45 * (sphi + cphi * cdl)));
    av = kAzba;
    y0 = -kRhoc;
  }
  if (z < 0) return outside_domain();
  double t = std::pow(std::tan(0.5 * z), kN);
  double r = kF * t;
  double half = 0.5 * (kR104 - z);
  if (half < 0) return outside_domain();
  // The overlap angle: the same expression as the inverse's, so that points of the band between the
  // cones come back where they started.
  MERIDRA_TRY(double al, clamped_acos((t + std::pow(std::tan(half), kN)) / kT));
  double tt = kN * (av - az);
  if (std::fabs(tt) < al) r /= std::cos(al + (cone_a ? tt : -tt));
  double x = r * std::sin(tt);
  double y = cone_a ? y0 - r * std::cos(tt) : y0 + r * std::cos(tt);
  if (noskew) return Coord2{-x * kCAzc - y * kSAzc, -y * kCAzc + x * kSAzc};
  return Coord2{x, y};
}

OpResult<Coord2> Bipc::inv(Coord2 xy) const {
  double x = xy.x, y = xy.y;
  if (noskew) {
    x = -xy.x * kCAzc + xy.y * kSAzc;
    y = -xy.y * kCAzc - xy.x * kSAzc;
  }
  const bool cone_a = x < 0;
  double s, c, av;
  if (cone_a) {
    y = kRhoc - y;
    s = kS20;
    c = kC20;
    av = kAzab;
  } else {
    y += kRhoc;
    s = kS45;
    c = kC45;
    av = kAzba;
  }
  double rp = std::hypot(x, y), r = rp, rl = rp;
  double az = std::atan2(x, y);
  double faz = std::fabs(az);
  double z = 0;
  bool settled = false;
  for (int i = 0; i < 10; ++i) {
    z = 2 * std::atan(std::pow(r / kF, kRn));
    double al = std::acos((std::pow(std::tan(0.5 * z), kN) + std::pow(std::tan(0.5 * (kR104 - z)), kN)) / kT);
    if (faz < al) r = rp * std::cos(al + (cone_a ? az : -az));
    if (std::fabs(rl - r) < kEps) {
      settled = true;
      break;
    }
    rl = r;
  }
  if (!settled) return outside_domain();
  az = av - az / kN;
  double phi = std::asin(s * std::cos(z) + c * std::sin(z) * std::cos(az));
  double lam = std::atan2(std::sin(az), c / std::tan(z) - s * std::cos(az));
  lam = cone_a ? lam - kR110 : kLamB - lam;
  return Coord2{lam, phi};
}

OpResult<engine::OperationSetup> bipc_setup(const engine::ProjectionContext& ctx) {
  return boxed(Bipc{ctx.params.get_bool("ns")});
}

}  // namespace meridra::projections
