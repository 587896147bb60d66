/*
 * Computes five world projections from tables and polynomials, with angles in radians at the
 * interface and degrees inside the Robinson tables. The forward methods evaluate their polynomials
 * in the latitude, or for Equal Earth in an auxiliary angle, and multiply the longitude by the
 * factor found. The inverses solve the northing for that latitude or angle by Newton's method
 * first, because the easting can be divided by its factor only once the latitude is known. Nothing
 * is kept between calls.
 */
#include "projections/tabular.hpp"

#include <algorithm>
#include <cmath>

#include "common/saturating_cast.hpp"
#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;
using engine::aasin;

namespace {

// One 5 degree band of a Robinson table: a cubic in the offset into the band, in degrees. The published
// coefficients are single precision and are kept so.
struct RobinRow {
  // The value at the band's lower edge, then the linear, square and cubic terms. Each is widened
  // to double before use, so the arithmetic itself is double.
  float c0, c1, c2, c3;
  double at(double d) const {
    return double(c0) + d * (double(c1) + d * (double(c2) + d * double(c3)));
  }
  // Derivative of at(d) per degree, the divisor of the Newton step in Robin::inv.
  double slope(double d) const { return double(c1) + 2 * double(c2) * d + 3 * double(c3) * d * d; }
};

// Length of the parallel.
constexpr RobinRow kRobinX[19] = {
    {1.0f, 2.2199e-17f, -7.15515e-05f, 3.1103e-06f},      {0.9986f, -0.000482243f, -2.4897e-05f, -1.3309e-06f},
    {0.9954f, -0.00083103f, -4.48605e-05f, -9.86701e-07f}, {0.99f, -0.00135364f, -5.9661e-05f, 3.6777e-06f},
    {0.9822f, -0.00167442f, -4.49547e-06f, -5.72411e-06f}, {0.973f, -0.00214868f, -9.03571e-05f, 1.8736e-08f},
    {0.96f, -0.00305085f, -9.00761e-05f, 1.64917e-06f},    {0.9427f, -0.00382792f, -6.53386e-05f, -2.6154e-06f},
    {0.9216f, -0.00467746f, -0.00010457f, 4.81243e-06f},   {0.8962f, -0.00536223f, -3.23831e-05f, -5.43432e-06f},
    {0.8679f, -0.00609363f, -0.000113898f, 3.32484e-06f},  {0.835f, -0.00698325f, -6.40253e-05f, 9.34959e-07f},
    {0.7986f, -0.00755338f, -5.00009e-05f, 9.35324e-07f},  {0.7597f, -0.00798324f, -3.5971e-05f, -2.27626e-06f},
    {0.7186f, -0.00851367f, -7.01149e-05f, -8.6303e-06f},  {0.6732f, -0.00986209f, -0.000199569f, 1.91974e-05f},
    {0.6213f, -0.010418f, 8.83923e-05f, 6.24051e-06f},     {0.5722f, -0.00906601f, 0.000182f, 6.24051e-06f},
    {0.5322f, -0.00677797f, 0.000275608f, 6.24051e-06f},
};

// Distance of the parallel from the equator.
constexpr RobinRow kRobinY[19] = {
    {-5.20417e-18f, 0.0124f, 1.21431e-18f, -8.45284e-11f}, {0.062f, 0.0124f, -1.26793e-09f, 4.22642e-10f},
    {0.124f, 0.0124f, 5.07171e-09f, -1.60604e-09f},        {0.186f, 0.0123999f, -1.90189e-08f, 6.00152e-09f},
    {0.248f, 0.0124002f, 7.10039e-08f, -2.24e-08f},        {0.31f, 0.0123992f, -2.64997e-07f, 8.35986e-08f},
    {0.372f, 0.0124029f, 9.88983e-07f, -3.11994e-07f},     {0.434f, 0.0123893f, -3.69093e-06f, -4.35621e-07f},
    {0.4958f, 0.0123198f, -1.02252e-05f, -3.45523e-07f},   {0.5571f, 0.0121916f, -1.54081e-05f, -5.82288e-07f},
    {0.6176f, 0.0119938f, -2.41424e-05f, -5.25327e-07f},   {0.6769f, 0.011713f, -3.20223e-05f, -5.16405e-07f},
    {0.7346f, 0.0113541f, -3.97684e-05f, -6.09052e-07f},   {0.7903f, 0.0109107f, -4.89042e-05f, -1.04739e-06f},
    {0.8435f, 0.0103431f, -6.4615e-05f, -1.40374e-09f},    {0.8936f, 0.00969686f, -6.4636e-05f, -8.547e-06f},
    {0.9394f, 0.00840947f, -0.000192841f, -4.2106e-06f},   {0.9761f, 0.00616527f, -0.000256f, -4.2106e-06f},
    {1.0f, 0.00328947f, -0.000319159f, -4.2106e-06f},
};

// Scales of the easting and the northing. Both tables peak at 1, so the equator's easting is
// 0.8487 times the longitude and the pole's northing is 1.3523.
constexpr double kRobinFxc = 0.8487, kRobinFyc = 1.3523;

// Newton on phi Y(phi) = y from a clamped start, shared by both Natural Earth projections.
template <class Y, class Dy>
double solve_phi(double y, double limit, Y yf, Dy dyf) {
  // yf is Y alone, but dyf must be the derivative of the whole product phi Y(phi). The limit
  // bounds the start only, not the result.
  double phi = std::clamp(y, -limit, limit);
  for (int i = 0; i < 100; ++i) {
    double v = (phi * yf(phi) - y) / dyf(phi);
    phi -= v;
    if (std::fabs(v) < 1e-11) break;
  }
  return phi;
}

double ne_x(double p) {
  double p2 = p * p, p4 = p2 * p2;
  return 0.8707 + p2 * (-0.131979 + p2 * (-0.013791 + p2 * p4 * (0.003971 - 0.001529 * p2)));
}
double ne_y(double p) {
  double p2 = p * p, p4 = p2 * p2;
  return 1.007226 + p2 * (0.015085 + p4 * (-0.044475 + 0.028874 * p2 - 0.005916 * p4));
}
// Derivative of p ne_y(p), so each coefficient is multiplied by its power plus one: 3 * 0.015085 =
// 0.045255, 7 * 0.044475 = 0.311325. A change to ne_y needs the matching change here.
double ne_dy(double p) {
  double p2 = p * p, p4 = p2 * p2;
  return 1.007226 + p2 * (0.045255 + p4 * (-0.311325 + 0.259866 * p2 - 0.06507600000000001 * p4));
}
double ne2_x(double p) {
  double p2 = p * p, p4 = p2 * p2, p6 = p4 * p2;
  return 0.84719 - 0.13063 * p2 + p6 * p6 * (-0.04515 + 0.05494 * p2 - 0.02326 * p4 + 0.00331 * p6);
}
double ne2_y(double p) {
  double p2 = p * p, p4 = p2 * p2;
  return 1.01183 + p4 * p4 * (-0.02625 + 0.01926 * p2 - 0.00396 * p4);
}
// Derivative of p ne2_y(p), by the same rule: 9 * 0.02625 = 0.23625.
double ne2_dy(double p) {
  double p2 = p * p, p4 = p2 * p2;
  return 1.01183 + p4 * p4 * (-0.23625 + 0.21186 * p2 - 0.05148 * p4);
}

// sqrt(3)/2. The auxiliary angle theta has sin theta = kEqM sin(latitude), so it ends at pi/3 at
// the poles.
constexpr double kEqM = 0.8660254037844386;
double eq_p(double t) {
  double t2 = t * t, t6 = t2 * t2 * t2;
  return t * (1.340264 - 0.081106 * t2 + t6 * (0.000893 + 0.003796 * t2));
}
// Derivative of eq_p. It is the Newton divisor and also part of the easting, so it must stay in
// step with eq_p.
double eq_dp(double t) {
  double t2 = t * t, t6 = t2 * t2 * t2;
  return 1.340264 - 0.24331799999999998 * t2 + t6 * (0.0062510000000000005 + 0.034164 * t2);
}

}  // namespace

OpResult<Coord2> Robin::fwd(Coord2 lp) const {
  // A NaN must not reach the conversion to a band index.
  if (std::isnan(lp.y)) return outside_domain();
  double d = std::fabs(lp.y);
  // The factor is the number of 5 degree bands in a radian, and the cap keeps the index on the
  // pole's row. A latitude of 42 degrees gives band 8 and an offset of 2 degrees.
  int i = std::min(common::saturating_cast<int>(std::floor(11.459155902616464 * d + 1e-15)), 18);
  double off = (d - i * 0.08726646259971647) * engine::kRadToDeg;
  double y = kRobinY[i].at(off) * kRobinFyc;
  return Coord2{lp.x * kRobinX[i].at(off) * kRobinFxc, lp.y < 0 ? -y : y};
}

OpResult<Coord2> Robin::inv(Coord2 xy) const {
  double x = xy.x / kRobinFxc, y = xy.y / kRobinFyc;
  double e = std::fabs(y);
  // A northing up to a millionth past the pole counts as rounding and becomes the pole. The pole
  // is a line here, 0.5322 of the equator's length, so the longitude is still recovered.
  if (e >= 1) {
    if (e > 1.000001) return outside_domain();
    return Coord2{x / double(kRobinX[18].c0), y < 0 ? -kHalfPi : kHalfPi};
  }
  if (std::isnan(y)) return outside_domain();
  int i = common::saturating_cast<int>(std::floor(18 * e));
  if (i > 17) return outside_domain();
  // The edges are not evenly spaced in e, so floor(18 e) is only a first guess, and the loop walks
  // to the band that encloses e. For e = 0.5 the guess 9 begins at 0.5571, so it steps down to 8,
  // which spans 0.4958 to 0.5571.
  for (;;) {
    if (double(kRobinY[i].c0) > e) {
      if (i == 0) break;
      --i;
    } else if (e < double(kRobinY[i + 1].c0)) {
      break;
    } else if (i >= 17) {
      i = 17;
      break;
    } else {
      ++i;
    }
  }
  const RobinRow& row = kRobinY[i];
  // Linear start in degrees into the band: e = 0.5 gives 5 * 0.0042 / 0.0613, about 0.34, so a
  // latitude near 40.34 degrees.
  double t = 5 * (e - double(row.c0)) / (double(kRobinY[i + 1].c0) - double(row.c0));
  for (int k = 0; k < 100; ++k) {
    double v = (row.at(t) - e) / row.slope(t);
    t -= v;
    if (std::fabs(v) < 1e-10) break;
  }
  double lam = x / kRobinX[i].at(t);
  // A point beside the map's outline would need a longitude past the antimeridian.
  if (std::fabs(lam) > kPi) return outside_domain();
  double phi = (5 * i + t) * engine::kDegToRad;
  return Coord2{lam, y < 0 ? -phi : phi};
}

OpResult<Coord2> NatEarth::fwd(Coord2 lp) const { return Coord2{lp.x * ne_x(lp.y), lp.y * ne_y(lp.y)}; }

OpResult<Coord2> NatEarth::inv(Coord2 xy) const {
  double phi = solve_phi(xy.y, 1.4224000562099293, ne_y, ne_dy);
  return Coord2{xy.x / ne_x(phi), phi};
}

OpResult<Coord2> NatEarth2::fwd(Coord2 lp) const { return Coord2{lp.x * ne2_x(lp.y), lp.y * ne2_y(lp.y)}; }

OpResult<Coord2> NatEarth2::inv(Coord2 xy) const {
  double phi = solve_phi(xy.y, 1.424229168755982, ne2_y, ne2_dy);
  return Coord2{xy.x / ne2_x(phi), phi};
}

std::string EqEarth::fmt() const {
  return engine::DebugText("EqEarth").field("qp", qp).field("rqda", rqda).raw("apa", optional_text(apa)).str();
}

OpResult<Coord2> EqEarth::fwd(Coord2 lp) const {
  double s = std::sin(lp.y);
  if (apa) {
    // Sine of the authalic latitude: q at this latitude over q at the pole. Rounding can carry it
    // just past 1, hence the clamp.
    s = engine::qsfn(s, apa->e, apa->one_es) / qp;
    if (std::fabs(s) > 1) s = s < 0 ? -1.0 : 1.0;
  }
  double theta = aasin(kEqM * s);
  return Coord2{rqda * lp.x * std::cos(theta) / (kEqM * eq_dp(theta)), rqda * eq_p(theta)};
}

OpResult<Coord2> EqEarth::inv(Coord2 xy) const {
  double yc = xy.y / rqda;
  // The bound is eq_p(pi/3), the northing of the pole on the unit sphere.
  double theta = std::clamp(yc, -1.3173627591574, 1.3173627591574);
  int i = 12;
  for (; i; --i) {
    double v = (eq_p(theta) - yc) / eq_dp(theta);
    theta -= v;
    if (std::fabs(v) < 1e-11) break;
  }
  // i is 0 only if no step became small enough in 12 rounds, which is also how a NaN northing
  // ends.
  if (!i) return outside_domain();
  double lam = kEqM * (xy.x / rqda) * eq_dp(theta) / std::cos(theta);
  // A longitude a hair beyond the antimeridian from rounding is the antimeridian.
  if (std::fabs(lam) > kPi && std::fabs(lam) < 3.141592663589793) lam = lam < 0 ? -kPi : kPi;
  double beta = aasin(std::sin(theta) / kEqM);
  return Coord2{lam, apa ? engine::authalic_lat_inverse(beta, *apa, qp) : beta};
}

OpResult<Coord2> Denoy::fwd(Coord2 lp) const {
  double l = lp.x, p = lp.y;
  // The absolute value makes east and west mirror each other; the northing is the latitude itself.
  double f = (0.95 + std::fabs(l) * (0.0016666666666666666 * l * l - 0.08333333333333333)) * p *
             (0.9 + 0.03 * p * p * p * p);
  return Coord2{l * std::cos(f), p};
}

OpResult<engine::OperationSetup> eqearth_setup(const engine::ProjectionContext& ctx) {
  const engine::Ellipsoid& el = ctx.ellipsoid;
  // With apa empty, fwd and inv do not read qp, so 0 does no harm.
  if (el.es == 0) return boxed(EqEarth{0, 1, std::nullopt});
  MERIDRA_TRY(engine::Apa apa, engine::authalic_coeffs(el.n, el.e, el.es, el.one_es));
  double qp = engine::qsfn(1, el.e, el.one_es);
  // sqrt(qp / 2) is the radius of the sphere of equal area, in units of the semi-major axis.
  return boxed(EqEarth{qp, std::sqrt(0.5 * qp), apa});
}

}  // namespace meridra::projections
