/*
 * Provides two oblique stereographic projections of the ellipsoid. Sterea goes through the Gauss
 * conformal sphere: make fixes its constants once, the forward runs the batch kernels, and the
 * inverse runs them or inv_point depending on inverse_kernel. Rouss evaluates polynomials whose
 * coefficients rouss_new computes at the origin, with separate sets for forward and inverse. Both
 * divide k0 out first in the inverses shown here and work in units of the unit ellipsoid.
 */
#include "projections/sterea.hpp"

#include <cmath>

namespace meridra::projections {
namespace {

// Serves both the origin and the forward points, so at phi0 the two distances are identical and
// their difference is exactly 0.
double meridional_distance(double phi, const engine::Mdist& m) {
  return engine::mdist(phi, std::sin(phi), std::cos(phi), m);
}

}  // namespace

std::string Sterea::fmt() const {
  engine::DebugText t("Sterea");
  t.raw("en", en.fmt()).field("phic0", phic0).field("sinc0", sinc0).field("cosc0", cosc0);
  t.field("r2", r2).field("k0", k0);
  return t.str();
}

engine::OpResult<Sterea> Sterea::make(const engine::Ellipsoid& ellipsoid, double phi0, double k0) {
  // A failure of gauss_ini leaves make here, before a partly filled state can be returned.
  MERIDRA_TRY(engine::GaussInit g, engine::gauss_ini(ellipsoid.e, phi0));
  Sterea s;
  s.en = g.gauss;
  s.phic0 = g.chi0;
  s.sinc0 = std::sin(g.chi0);
  s.cosc0 = std::cos(g.chi0);
  // The plane radius is r2 * tan(c / 2) for a distance c on the sphere, which inv_point undoes
  // with atan2(rho, r2).
  s.r2 = 2 * g.rc;
  s.k0 = k0;
  const engine::ConformalInverse conformal(ellipsoid.e);
  // Governs the inverse alone; fwd_block uses the kernel whatever the value.
  s.inverse_kernel = conformal.uses_series();
  // The initialiser below is positional, so its order has to follow the members of StereaCoeffs.
  StereaCoeffs& k = s.kernel;
  // The Gauss map's factor k multiplies tan(pi/4 + chi/2) = exp of the sphere's isometric latitude.
  k = StereaCoeffs{g.gauss.c, std::log(g.gauss.k), ellipsoid.e, k0, s.r2, k0 * s.r2, s.sinc0,
                   s.cosc0,   conformal.coeffs()};
  return s;
}

engine::OpResult<Xy> Sterea::fwd(Xy lp) const { return point_by_block(*this, lp, false); }

engine::OpResult<Xy> Sterea::inv(Xy xy) const {
  return inverse_kernel ? point_by_block(*this, xy, true) : inv_point(xy);
}

void Sterea::fwd_block(double* x, double* y, std::uint8_t* state, std::size_t n, std::uint8_t* failed) const {
  kStereaLevels.for_block(n).fwd(kernel, x, y, state, n, failed);
}

void Sterea::inv_block(double* x, double* y, std::uint8_t* state, std::size_t n, std::uint8_t* failed) const {
  if (inverse_kernel) return kStereaLevels.for_block(n).inv(kernel, x, y, state, n, failed);
  points_one_by_one([this](Xy p) { return inv_point(p); }, x, y, state, n, failed);
}

// The forward fails only at the antipode of the origin; the inverse's point formula only where its
// iteration does not settle, which no point of the plane makes it do on these ellipsoids (NaN aside).
engine::OpError Sterea::block_error() { return engine::OpError(engine::OpErrorKind::OutsideProjectionDomain); }

// Undoes the steps in reverse: k0, then the stereographic projection onto the sphere, then the
// Gauss map.
engine::OpResult<Xy> Sterea::inv_point(Xy xy) const {
  const double x = xy.x / k0;
  const double y = xy.y / k0;
  const double rho = std::hypot(x, y);
  // The answer on the sphere for the origin itself, where the divisions by rho below would be 0 /
  // 0.
  Xy sphere{0.0, phic0};
  if (rho != 0) {
    // For rho = r2 the atan2 is pi/4, so c is 90 degrees.
    const double c = 2 * std::atan2(rho, r2);
    const double sinc = std::sin(c);
    const double cosc = std::cos(c);
    // The latitude from its sine and its cosine (the length of the point's other two components): an
    // arc sine alone would lose half the digits next to the poles.
    const double east = x * sinc;
    const double north = rho * cosc0 * cosc - y * sinc0 * sinc;
    // east and north both carry a factor rho, hence the division to get the cosine. It is never
    // negative, which keeps the latitude within -pi/2 to pi/2. The longitude needs no division, as
    // the common factor cancels in atan2.
    sphere.y = std::atan2(cosc * sinc0 + y * sinc * cosc0 / rho, std::hypot(east, north) / rho);
    sphere.x = std::atan2(east, north);
  }
  auto r = engine::gauss_inverse(sphere, en);
  // The error of the Gauss inverse is replaced by the kind that block_error reports, so points and
  // blocks fail alike.
  if (!r.ok()) return outside_domain();
  return *r;
}

std::string Rouss::fmt() const {
  engine::DebugText t("Rouss");
  t.raw("en", en.fmt()).field("s0", s0).field("k0", k0).field("es", es);
  // This list and `names` run in parallel, 33 entries each, and the loop pairs them by index: a
  // new coefficient must go into both at the same position.
  const double* coeffs[] = {&a1, &a2, &a3, &a4, &a5, &a6, &b1, &b2, &b3, &b4, &b5, &b6, &b7, &b8,
                            &c1, &c2, &c3, &c4, &c5, &c6, &c7, &c8, &d1, &d2, &d3, &d4, &d5, &d6,
                            &d7, &d8, &d9, &d10, &d11};
  const char* names[] = {"a1", "a2", "a3", "a4", "a5", "a6", "b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8",
                         "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "d1", "d2", "d3", "d4", "d5", "d6",
                         "d7", "d8", "d9", "d10", "d11"};
  for (std::size_t i = 0; i < std::size(names); ++i) t.field(names[i], *coeffs[i]);
  return t.str();
}

engine::OpResult<Xy> Rouss::fwd(Xy lp) const {
  const double lam = lp.x;
  const double phi = lp.y;
  const double s = meridional_distance(phi, en) - s0;
  const double sinphi = std::sin(phi);
  const double w = 1 - es * sinphi * sinphi;
  // With es below 1, w stays positive; the test guards the division in the next step.
  if (w == 0) return outside_domain();
  // The longitude times the radius of the parallel, so al is a length on the unit ellipsoid, like
  // s.
  const double al = lam * std::cos(phi) / std::sqrt(w);
  const double al2 = al * al;
  const double s2 = s * s;
  // x is odd in al and y holds only even powers, so opposite longitudes give opposite eastings and
  // the same northing. On the central meridian al = 0 leaves x = 0 and a series in s alone.
  const double x = k0 * al * (1 + s2 * (a1 + s2 * a4) - al2 * (a2 + s * a3 + s2 * a5 + al2 * a6));
  const double y = k0 * (al2 * (b1 + al2 * b4) +
                         s * (1 + al2 * (b3 - al2 * b6) + s2 * (b2 + s2 * b8) + s * al2 * (b5 + s * b7)));
  return Xy{x, y};
}

// A second truncated series, not an iteration on fwd: a round trip closes only as well as the two
// truncations agree, and less well farther from the origin.
engine::OpResult<Xy> Rouss::inv(Xy xy) const {
  const double x = xy.x / k0;
  const double y = xy.y / k0;
  const double x2 = x * x;
  const double y2 = y * y;
  const double al =
      x * (1 - c1 * y2 + x2 * (c2 + c3 * y - c4 * x2 + c5 * y2 - c7 * x2 * y) + y2 * (c6 * y2 - c8 * x2 * y));
  // Starting from s0 gives the full distance from the equator that inv_mdist expects; x = y = 0
  // returns s0 and hence phi0.
  const double s = s0 + y * (1 + y2 * (-d2 + d8 * y2)) +
                   x2 * (-d1 + y * (-d3 + y * (-d5 + y * (-d7 + y * d11))) + x2 * (d4 + y * (d6 + y * d10) - x2 * d9));
  const double phi = engine::inv_mdist(s, en);
  const double cosphi = std::cos(phi);
  // The longitude is divided by cosphi, so latitudes at a pole are refused.
  if (std::fabs(cosphi) < 1e-12) return outside_domain();
  const double sinphi = std::sin(phi);
  return Xy{al * std::sqrt(1 - es * sinphi * sinphi) / cosphi, phi};
}

engine::OpResult<engine::OperationSetup> sterea_new(const engine::ProjectionContext& ctx) {
  MERIDRA_TRY(Sterea s, Sterea::make(ctx.ellipsoid, ctx.phi0, ctx.k0));
  return boxed(std::move(s));
}

engine::OpResult<engine::OperationSetup> rouss_new(const engine::ProjectionContext& ctx) {
  const engine::Ellipsoid& ell = ctx.ellipsoid;
  const double phi0 = ctx.phi0;
  Rouss r;
  r.en = engine::mdist_ini(ell.es);
  r.s0 = meridional_distance(phi0, r.en);
  r.k0 = ctx.k0;
  r.es = ell.es;
  const double sp = std::sin(phi0);
  const double es2 = ell.es * sp * sp;
  const double w = 1 - es2;
  const double n0 = 1 / std::sqrt(w);
  // The inverse product of the two principal radii of curvature at phi0, which is 1 on the unit
  // sphere; rr4 is its square.
  const double rr2 = w * w / ell.one_es;
  const double rr4 = rr2 * rr2;
  const double t = std::tan(phi0);
  const double t2 = t * t;
  // The a set serves the easting and the b set the northing. For the unit sphere with phi0 = 0, t
  // = 0 and rr2 = 1 give a2 = -1/12, so along the equator x = al + al^3 / 12, the start of 2
  // tan(al / 2).
  r.a1 = rr2 / 4;
  r.a2 = rr2 * (2 * t2 - 1 - 2 * es2) / 12;
  r.a3 = rr2 * t * (1 + 4 * t2) / (12 * n0);
  r.a4 = rr4 / 24;
  r.a5 = rr4 * (-1 + t2 * (11 + 12 * t2)) / 24;
  r.a6 = rr4 * (-2 + t2 * (11 - 2 * t2)) / 240;
  r.b1 = t / (2 * n0);
  r.b2 = rr2 / 12;
  r.b3 = rr2 * (1 + 2 * t2 - 2 * es2) / 4;
  r.b4 = rr2 * t * (2 - t2) / (24 * n0);
  r.b5 = rr2 * t * (5 + 4 * t2) / (8 * n0);
  r.b6 = rr4 * (-2 + t2 * (-5 + 6 * t2)) / 48;
  r.b7 = rr4 * (5 + t2 * (19 + 12 * t2)) / 24;
  r.b8 = rr4 / 120;
  // The c set recovers al and the d set the meridional distance. Reversing a series flips the sign
  // of its first correction, so c1, c2, d1 and d2 equal a1, a2, b1 and b2, and inv applies them
  // with the opposite sign. Change such pairs together.
  r.c1 = rr2 / 4;
  r.c2 = r.a2;
  r.c3 = rr2 * t * (1 + t2) / (3 * n0);
  r.c4 = rr4 * (-3 + t2 * (34 + 22 * t2)) / 240;
  r.c5 = rr4 * (4 + t2 * (13 + 12 * t2)) / 24;
  r.c6 = rr4 / 16;
  r.c7 = rr4 * t * (11 + t2 * (33 + 16 * t2)) / (48 * n0);
  r.c8 = rr4 * t * (1 + 4 * t2) / (36 * n0);
  r.d1 = t / (2 * n0);
  r.d2 = rr2 / 12;
  r.d3 = rr2 * (2 * t2 + 1 - 2 * es2) / 4;
  r.d4 = rr2 * t * (1 + t2) / (8 * n0);
  r.d5 = rr2 * t * (1 + 2 * t2) / (4 * n0);
  r.d6 = rr4 * (1 + t2 * (6 + 6 * t2)) / 16;
  r.d7 = rr4 * t2 * (3 + 4 * t2) / 8;
  r.d8 = rr4 / 80;
  r.d9 = rr4 * t * (-21 + t2 * (178 - 26 * t2)) / 720;
  r.d10 = rr4 * t * (29 + t2 * (86 + 48 * t2)) / (96 * n0);
  r.d11 = rr4 * t * (37 + 44 * t2) / (96 * n0);
  return boxed(r);
}

}  // namespace meridra::projections
