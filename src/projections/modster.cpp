/*
 * Projects a region by an oblique stereographic projection and then a complex polynomial in the
 * plane point. The setup function picks origin and coefficients by kind and stores the sine and
 * cosine of the origin's conformal latitude, computed with the same eccentricity that both
 * directions later use. The forward goes from latitude to conformal latitude, to the stereographic
 * point, to the polynomial. The inverse undoes these in reverse order, with one iteration for the
 * polynomial and another for the latitude, and fails if either does not settle within 20 rounds.
 */
#include "projections/modster.hpp"

#include <cmath>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

namespace {

// Serves as the step size at which both iterations of the inverse stop, and as the radius within
// which a point counts as the origin.
constexpr double kEps = 1e-12;

Complex mul(Complex a, Complex b) { return {a.r * b.r - a.i * b.i, a.r * b.i + a.i * b.r}; }

// z (C_0 + z (C_1 + ... + z C_n)) by Horner's scheme.
Complex zpoly(Complex z, const std::vector<Complex>& c) {
  Complex a = c.back();
  // The test compares before decrementing, so the unsigned k runs from size - 2 down to 0 without
  // wrapping. The list must not be empty.
  for (std::size_t k = c.size() - 1; k-- > 0;) {
    a = mul(a, z);
    a.r += c[k].r;
    a.i += c[k].i;
  }
  // This last factor z means there is no constant term, so the origin of the stereographic plane
  // stays at (0, 0).
  return mul(a, z);
}

// The same polynomial and its derivative sum (k+1) C_k z^k, in one pass.
Complex zpolyd(Complex z, const std::vector<Complex>& c, Complex& der) {
  Complex a = c.back(), b = a;
  bool first = true;
  for (std::size_t k = c.size() - 1; k-- > 0;) {
    // With q the sum of C_k z^k, b builds q' while a builds q. It already holds the leading
    // coefficient, so the first round skips it; later rounds must update b before a, as they need
    // the previous a. For three coefficients b ends as 2 C_2 z + C_1.
    if (first) {
      first = false;
    } else {
      b = mul(b, z);
      b.r += a.r;
      b.i += a.i;
    }
    a = mul(a, z);
    a.r += c[k].r;
    a.i += c[k].i;
  }
  b = mul(b, z);
  // The polynomial is z q(z), so its derivative is q + z q'.
  der.r = a.r + b.r;
  der.i = a.i + b.i;
  return mul(a, z);
}

// Conformal latitude of phi, both in radians; on the sphere the two are equal. With e = 0.0823, a
// latitude of 45 degrees comes out about 0.19 degrees smaller.
double conformal_lat(double phi, double e) {
  if (e == 0) return phi;
  double es = e * std::sin(phi);
  return 2 * std::atan(std::tan((phi + kHalfPi) / 2) * std::pow((1 - es) / (1 + es), e / 2)) - kHalfPi;
}

struct Table {
  // Origin in radians: MilOs, for example, has 20 degrees east, 18 degrees north.
  double lam0, phi0;
  std::vector<Complex> ellipsoidal, spherical;  // spherical empty: one set for both
};

Table table(ModSterKind kind) {
  switch (kind) {
    case ModSterKind::MilOs:
      return {0.3490658503988659, 0.3141592653589793, {{0.9245, 0}, {0, 0}, {0.01943, 0}}, {}};
    case ModSterKind::LeeOs:
      return {-2.8797932657906435, -0.17453292519943295, {{0.721316, 0}, {0, 0}, {-0.0088162, -0.00617325}}, {}};
    case ModSterKind::Gs48:
      return {-1.6755160819145565,
              0.6806784082777885,
              {{0.98879, 0}, {0, 0}, {-0.050909, 0}, {0, 0}, {0.075528, 0}},
              {}};
    case ModSterKind::Alsk:
      return {-2.652900463031381,
              1.117010721276371,
              {{0.9945303, 0},
               {0.0052083, -0.0027404},
               {0.0072721, 0.0048181},
               {-0.0151089, -0.1932526},
               {0.0642675, -0.1381226},
               {0.3582802, -0.2884586}},
              {{0.9972523, 0},
               {0.0052513, -0.0041175},
               {0.0074606, 0.0048125},
               {-0.0153783, -0.1968253},
               {0.0636871, -0.1408027},
               {0.3660976, -0.2937382}}};
    case ModSterKind::Gs50:
      return {-2.0943951023931953,
              0.7853981633974483,
              {{0.9827497, 0},
               {0.0210669, 0.0053804},
               {-0.1031415, -0.0571664},
               {-0.0323337, -0.0322847},
               {0.0502303, 0.1211983},
               {0.0251805, 0.0895678},
               {-0.0012315, -0.1416121},
               {0.0072202, -0.1317091},
               {-0.0194029, 0.0759677},
               {-0.0210072, 0.0834037}},
              {{0.984299, 0},
               {0.0211642, 0.0037608},
               {-0.1036018, -0.0575102},
               {-0.0329095, -0.0320119},
               {0.0499471, 0.1223335},
               {0.026046, 0.0899805},
               {0.0007388, -0.1435792},
               {0.0075848, -0.1334108},
               {-0.0216473, 0.0776645},
               {-0.0225161, 0.0853673}}};
  }
  return {};
}

}  // namespace

std::string ModSter::fmt() const {
  std::string list = "[";
  for (std::size_t k = 0; k < zcoeff.size(); ++k) {
    if (k) list += ", ";
    list += engine::DebugText("Complex").field("r", zcoeff[k].r).field("i", zcoeff[k].i).str();
  }
  list += "]";
  return engine::DebugText("ModSter")
      .field("e", e)
      .field("schio", schio)
      .field("cchio", cchio)
      .raw("zcoeff", list)
      .field("n", static_cast<long long>(n))
      .field("phi0", phi0)
      .str();
}

OpResult<Coord2> ModSter::fwd(Coord2 lp) const {
  double chi = conformal_lat(lp.y, e);
  double schi = std::sin(chi), cchi = std::cos(chi), coslam = std::cos(lp.x);
  double d = 1 + schio * schi + cchio * cchi * coslam;
  if (d == 0) return outside_domain();  // the antipode of the origin
  // d is 1 plus the cosine of the angular distance z from the origin, so the point lies at radius
  // 2 tan(z / 2). At 90 degrees d is 1 and the radius is 2, which the inverse turns back with 2
  // atan(0.5 * 2).
  double s = 2 / d;
  Complex p = zpoly({s * cchi * std::sin(lp.x), s * (cchio * schi - schio * cchi * coslam)}, zcoeff);
  return Coord2{p.r, p.i};
}

OpResult<Coord2> ModSter::inv(Coord2 xy) const {
  // Newton's method in the complex plane for the stereographic point p with f(p) = (x, y).
  Complex p{xy.x, xy.y};
  bool settled = false;
  for (int i = 0; i < 20; ++i) {
    Complex fp;
    Complex f = zpolyd(p, zcoeff, fp);
    f.r -= xy.x;
    f.i -= xy.y;
    double den = fp.r * fp.r + fp.i * fp.i;
    if (den == 0) return outside_domain();
    // The step -f / f', computed as f times the conjugate of f' over |f'|^2.
    Complex dp{-(f.r * fp.r + f.i * fp.i) / den, -(f.i * fp.r - f.r * fp.i) / den};
    p.r += dp.r;
    p.i += dp.i;
    if (std::fabs(dp.r) + std::fabs(dp.i) <= kEps) {
      settled = true;
      break;
    }
  }
  if (!settled) return outside_domain();
  double rh = std::hypot(p.r, p.i);
  // The direction from the origin is undefined here, and the formulas below would divide by rh.
  if (rh <= kEps) return Coord2{0, phi0};
  double z = 2 * std::atan(0.5 * rh);
  double sinz = std::sin(z), cosz = std::cos(z);
  double chi = engine::aasin(cosz * schio + p.i * sinz * cchio / rh);
  double phi = chi;
  settled = false;
  for (int i = 0; i < 20; ++i) {
    double es = e * std::sin(phi);
    // Each round puts the latest phi into the eccentricity term and solves for a new phi, starting
    // from chi. With e = 0 the power is 1, so phi stays at chi up to rounding.
    double dphi = 2 * std::atan(std::tan((chi + kHalfPi) / 2) * std::pow((1 + es) / (1 - es), e / 2)) - kHalfPi - phi;
    phi += dphi;
    if (std::fabs(dphi) <= kEps) {
      settled = true;
      break;
    }
  }
  if (!settled) return outside_domain();
  // Longitude is relative to the central meridian; atan2 keeps the quadrant for points more than
  // 90 degrees away.
  return Coord2{std::atan2(p.r * sinz, rh * cchio * cosz - p.i * schio * sinz), phi};
}

OpResult<engine::OperationSetup> modster_setup(const engine::ProjectionContext& ctx, ModSterKind kind) {
  Table t = table(kind);
  ModSter m;
  m.phi0 = t.phi0;
  // The Alaska and 50-state forms have a set for the Clarke 1866 ellipsoid, used on any ellipsoid.
  if (!t.spherical.empty() && ctx.ellipsoid.es == 0) {
    m.zcoeff = std::move(t.spherical);
  } else {
    m.zcoeff = std::move(t.ellipsoidal);
    // Kinds with a single set keep e at 0, so they treat latitudes as spherical on any ellipsoid.
    if (!t.spherical.empty()) m.e = 0.08227186639429059;
  }
  m.n = static_cast<unsigned>(m.zcoeff.size() - 1);
  // Needs the final m.e: an origin converted with another eccentricity would no longer map to (0,
  // 0).
  double chi0 = conformal_lat(t.phi0, m.e);
  m.schio = std::sin(chi0);
  m.cchio = std::cos(chi0);
  engine::OperationSetup setup = boxed(std::move(m));
  setup.lam0 = t.lam0;
  setup.phi0 = t.phi0;
  return setup;
}

}  // namespace meridra::projections
