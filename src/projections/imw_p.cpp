/*
 * Draws each parallel as a circular arc and each meridian as a straight line joining its points on
 * two standard parallels. The setup orders those parallels and derives linear coefficients in
 * meridian distance, which core_fwd uses to place any other parallel's arc before intersecting it
 * with the meridian. The inverse has no closed form and runs core_fwd repeatedly, so errors raised
 * there also end the inverse. Lengths are in units of the semi-major axis.
 */
#include "projections/imw_p.hpp"

#include <algorithm>
#include <cmath>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

namespace {

struct CoreXy {
  double x, y, yc;  // yc: height of the lower parallel's arc at this longitude
};

// The point of a standard parallel on the meridian lam_1, and the parallel's radius term.
struct ParallelPoint {
  double r, s, x, y;
};

ParallelPoint parallel_point(double phi, double lam_1, double es) {
  // The equator's radius would be infinite, so it is a straight line with x equal to the
  // longitude. The zero r is only a placeholder, and the mode keeps core_fwd from using it.
  if (phi == 0) return {0, 0, lam_1, 0};
  double s = std::sin(phi);
  double r = 1 / (std::sqrt(1 - es * s * s) * std::tan(phi));
  double f = lam_1 * s;
  return {r, s, r * std::sin(f), r * (1 - std::cos(f))};
}

OpResult<CoreXy> core_fwd(const ImwP& p, double lam, double phi) {
  if (phi == 0) return CoreXy{lam, 0, 0};
  double s = std::sin(phi);
  double m = engine::mlfn(phi, s, std::cos(phi), p.en);
  // (xa, ya) is where this parallel crosses the meridian of true distance; both coordinates are
  // linear in the meridian distance m.
  double xa = p.pp + p.qp * m;
  double ya = p.p_coeff + p.q * m;
  double r = 1 / (std::sqrt(1 - p.es * s * s) * std::tan(phi));
  double rad = r * r - xa * xa;
  if (rad < 0) return outside_domain();
  double c = std::sqrt(rad);
  if (phi < 0) c = -c;
  // c becomes the arc's height on the central meridian, chosen so that the circle passes through
  // (xa, ya). Its centre lies at c + r, and r is negative in the south.
  c = c + ya - r;
  double xb, yb, xc, yc;
  if (p.mode == ImwMode::Phi2IsZero) {
    xb = lam;
    yb = p.c2;
  } else {
    double t = lam * p.sphi_2;
    xb = p.r_2 * std::sin(t);
    yb = p.r_2 * (1 - std::cos(t)) + p.c2;
  }
  if (p.mode == ImwMode::Phi1IsZero) {
    xc = lam;
    yc = 0;
  } else {
    double t = lam * p.sphi_1;
    xc = p.r_1 * std::sin(t);
    yc = p.r_1 * (1 - std::cos(t));
  }
  // The line's slope is taken as dx/dy, so equal heights would divide by zero.
  if (std::fabs(yb - yc) < 1e-15) return outside_domain();
  double d = (xb - xc) / (yb - yc);
  // b is the line's x at the height of the circle's centre. Substituting the line into the circle
  // leaves a quadratic, and a negative disc means that they do not meet.
  double b = ((r + c) - yc) * d + xc;
  double a = d * d + 1;
  double disc = r * r * a - b * b;
  if (disc < 0) return outside_domain();
  double w = d * std::sqrt(disc);
  // Of the two crossings, the one on the central meridian's side of the centre is wanted: below
  // the centre in the north, above it in the south. The sign of y further down must agree with
  // this choice.
  double x = phi > 0 ? (b - w) / a : (b + w) / a;
  double rx = r * r - x * x;
  if (rx < 0) return outside_domain();
  double y = std::sqrt(rx);
  if (phi > 0) y = -y;
  return CoreXy{x, (y + c) + r, yc};
}

const char* mode_name(ImwMode m) {
  switch (m) {
    case ImwMode::NoneIsZero: return "NoneIsZero";
    case ImwMode::Phi1IsZero: return "Phi1IsZero";
    case ImwMode::Phi2IsZero: return "Phi2IsZero";
  }
  return "NoneIsZero";
}

}  // namespace

std::string ImwP::fmt() const {
  return engine::DebugText("ImwP")
      .field("p_coeff", p_coeff)
      .field("pp", pp)
      .field("q", q)
      .field("qp", qp)
      .field("r_1", r_1)
      .field("r_2", r_2)
      .field("sphi_1", sphi_1)
      .field("sphi_2", sphi_2)
      .field("c2", c2)
      .field("phi_1", phi_1)
      .field("phi_2", phi_2)
      .field("lam_1", lam_1)
      .raw("en", en.fmt())
      .field("es", es)
      .raw("mode", mode_name(mode))
      .str();
}

OpResult<Coord2> ImwP::fwd(Coord2 lp) const {
  MERIDRA_TRY(CoreXy r, core_fwd(*this, lp.x, lp.y));
  return Coord2{r.x, r.y};
}

OpResult<Coord2> ImwP::inv(Coord2 xy) const {
  // Starts at the upper parallel because the step scales phi - phi_1, which would stay zero from
  // the lower one.
  double phi = phi_2;
  double c = std::cos(phi_2);
  double lam = std::fabs(c) < 1e-15 ? 0.0 : xy.x / c;
  // Secant steps anchored at the lower parallel, scaling the longitude by the x ratio.
  for (int i = 0; i < 1000; ++i) {
    MERIDRA_TRY(CoreXy t, core_fwd(*this, lam, phi));
    // If phi lies 0.1 above phi_1 and its height above the lower arc is twice the wanted one, the
    // new phi is phi_1 + 0.05. The guards skip divisions by a vanishing height or x.
    if (std::fabs(t.y - t.yc) > 1e-15) phi = (xy.y - t.yc) * (phi - phi_1) / (t.y - t.yc) + phi_1;
    if (std::fabs(t.x) > 1e-15) lam = lam * xy.x / t.x;
    // The test looks at the point computed before this turn's update, so the returned pair is one
    // correction further on.
    if (std::fabs(t.x - xy.x) <= 1e-10 && std::fabs(t.y - xy.y) <= 1e-10) return Coord2{lam, phi};
  }
  return outside_domain();
}

OpResult<engine::OperationSetup> imw_p_setup(const engine::ProjectionContext& ctx) {
  auto lat_1 = ctx.params.get_angle("lat_1");
  auto lat_2 = ctx.params.get_angle("lat_2");
  if (!lat_1 || !lat_2) return missing_param();
  // Rejects parallels that coincide and pairs symmetric about the equator, such as -30 and 30
  // degrees. At most one of them can therefore be zero when the mode is chosen.
  if (std::fabs((*lat_2 - *lat_1) * 0.5) < 1e-10 || std::fabs((*lat_1 + *lat_2) * 0.5) < 1e-10) {
    return illegal_value();
  }
  double lam_1;
  if (ctx.params.has("lon_1")) {
    auto l = ctx.params.get_angle("lon_1");
    if (!l) return missing_param();
    lam_1 = *l;
  } else {
    // The meridian of true distance widens towards the poles: 2, 4 or 8 degrees by mean latitude.
    double d = std::fabs((*lat_1 + *lat_2) * 0.5) * engine::kRadToDeg;
    lam_1 = d <= 60 ? 0.03490658503988659 : d <= 76 ? 0.06981317007977318 : 0.13962634015954636;
  }
  ImwP p;
  p.es = ctx.ellipsoid.es;
  MERIDRA_TRY(engine::EnFn en, engine::enfn(ctx.ellipsoid.n));
  p.en = en;
  // Callers may give the parallels in either order; the rest relies on phi_1 being the lower.
  p.phi_1 = std::min(*lat_1, *lat_2);
  p.phi_2 = std::max(*lat_1, *lat_2);
  p.lam_1 = lam_1;
  ParallelPoint a = parallel_point(p.phi_1, lam_1, p.es);
  ParallelPoint b = parallel_point(p.phi_2, lam_1, p.es);
  p.r_1 = a.r, p.sphi_1 = a.s, p.r_2 = b.r, p.sphi_2 = b.s;
  p.mode = p.phi_1 == 0 ? ImwMode::Phi1IsZero : p.phi_2 == 0 ? ImwMode::Phi2IsZero : ImwMode::NoneIsZero;
  double m1 = engine::mlfn(p.phi_1, p.sphi_1, std::cos(p.phi_1), en);
  double m2 = engine::mlfn(p.phi_2, p.sphi_2, std::cos(p.phi_2), en);
  double t = m2 - m1;
  if (std::fabs(t) < 1e-10) return illegal_value();
  // The line between the two points at lam_1 must be as long as the meridian arc t. With its
  // horizontal part known, the vertical part is the root of d, and a negative d means the points
  // are too far apart sideways.
  double d = t * t - (b.x - a.x) * (b.x - a.x);
  if (d < 0) return outside_domain();
  double t2 = std::sqrt(d) + a.y;
  // Taking off the upper arc's rise at lam_1 leaves its height on the central meridian, where the
  // lower arc has height 0.
  p.c2 = t2 - b.y;
  double u = 1 / t;
  // The coefficients interpolate between the two points: pp + qp * m gives a.x at m = m1 and b.x
  // at m = m2, and p_coeff + q * m likewise gives a.y and t2.
  p.p_coeff = (m2 * a.y - m1 * t2) * u;
  p.pp = (m2 * a.x - m1 * b.x) * u;
  p.q = (t2 - a.y) * u;
  p.qp = (b.x - a.x) * u;
  return boxed(std::move(p));
}

}  // namespace meridra::projections
