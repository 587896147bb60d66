/*
 * Projects one face of a cube around the globe to a square and back, keeping areas equal.
 * qsc_setup picks the face and the ellipsoid's shape. fwd reduces a point to its angle from the
 * face centre and a direction within one of four triangular areas, applies one formula for all
 * areas and turns the result by quarter turns. inv undoes these steps in reverse order and ends
 * with the return to geodetic latitude. Both directions must number the areas alike.
 */
#include "projections/polyhedra/qsc.hpp"

#include <cmath>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

namespace {

const char* side_name(CubeSide f) {
  static const char* const kNames[] = {"Front", "Right", "Back", "Left", "Top", "Bottom"};
  return kNames[static_cast<int>(f)];
}

// lam + offset brought back into [-pi, pi] by one turn at most.
double shift(double lam, double offset) {
  double v = lam + offset;
  if (v < -kPi) return v + kTwoPi;
  if (v > kPi) return v - kTwoPi;
  return v;
}

// theta is the direction around the face centre, reduced to within 45 degrees of the area's axis;
// phi_q is the angular distance from the centre, and area (0-3) counts the quarter turns taken
// off.
struct FaceAngles {
  double theta, phi_q;
  int area;
};

// Around a pole the direction is the longitude itself. On Top, 100 degrees becomes theta 10 in
// area 0 and 170 becomes -10 in area 1; Bottom runs the other way round.
FaceAngles polar_face_angles(CubeSide face, double lam, double phi) {
  constexpr double kTq = 3 * kQuarterPi;
  if (face == CubeSide::Top) {
    double pq = kHalfPi - phi;
    if (lam >= kQuarterPi && lam <= kTq) return {lam - kHalfPi, pq, 0};
    if (lam > kTq || lam <= -kTq) return {lam > 0 ? lam - kPi : lam + kPi, pq, 1};
    if (lam > -kTq && lam <= -kQuarterPi) return {lam + kHalfPi, pq, 2};
    return {lam, pq, 3};
  }
  double pq = kHalfPi + phi;
  if (lam >= kQuarterPi && lam <= kTq) return {kHalfPi - lam, pq, 0};
  if (lam >= -kQuarterPi && lam < kQuarterPi) return {-lam, pq, 1};
  if (lam >= -kTq && lam < -kQuarterPi) return {-kHalfPi - lam, pq, 2};
  return {lam > 0 ? kPi - lam : -kPi - lam, pq, 3};
}

// lam counts from the face's own centre, so the offset first restores the direction on the globe:
// lam = 0 on Right becomes 90 degrees, where r = 1 and pq = 0.
FaceAngles side_face_angles(CubeSide face, double lam, double phi) {
  double offset = face == CubeSide::Right  ? kHalfPi
                  : face == CubeSide::Back ? kPi
                  : face == CubeSide::Left ? -kHalfPi
                                           : 0;
  if (offset != 0) lam = shift(lam, offset);
  double q = std::cos(phi) * std::cos(lam), r = std::cos(phi) * std::sin(lam), s = std::sin(phi);
  double pq, theta;
  switch (face) {
    case CubeSide::Right: pq = std::acos(r), theta = std::atan2(s, -q); break;
    case CubeSide::Back: pq = std::acos(-q), theta = std::atan2(s, -r); break;
    case CubeSide::Left: pq = std::acos(-r), theta = std::atan2(s, q); break;
    default: pq = std::acos(q), theta = std::atan2(s, r); break;
  }
  // At the face centre the direction is undefined, and atan2 would only return rounding noise.
  if (pq < 1e-10) return {0, pq, 0};
  // Exactly +45 and -45 degrees both stay in area 0; 100 degrees becomes 10 in area 1.
  if (std::fabs(theta) <= kQuarterPi) return {theta, pq, 0};
  if (theta > kQuarterPi && theta <= 3 * kQuarterPi) return {theta - kHalfPi, pq, 1};
  if (theta > 3 * kQuarterPi || theta <= -3 * kQuarterPi) return {theta >= 0 ? theta - kPi : theta + kPi, pq, 2};
  return {theta + kHalfPi, pq, 3};
}

}  // namespace

std::string Qsc::fmt() const {
  engine::DebugText t("Qsc");
  t.raw("face", side_name(face));
  shape.fields(t);
  return t.str();
}

OpResult<Coord2> Qsc::fwd(Coord2 lp) const {
  double phi = shape.geocentric(lp.y);
  bool polar = face == CubeSide::Top || face == CubeSide::Bottom;
  FaceAngles fa = polar ? polar_face_angles(face, lp.x, phi) : side_face_angles(face, lp.x, phi);
  double theta = fa.theta;
  if (std::fabs(std::cos(theta)) < 1e-10) return outside_domain();
  // The factor is 12 / pi. It keeps axis and diagonal in place: theta = 0 gives 0, and 45 degrees
  // gives 45 + 60 - 90 = 15 degrees, times the factor 1, so mu is 45 again.
  double mu = std::atan(3.819718634205488 * (theta + std::acos(std::sin(theta) * 0.7071067811865476) - kHalfPi));
  if (std::fabs(std::cos(mu)) < 1e-10) return outside_domain();
  // g is the cosine of the angle from the centre to the face's edge along theta. With theta = 0
  // that angle is 45 degrees, and phi_q = 45 then gives t2 = 1, the border of the square.
  double g = std::cos(std::atan(1 / std::cos(theta)));
  if (std::fabs(1 - g) < 1e-10) return outside_domain();
  double cm = std::cos(mu);
  double t2 = (1 - std::cos(fa.phi_q)) / (cm * cm) / (1 - g);
  if (t2 < 0) return outside_domain();
  static constexpr double kAreaTurn[4] = {0, kHalfPi, kPi, 4.71238898038469};
  mu += kAreaTurn[fa.area];
  double t = std::sqrt(t2);
  return Coord2{t * std::cos(mu), t * std::sin(mu)};
}

OpResult<Coord2> Qsc::inv(Coord2 xy) const {
  double x = xy.x, y = xy.y;
  double nu = std::atan(std::sqrt(x * x + y * y));
  double mu = std::atan2(y, x);
  int area;
  // Ties on the diagonals go to the earlier branch, and the origin falls in area 0.
  if (x >= 0 && x >= std::fabs(y)) {
    area = 0;
  } else if (y >= 0 && y >= std::fabs(x)) {
    area = 1, mu -= kHalfPi;
  } else if (x < 0 && std::fabs(y) <= -x) {
    area = 2, mu = mu < 0 ? mu + kPi : mu - kPi;
  } else {
    area = 3, mu += kHalfPi;
  }
  // The factor is pi / 12, undoing fwd's 12 / pi: mu = 45 degrees gives t = 15 degrees and theta =
  // 45 again.
  double t = 0.2617993877991494 * std::tan(mu);
  double c = std::cos(t) - 0.7071067811865475;
  if (std::fabs(c) < 1e-10) return outside_domain();
  double theta = std::atan(std::sin(t) / c);
  if (std::fabs(std::cos(theta)) < 1e-10) return outside_domain();
  double cmu = std::cos(mu), tnu = std::tan(nu);
  // fwd's t2 solved for the cosine of phi_q; tnu is simply the distance from the origin. The clamp
  // keeps acos and the square roots defined for points far from the square.
  double cpq = std::clamp(1 - cmu * cmu * tnu * tnu * (1 - std::cos(std::atan(1 / std::cos(theta)))), -1.0, 1.0);
  double lam, phi;
  if (face == CubeSide::Top) {
    phi = kHalfPi - std::acos(cpq);
    static constexpr double kTurn[4] = {kHalfPi, 0, -kHalfPi, 0};
    // Area 1 straddles the 180-degree meridian, so it picks the half turn by sign: theta = -10
    // gives 170.
    lam = area == 1 ? (theta < 0 ? theta + kPi : theta - kPi) : theta + kTurn[area];
  } else if (face == CubeSide::Bottom) {
    phi = std::acos(cpq) - kHalfPi;
    if (area == 0) lam = kHalfPi - theta;
    else if (area == 1) lam = -theta;
    else if (area == 2) lam = -kHalfPi - theta;
    else lam = theta < 0 ? -kPi - theta : kPi - theta;
  } else {
    // Builds the direction as if on Front in area 0, turns it about the face centre by the area's
    // quarter turns, then carries it to the real face. Swapping the last two stages would turn
    // about the wrong axis.
    double q = cpq;
    double s = q * q >= 1 ? 0.0 : std::sqrt(1 - q * q) * std::sin(theta);
    double r = q * q + s * s >= 1 ? 0.0 : std::sqrt(1 - q * q - s * s);
    if (area == 1) {
      double tmp = r;
      r = -s, s = tmp;
    } else if (area == 2) {
      r = -r, s = -s;
    } else if (area == 3) {
      double tmp = r;
      r = s, s = -tmp;
    }
    if (face == CubeSide::Right) {
      double tmp = q;
      q = -r, r = tmp;
    } else if (face == CubeSide::Back) {
      q = -q, r = -r;
    } else if (face == CubeSide::Left) {
      double tmp = q;
      q = r, r = -tmp;
    }
    phi = std::acos(-s) - kHalfPi;
    lam = std::atan2(r, q);
    // Takes off the offset that side_face_angles added, so longitudes again count from the face
    // centre.
    if (face == CubeSide::Right) lam = shift(lam, -kHalfPi);
    else if (face == CubeSide::Back) lam = shift(lam, -kPi);
    else if (face == CubeSide::Left) lam = shift(lam, kHalfPi);
  }
  if (shape.has_ellipsoid) {
    // Back from geocentric to geodetic latitude.
    double tp = std::tan(phi);
    double m = tp * tp + shape.one_minus_f_squared;
    if (std::fabs(m) < 1e-10) return outside_domain();
    // xa is the equatorial distance of the ellipse point at this geocentric latitude. The square
    // root below loses the hemisphere, so the sign is put back at the end.
    double xa = shape.b / std::sqrt(m);
    if (std::fabs(shape.one_minus_f * xa) < 1e-10) return outside_domain();
    double g = std::atan(std::sqrt(shape.a_squared - xa * xa) / (shape.one_minus_f * xa));
    phi = phi < 0 ? -g : g;
  }
  return Coord2{lam, phi};
}

engine::OperationSetup qsc_setup(const engine::ProjectionContext& ctx) {
  double lam0 = ctx.params.get_angle("lon_0").value_or(0.0);
  return boxed(Qsc{cube_side(ctx.phi0, lam0), CubeShape::of(ctx.ellipsoid)});
}

}  // namespace meridra::projections
