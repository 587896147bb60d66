/*
 * Evaluates five forward maps and one inverse on a sphere of radius 1, with longitude and latitude
 * in radians. Each forward treats the central meridian apart, because its general formula divides
 * by the longitude, and some branch off further points where a denominator vanishes. The structs'
 * flags only pick a variant, so calls share no changing state. Vandg alone rejects points; its
 * inverse gets the latitude from a cubic and then the longitude from the same x and y.
 */
#include "projections/globular.hpp"

#include <algorithm>
#include <cmath>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

namespace {
constexpr double kEps = 1e-10;
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kPi2 = 9.869604401089358;
}  // namespace

std::string Vandg::fmt() const { return engine::DebugText("Vandg").field("over", over).str(); }

OpResult<Coord2> Vandg::fwd(Coord2 lp) const {
  double lam = lp.x, phi = lp.y;
  double p = std::fabs(phi / kHalfPi);
  if (p - kEps > 1) return outside_domain();
  if (std::fabs(phi) <= kEps) return Coord2{lam, 0};
  p = std::min(p, 1.0);
  // At the pole g would be 0/0, and at lam = 0 the term kPi / lam has no value, so both use the
  // central meridian's own formula. For p = 1 it gives y = pi tan(pi/4) = pi.
  if (std::fabs(lam) <= kEps || std::fabs(p - 1) < kEps) {
    double y = kPi * std::tan(std::asin(p) / 2);
    return Coord2{0, phi < 0 ? -y : y};
  }
  // Without `over`, lam = 2 pi gives |0.5 - 2| / 2 = 0.75, the same al as lam = pi/2, so both land
  // on the same x. With it al becomes -0.75 and the two stay apart.
  double h = over && std::fabs(lam) > kPi ? -0.5 : 0.5;
  double al = std::fabs(kPi / lam - lam / kPi) * h;
  double asq = al * al;
  double root = std::sqrt(1 - p * p);
  double g = root / (p + root - 1);
  double gsq = g * g;
  double q = (2 / p - 1) * g;
  double qsq = q * q;
  double gq = g - qsq;
  double x = kPi * std::fabs(al * gq + std::sqrt(asq * gq * gq - (gsq - qsq) * (qsq + asq))) / (qsq + asq);
  if (lam < 0) x = -x;
  double a = std::fabs(x / kPi);
  double t = 1 - a * (2 * al + a);
  // A t within kEps below zero counts as rounding and gives y = 0; anything lower is an error.
  if (t < -kEps) return outside_domain();
  double y = t < 0 ? 0.0 : kPi * std::sqrt(t);
  return Coord2{x, phi < 0 ? -y : y};
}

OpResult<Coord2> Vandg::inv(Coord2 xy) const {
  double x = xy.x, y = xy.y;
  double x2 = x * x;
  if (std::fabs(y) < kEps) {
    if (std::fabs(x) <= kEps) return Coord2{0, 0};
    // The radicand equals (pi^2 + x^2)^2, so this reduces to lam = x and matches the forward's
    // equator.
    double lam = 0.5 * (std::sqrt((4.934802200544679 + x2) * 19.739208802178716 + x2 * x2) + (x2 - kPi2)) / x;
    return Coord2{lam, 0};
  }
  double ay = std::fabs(y), y2 = y * y, r = x2 + y2;
  double c1 = (kPi2 + r) * (-kPi * ay);
  double c3 = r * r + kTwoPi * (ay * r + kPi * (y2 + kPi * (ay + kHalfPi)));
  double c2 = (kPi2 * (r - 3 * y2) + c1) / c3;
  double third = c2 * 0.3333333333333333;
  double al = c1 / c3 - c2 * third;
  double m = 2 * std::sqrt(-al * 0.3333333333333333);
  // d divides by al * m, so a vanishing product has to leave first.
  if (std::fabs(al * m) < 1e-16) return outside_domain();
  double d = 3 * (0.07407407407407407 * c2 * c2 * c2 + ((kPi * ay) * (kPi * ay) - c1 * third) / c3) / (al * m);
  if (!(std::fabs(d) - kEps <= 1)) return outside_domain();
  // The pole's image (0, pi) gives d = -1 exactly at the limit, so a slight overshoot is clamped
  // rather than passed to acos. There angle = pi, m = 2/3 and third = -1/6, hence phi = pi (1/3 +
  // 1/6) = pi/2.
  double angle = std::fabs(d) > 1 ? (d > 0 ? 0.0 : kPi) : std::acos(d);
  // Points farther than pi from the origin need the mirrored angle to reach the right root of the
  // cubic.
  if (r > kPi2) angle = kTwoPi - angle;
  double phi = kPi * (m * std::cos(angle * 0.3333333333333333 + 4.188790204786391) - third);
  if (y < 0) phi = -phi;
  if (std::fabs(x) <= kEps) return Coord2{0, phi};
  double t = r * r + 19.739208802178716 * (x2 - y2 + 4.934802200544679);
  return Coord2{0.5 * ((t > 0 ? std::sqrt(t) : 0.0) + (r - kPi2)) / x, phi};
}

std::string Vandg2::fmt() const { return engine::DebugText("Vandg2").field("vdg3", vdg3).str(); }

OpResult<Coord2> Vandg2::fwd(Coord2 lp) const {
  double lam = lp.x, phi = lp.y;
  double bt = phi * kTwoOverPi;
  double b = std::fabs(bt);
  double rad = 1 - bt * bt;
  // Clamped so that a latitude rounded just past the pole does not put a NaN into c.
  double c = rad < 0 ? 0.0 : std::sqrt(rad);
  double x, y;
  if (std::fabs(lam) < kEps) {
    x = 0;
    y = kPi * b / (1 + c);
  } else {
    double a = 0.5 * std::fabs(kPi / lam - lam / kPi);
    // With vdg3 the height depends on phi alone, so parallels are straight lines; otherwise y
    // follows from x and parallels curve.
    if (vdg3) {
      double x1 = b / (1 + c);
      x = kPi * (std::sqrt(a * a + 1 - x1 * x1) - a);
      y = kPi * x1;
    } else {
      double x1 = (c * std::sqrt(1 + a * a) - a * c * c) / (1 + b * (b * a * a));
      // The added kEps keeps rounding from pushing the radicand below zero.
      double y1 = std::sqrt(1 - (2 * a + x1) * x1 + kEps);
      x = kPi * x1;
      y = kPi * y1;
    }
    if (lam < 0) x = -x;
  }
  return Coord2{x, phi < 0 ? -y : y};
}

OpResult<Coord2> Vandg4::fwd(Coord2 lp) const {
  double lam = lp.x, phi = lp.y;
  if (std::fabs(phi) < kEps) return Coord2{lam, 0};
  // These exits protect 1 / l at the central meridian and the factor bt - 1 in ct at the poles.
  if (std::fabs(lam) < kEps || std::fabs(std::fabs(phi) - kHalfPi) < kEps) return Coord2{0, phi};
  double bt = std::fabs(phi * kTwoOverPi);
  double bt2 = bt * bt;
  double ct = 0.5 * (bt * (8 - bt * (2 + bt2)) - 5) / (bt2 * (bt - 1));
  double ct2 = ct * ct;
  double l = lam * kTwoOverPi;
  double dt = std::sqrt((1 / l + l) * (1 / l + l) - 4);
  // The root gives only |1/l - l|, and the sign tells inner from outer longitudes. Both lam = pi/4
  // (l = 0.5) and lam = pi (l = 2) give 1.5, which becomes -1.5 for the first.
  if (std::fabs(lam) < kHalfPi) dt = -dt;
  double dt2 = dt * dt;
  double ft = (bt + ct) * (bt + ct);
  double s = 3 * ct + bt;
  double x1 = (2 * std::sqrt(((12 * bt * ct + 4 * ct2) * ct2 + (s * s + 4 * ct2) * bt2) * (1 - bt2) +
                             (dt2 * ct2 + bt2 - 1) * ft) +
               (ct2 + ft - 1) * dt) /
              (4 * ft + dt2);
  double y1 = std::sqrt(std::fabs(x1) * dt + 1 - x1 * x1);
  double x = kHalfPi * x1, y = kHalfPi * y1;
  return Coord2{lam < 0 ? -x : x, phi < 0 ? -y : y};
}

std::string Bacon::fmt() const { return engine::DebugText("Bacon").field("bacn", bacn).field("ortl", ortl).str(); }

OpResult<Coord2> Bacon::fwd(Coord2 lp) const {
  double lam = lp.x, phi = lp.y;
  double y = bacn ? kHalfPi * std::sin(phi) : phi;
  double a = std::fabs(lam);
  double x;
  if (!(a >= kEps)) {
    x = 0;
  } else if (a >= kHalfPi && ortl) {
    // Beyond 90 degrees each meridian is the bounding semicircle moved outwards by a - pi/2. kEps
    // keeps the radicand positive at the poles.
    x = (a + std::sqrt(2.4674011002723395 - phi * phi + kEps)) - kHalfPi;
  } else {
    // Up to 90 degrees the meridian is an arc of radius f centred at a - f, through (a, 0) and
    // both poles. For a = pi/2 this gives f = pi/2 and centre 0, the hemisphere's edge.
    double f = 0.5 * (2.4674011002723395 / a + a);
    x = std::sqrt(f * f - y * y) + (a - f);
  }
  return Coord2{lam < 0 ? -x : x, y};
}

OpResult<Coord2> Nicol::fwd(Coord2 lp) const {
  double lam = lp.x, phi = lp.y;
  if (std::fabs(lam) < kEps) return Coord2{0, phi};
  if (std::fabs(phi) < kEps) return Coord2{lam, 0};
  // Here b is 0, which makes d zero and s / d undefined. The exits around it do the same for lam =
  // 0 and for s - t = 0 at the equator and poles.
  if (std::fabs(std::fabs(lam) - kHalfPi) < kEps) return Coord2{lam * std::cos(phi), kHalfPi * std::sin(phi)};
  if (std::fabs(std::fabs(phi) - kHalfPi) < kEps) return Coord2{0, phi};
  double s = std::sin(phi), c = std::cos(phi);
  double t = phi / kHalfPi;
  double b = kHalfPi / lam - lam / kHalfPi;
  double q = (1 - t * t) / (s - t);
  double d = (b / q) * (b / q);
  double m = (b * s / q - b * 0.5) / (d + 1);
  double n = (s / d + q * 0.5) / (1 / d + 1);
  double bx = std::sqrt(m * m + c * c / (d + 1));
  double by = std::sqrt(n * n - (q * s + s * s / d - 1) / (1 / d + 1));
  // m changes sign with lam and n with phi, so switching the root's sign along with them keeps the
  // map symmetric about both axes.
  return Coord2{kHalfPi * (lam < 0 ? m - bx : m + bx), kHalfPi * (phi < 0 ? n + by : n - by)};
}

}  // namespace meridra::projections
