/*
 * Maps the ellipsoid with equal areas onto the HEALPix figure, a band with four triangular caps
 * above and four below, or onto rHEALPix, which gathers each set of caps into one square. Both
 * take the same path: geodetic to authalic latitude, healpix_sphere_fwd, their own turn or cap
 * move, and the scale rqda; inv runs it backwards. Each inv tests the point against the outline of
 * its image first, because healpix_sphere_inv makes no such test.
 */
#include "projections/polyhedra/healpix.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "common/saturating_cast.hpp"
#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

namespace {

constexpr double kPhi0 = 0.7297276562269663;  // asin(2/3): where the band meets the caps
constexpr double kThreeEighthsPi = 1.1780972450961724;
constexpr double kThreeQuarterPi = 2.356194490192345;
constexpr double kThreePi = 9.42477796076938;
constexpr double kEps = 1e-15;

// The HEALPix image, its peaks and notches pushed outwards by kEps; closed (last vertex = first).
constexpr std::array<Coord2, 19> kHealpixImage = {{
    {-3.141592653589794, 0.7853981633974483}, {-2.356194490192345, 1.5707963267948977},
    {-1.5707963267948966, 0.7853981633974493}, {-0.7853981633974483, 1.5707963267948977},
    {0, 0.7853981633974493}, {0.7853981633974483, 1.5707963267948977},
    {1.5707963267948966, 0.7853981633974493}, {2.356194490192345, 1.5707963267948977},
    {3.141592653589794, 0.7853981633974483}, {3.141592653589794, -0.7853981633974483},
    {2.356194490192345, -1.5707963267948977}, {1.5707963267948966, -0.7853981633974493},
    {0.7853981633974483, -1.5707963267948977}, {0, -0.7853981633974493},
    {-0.7853981633974483, -1.5707963267948977}, {-1.5707963267948966, -0.7853981633974493},
    {-2.356194490192345, -1.5707963267948977}, {-3.141592653589794, -0.7853981633974483},
    {-3.141592653589794, 0.7853981633974483},
}};

// Crossing-number test; a point equal to a vertex is inside.
bool in_image(std::span<const Coord2> v, Coord2 p) {
  for (const Coord2& c : v) {
    if (c.x == p.x && c.y == p.y) return true;
  }
  int crossings = 0;
  std::size_t n = v.size();
  for (std::size_t i = 1; i <= n; ++i) {
    // The index wraps to join the last vertex to the first, so an outline may be given open or
    // closed; in a closed one this extra edge has no height and is skipped.
    Coord2 a = v[i - 1], b = v[i % n];
    if (a.y == b.y) continue;
    // Counts the edges to the right of p. An edge owns its upper end but not its lower one, so a
    // corner where the outline carries on upwards counts once.
    if (p.y > std::min(a.y, b.y) && p.y <= std::max(a.y, b.y) && p.x <= std::max(a.x, b.x) &&
        (a.x == b.x || p.x <= (p.y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x)) {
      ++crossings;
    }
  }
  return crossings % 2 == 1;
}

// Rotations of the polar triangles into and out of the rHEALPix squares, by cap difference + 3.
struct Rot {
  double a, b, c, d;
  Coord2 apply(double x, double y) const { return {a * x + b * y, c * x + d * y}; }
};
constexpr Rot kRotations[7] = {{1, 0, 0, 1},  {0, -1, 1, 0}, {-1, 0, 0, -1}, {0, 1, -1, 0},
                               {0, 1, -1, 0}, {-1, 0, 0, -1}, {0, -1, 1, 0}};
// Indexed by k, the difference + 3. A difference of 1 gives k = 4, index 1 and (x, y) -> (-y, x),
// 90 degrees anticlockwise; -1 gives the opposite turn and 0 the identity.
constexpr int kRotationIndex[7] = {6, 5, 4, 0, 1, 2, 3};

const Rot& rotation(int k) { return kRotations[k >= 0 && k <= 6 ? kRotationIndex[k] : 0]; }

// Columns are pi / 2 wide and start at -pi: v = 1 gives floor(2.64) = 2, the column centred on pi
// / 4. v = pi would give 4 and is held to 3.
int cap_column(double v) { return std::min(common::saturating_cast<int>(std::floor(2 * v / kPi + 2)), 3); }

OpResult<AuthalicSphere> authalic_sphere(const engine::Ellipsoid& el) {
  if (el.es == 0) return AuthalicSphere{};
  MERIDRA_TRY(engine::Apa apa, engine::authalic_coeffs(el.n, el.e, el.es, el.one_es));
  double qp = engine::qsfn(1, el.e, el.one_es);
  // The last value is the radius of the sphere with the ellipsoid's area, in units of the
  // semi-major axis.
  return AuthalicSphere{apa, qp, std::sqrt(qp * 0.5)};
}

std::string sphere_fields(engine::DebugText& t, const AuthalicSphere& s) {
  return t.raw("apa", optional_text(s.apa)).field("qp", s.qp).field("rqda", s.rqda).str();
}

}  // namespace

double AuthalicSphere::to_authalic(double phi) const {
  return apa ? engine::authalic_lat(phi, std::sin(phi), std::cos(phi), *apa, qp) : phi;
}

double AuthalicSphere::from_authalic(double beta) const {
  return apa ? engine::authalic_lat_inverse(beta, *apa, qp) : beta;
}

Coord2 healpix_sphere_fwd(Coord2 lp) {
  double s = std::sin(lp.y);
  // The branches meet at kPhi0: there the sine is 2/3, the band gives 3 pi / 8 * 2/3 = pi / 4, and
  // the cap has sigma = 1 and so pi / 4 too.
  if (std::fabs(lp.y) <= kPhi0) return Coord2{lp.x, kThreeEighthsPi * s};
  double lc = cap_column(lp.x) * kHalfPi - kThreeQuarterPi;
  double sigma = std::sqrt(3 * (1 - std::fabs(s)));
  double y = (2 - sigma) * kQuarterPi;
  // sigma narrows the cap towards its centre meridian lc, from 1 at the base to 0 at the pole,
  // where the longitudes of a column meet in the tip.
  return Coord2{lc + (lp.x - lc) * sigma, lp.y < 0 ? -y : y};
}

OpResult<Coord2> healpix_sphere_inv(Coord2 xy) {
  double ay = std::fabs(xy.y);
  if (ay <= kQuarterPi) return Coord2{xy.x, std::asin(8 * xy.y / kThreePi)};
  if (ay < kHalfPi) {
    // tau is the forward sigma recovered from y. The longitude is divided by it, so a value too
    // close to the tip is refused.
    double tau = 2 - 4 * ay / kPi;
    if (std::fabs(tau) < 1e-15) return no_convergence();
    double xc = cap_column(xy.x) * kHalfPi - kThreeQuarterPi;
    double phi = std::asin(1 - tau * tau / 3);
    return Coord2{xc + (xy.x - xc) / tau, xy.y > 0 ? phi : -phi};
  }
  return Coord2{-kPi, xy.y > 0 ? kHalfPi : xy.y < 0 ? -kHalfPi : 0.0};
}

std::string HealPix::fmt() const {
  engine::DebugText t("HealPix");
  t.field("rot_xy", rot_xy);
  return sphere_fields(t, sphere);
}

OpResult<Coord2> HealPix::fwd(Coord2 lp) const {
  Coord2 p = healpix_sphere_fwd(Coord2{lp.x, sphere.to_authalic(lp.y)});
  double c = std::cos(rot_xy), s = std::sin(rot_xy);
  // A positive rot_xy turns the image clockwise; inv uses the opposite signs.
  return Coord2{sphere.rqda * (p.x * c + p.y * s), sphere.rqda * (p.y * c - p.x * s)};
}

OpResult<Coord2> HealPix::inv(Coord2 xy) const {
  double x = xy.x / sphere.rqda, y = xy.y / sphere.rqda;
  double c = std::cos(rot_xy), s = std::sin(rot_xy);
  Coord2 p{x * c - y * s, x * s + y * c};
  // The outline is stored unturned and at unit scale, so this test must come after both have been
  // undone.
  if (!in_image(kHealpixImage, p)) return outside_domain();
  MERIDRA_TRY(Coord2 lp, healpix_sphere_inv(p));
  return Coord2{lp.x, sphere.from_authalic(lp.y)};
}

std::string RHealPix::fmt() const {
  engine::DebugText t("RHealPix");
  t.field("north_square", north_square).field("south_square", south_square);
  return sphere_fields(t, sphere);
}

OpResult<Coord2> RHealPix::fwd(Coord2 lp) const {
  Coord2 p = healpix_sphere_fwd(Coord2{lp.x, sphere.to_authalic(lp.y)});
  bool north = p.y > kQuarterPi;
  if (north || p.y < -kQuarterPi) {
    int cap;
    double cx;
    if (p.x < -kHalfPi) {
      cap = 0, cx = -kThreeQuarterPi;
    } else if (p.x < 0) {
      cap = 1, cx = -kQuarterPi;
    } else if (p.x >= kHalfPi) {
      cap = 3, cx = kThreeQuarterPi;
    } else {
      cap = 2, cx = kQuarterPi;
    }
    double cy = north ? kHalfPi : -kHalfPi;
    int q = north ? north_square : south_square;
    // Counts the columns between the cap and the square; the south turns the other way, hence the
    // reversed difference. With north_square = 0, a point of cap 1 gets k = 4 and the base of that
    // cap becomes the right side of the square.
    int k = north ? cap - north_square + 3 : south_square - cap + 3;
    // The turn is about the tip of the cap, which becomes the centre of the square.
    Coord2 r = rotation(k).apply(p.x - cx, p.y - cy);
    p = Coord2{q * kHalfPi - kThreeQuarterPi + r.x, cy + r.y};
  }
  return Coord2{p.x * sphere.rqda, p.y * sphere.rqda};
}

OpResult<Coord2> RHealPix::inv(Coord2 xy) const {
  double u = xy.x / sphere.rqda, v = xy.y / sphere.rqda;
  constexpr double p = 3.141592653589794, a = 0.7853981633974493, b = 2.3561944901923457;
  double n = north_square, s = south_square;
  // The band with one square above and one below: north_square = 0 covers u from -pi to -pi / 2
  // and v from pi / 4 to 3 pi / 4, widened by a hair.
  const std::array<Coord2, 12> image = {{
      {-p, a},
      {n * kHalfPi - kPi - kEps, a},
      {n * kHalfPi - kPi - kEps, b},
      {(n + 1) * kHalfPi - kPi + kEps, b},
      {(n + 1) * kHalfPi - kPi + kEps, a},
      {p, a},
      {p, -a},
      {(s + 1) * kHalfPi - kPi + kEps, -a},
      {(s + 1) * kHalfPi - kPi + kEps, -b},
      {s * kHalfPi - kPi - kEps, -b},
      {s * kHalfPi - kPi - kEps, -a},
      {-p, -a},
  }};
  if (!in_image(image, Coord2{u, v})) return outside_domain();
  bool north = v > kQuarterPi;
  if (north || v < -kQuarterPi) {
    constexpr double kFiveQuarterPi = 3.9269908169872414;
    int q = north ? north_square : south_square;
    double x = u - q * kHalfPi;
    int cn, k;
    if (north) {
      // The diagonals cross at x = -3 pi / 4, v = pi / 2 and cut the square into four triangles:
      // right is cap q + 1, top q + 2, left q + 3 and bottom q itself. The kEps offsets settle
      // points on the diagonals.
      if (v >= -x - kQuarterPi - kEps && v < x + kFiveQuarterPi - kEps) {
        cn = (q + 1) % 4;
      } else if (v > -x - kQuarterPi + kEps && v >= x + kFiveQuarterPi - kEps) {
        cn = (q + 2) % 4;
      } else if (v <= -x - kQuarterPi + kEps && v > x + kFiveQuarterPi + kEps) {
        cn = (q + 3) % 4;
      } else {
        cn = q;
      }
      // The negated difference of fwd, so this turn cancels the one made there.
      k = q - cn + 3;
    } else {
      // The same split mirrored: here the bottom is q + 2, and the top, which touches the band, is
      // q.
      if (v <= x + kQuarterPi + kEps && v > -x - kFiveQuarterPi + kEps) {
        cn = (q + 1) % 4;
      } else if (v < x + kQuarterPi - kEps && v <= -x - kFiveQuarterPi + kEps) {
        cn = (q + 2) % 4;
      } else if (v >= x + kQuarterPi - kEps && v < -x - kFiveQuarterPi - kEps) {
        cn = (q + 3) % 4;
      } else {
        cn = q;
      }
      k = cn - q + 3;
    }
    double cy = north ? kHalfPi : -kHalfPi;
    Coord2 r = rotation(k).apply(u - (q * kHalfPi - kThreeQuarterPi), v - cy);
    u = cn * kHalfPi - kThreeQuarterPi + r.x;
    v = cy + r.y;
  }
  MERIDRA_TRY(Coord2 lp, healpix_sphere_inv(Coord2{u, v}));
  return Coord2{lp.x, sphere.from_authalic(lp.y)};
}

OpResult<engine::OperationSetup> healpix_setup(const engine::ProjectionContext& ctx) {
  // The parameter is in degrees, the stored angle in radians.
  double rot = ctx.params.get_f64("rot_xy").value_or(0.0) * engine::kDegToRad;
  MERIDRA_TRY(AuthalicSphere sphere, authalic_sphere(ctx.ellipsoid));
  return boxed(HealPix{rot, std::move(sphere)});
}

OpResult<engine::OperationSetup> rhealpix_setup(const engine::ProjectionContext& ctx) {
  std::int64_t north = ctx.params.get_i64("north_square").value_or(0);
  std::int64_t south = ctx.params.get_i64("south_square").value_or(0);
  // Every value outside 0-3 is refused, however large: nothing is narrowed before the check.
  if (north < 0 || north > 3 || south < 0 || south > 3) return illegal_value();
  MERIDRA_TRY(AuthalicSphere sphere, authalic_sphere(ctx.ellipsoid));
  return boxed(RHealPix{static_cast<int>(north), static_cast<int>(south), std::move(sphere)});
}

}  // namespace meridra::projections
