/*
 * Projects the sphere onto cones. A setup function turns the standard parallels into a few
 * constants; fwd then computes a radius from latitude and an angle from longitude, and inv
 * recovers both from the position relative to the cone's apex. The Sconics kinds share the angle
 * step and differ in the radius law, so the switches in fwd, inv and sconics_setup must stay in
 * agreement. Ccon follows the same scheme with a single parallel.
 */
#include "projections/sconics.hpp"

#include <cmath>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

const char* sconics_kind_name(SconicsKind kind) {
  switch (kind) {
    case SconicsKind::Euler: return "Euler";
    case SconicsKind::Murd1: return "Murd1";
    case SconicsKind::Murd2: return "Murd2";
    case SconicsKind::Murd3: return "Murd3";
    case SconicsKind::Pconic: return "Pconic";
    case SconicsKind::Tissot: return "Tissot";
    case SconicsKind::Vitk1: return "Vitk1";
  }
  return "Euler";
}

std::string Sconics::fmt() const {
  return engine::DebugText("Sconics")
      .field("n", n)
      .field("rho_c", rho_c)
      .field("rho_0", rho_0)
      .field("sig", sig)
      .field("c1", c1)
      .field("c2", c2)
      .raw("kind", sconics_kind_name(kind))
      .str();
}

OpResult<Coord2> Sconics::fwd(Coord2 lp) const {
  double rho;
  // Murd2 and Pconic have tangent laws; the other kinds space the parallels evenly, with rho
  // falling by one radian of latitude per unit.
  switch (kind) {
    case SconicsKind::Murd2: rho = rho_c + std::tan(sig - lp.y); break;
    case SconicsKind::Pconic: rho = c2 * (c1 - std::tan(lp.y - sig)); break;
    default: rho = rho_c - lp.y; break;
  }
  double a = n * lp.x;
  return Coord2{rho * std::sin(a), rho_0 - rho * std::cos(a)};
}

OpResult<Coord2> Sconics::inv(Coord2 xy) const {
  double x = xy.x, y = rho_0 - xy.y;
  double rho = std::hypot(x, y);
  // With a negative cone constant the radii are negative too. Flipping all three signs restores
  // the signed radius and keeps atan2 from returning an angle that is off by pi.
  if (n < 0) {
    rho = -rho;
    x = -x;
    y = -y;
  }
  double lam = std::atan2(x, y) / n;
  double phi;
  switch (kind) {
    case SconicsKind::Murd2: phi = sig - std::atan(rho - rho_c); break;
    case SconicsKind::Pconic: phi = std::atan(c1 - rho / c2) + sig; break;
    default: phi = rho_c - rho; break;
  }
  return Coord2{lam, phi};
}

OpResult<engine::OperationSetup> sconics_setup(const engine::ProjectionContext& ctx, SconicsKind kind) {
  const engine::ParamSource& p = ctx.params;
  if (!p.has("lat_1") || !p.has("lat_2")) return illegal_value();
  double p1 = p.get_angle("lat_1").value_or(0.0), p2 = p.get_angle("lat_2").value_or(0.0);
  // Half the difference and the mean of the parallels. Swapping lat_1 and lat_2 only changes the
  // sign of del, and the formulas below are even in del, so the result is the same.
  double del = 0.5 * (p2 - p1), sig = 0.5 * (p2 + p1);
  // del is a divisor in several kinds, and sig = 0 would give a zero cone constant and a division
  // by tan(sig).
  if (std::fabs(del) < 1e-10 || std::fabs(sig) < 1e-10) return illegal_value();
  const double phi0 = ctx.phi0;
  Sconics s;
  s.sig = sig;
  s.kind = kind;
  switch (kind) {
    case SconicsKind::Euler:
      // For parallels at 30 and 60 degrees, del is 15 and sig 45 degrees, so n = 0.70711 * 0.25882
      // / 0.26180 = 0.6991.
      s.n = std::sin(sig) * std::sin(del) / del;
      s.rho_c = del * 0.5 / (std::tan(del * 0.5) * std::tan(sig)) + sig;
      // This is the radius fwd gives at phi0, so the origin lands on y = 0.
      s.rho_0 = s.rho_c - phi0;
      break;
    case SconicsKind::Murd1:
      s.n = std::sin(sig);
      s.rho_c = std::sin(del) / (del * std::tan(sig)) + sig;
      s.rho_0 = s.rho_c - phi0;
      break;
    case SconicsKind::Murd2: {
      double cs = std::sqrt(std::cos(del));
      s.n = std::sin(sig) * cs;
      s.rho_c = cs / std::tan(sig);
      s.rho_0 = s.rho_c + std::tan(sig - phi0);
      break;
    }
    case SconicsKind::Murd3:
      s.n = std::sin(del) * std::sin(sig) * std::tan(del) / (del * del);
      s.rho_c = del / (std::tan(sig) * std::tan(del)) + sig;
      s.rho_0 = s.rho_c - phi0;
      break;
    case SconicsKind::Pconic:
      s.n = std::sin(sig);
      s.c2 = std::cos(del);
      s.c1 = 1 / std::tan(sig);
      // Beyond a right angle from sig the tangent has passed its pole and would give a radius from
      // the wrong branch.
      if (std::fabs(phi0 - sig) - 1e-10 >= kHalfPi) return illegal_value();
      s.rho_0 = s.c2 * (s.c1 - std::tan(phi0 - sig));
      break;
    case SconicsKind::Tissot:
      s.n = std::sin(sig);
      s.rho_c = s.n / std::cos(del) + std::cos(del) / s.n;
      s.rho_0 = std::sqrt((s.rho_c - 2 * std::sin(phi0)) / s.n);
      break;
    case SconicsKind::Vitk1:
      s.n = std::tan(del) * std::sin(sig) / del;
      s.rho_c = del / (std::tan(sig) * std::tan(del)) + sig;
      s.rho_0 = s.rho_c - phi0;
      break;
  }
  return boxed(s);
}

std::string Ccon::fmt() const {
  return engine::DebugText("Ccon").field("phi1", phi1).field("ctgphi1", ctgphi1).field("sinphi1", sinphi1).str();
}

OpResult<Coord2> Ccon::fwd(Coord2 lp) const {
  // At phi = phi1 the tangent is 0 and r = ctgphi1, so on the central meridian y is 0; for phi1 =
  // 45 degrees the apex sits at y = 1.
  double r = ctgphi1 - std::tan(lp.y - phi1);
  double a = sinphi1 * lp.x;
  return Coord2{r * std::sin(a), ctgphi1 - r * std::cos(a)};
}

OpResult<Coord2> Ccon::inv(Coord2 xy) const {
  double y = ctgphi1 - xy.y;
  double phi = phi1 - std::atan(std::hypot(xy.x, y) - ctgphi1);
  return Coord2{std::atan2(xy.x, y) / sinphi1, phi};
}

OpResult<engine::OperationSetup> ccon_setup(const engine::ProjectionContext& ctx) {
  double phi1 = ctx.params.get_angle("lat_1").value_or(0.0);
  // The cotangent has no finite value at the equator, and inv divides by sinphi1.
  if (std::fabs(phi1) < 1e-10) return illegal_value();
  return boxed(Ccon{phi1, std::cos(phi1) / std::sin(phi1), std::sin(phi1)});
}

}  // namespace meridra::projections
