/*
 * Evaluates five world maps directly from longitude and latitude in radians, without iteration.
 * Four need no parameters and are plain formulas of the input. The fifth reads stored rotation
 * constants and works in stages, each taking the previous one's result: rotate, fold one corner,
 * project, then adjust the two halves differently.
 */
#include "projections/world_misc.hpp"

#include <cmath>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

OpResult<Coord2> Larr::fwd(Coord2 lp) const {
  double lam = lp.x, phi = lp.y;
  return Coord2{(0.5 * lam) * (1 + std::sqrt(std::cos(phi))),
                phi / (std::cos(lam * 0.16666666666666666) * std::cos(0.5 * phi))};
}

// x is odd in longitude and even in latitude, y the reverse, so the map is symmetric about both
// axes.
OpResult<Coord2> Lask::fwd(Coord2 lp) const {
  double lam = lp.x, phi = lp.y;
  double l2 = lam * lam, p2 = phi * phi;
  return Coord2{lam * (0.975534 + p2 * ((-0.119161 - 0.0143059 * l2) - 0.0547009 * p2)),
                phi * ((((0.0802894 - 0.02855 * p2) + 0.000199025 * l2) * l2 + 1.00384) +
                       (0.0998909 - 0.0491032 * p2) * p2)};
}

OpResult<Coord2> Gins8::fwd(Coord2 lp) const {
  double lam = lp.x, phi = lp.y;
  double l2 = lam * lam;
  return Coord2{(lam * (1 - 0.162388 * phi * phi)) * (0.87 - l2 * (0.000952426 * l2)),
                phi * (1 + 0.08333333333333333 * phi * phi)};
}

OpResult<Coord2> August::fwd(Coord2 lp) const {
  constexpr double m = 1.333333333333333;
  double t = std::tan(0.5 * lp.y);
  // The root needs a latitude within a quarter turn of the equator. At the pole t is 1 and c1 is
  // 0, giving x = 0 and y = 2 * 4/3 = 2.667.
  double c1 = std::sqrt(1 - t * t);
  double c = 1 + c1 * std::cos(0.5 * lp.x);
  double x1 = std::sin(0.5 * lp.x) * c1 / c;
  double y1 = t / c;
  double x2 = x1 * x1, y2 = y1 * y1;
  // Real and imaginary parts of m (3z + z^3) for z = x1 + i y1.
  return Coord2{((x2 + 3) - 3 * y2) * (x1 * m), ((3 * x2 + 3) - y2) * (y1 * m)};
}

std::string Bertin1953::fmt() const {
  return engine::DebugText("Bertin1953")
      .field("cos_delta_phi", cos_delta_phi)
      .field("sin_delta_phi", sin_delta_phi)
      .field("cos_delta_gamma", cos_delta_gamma)
      .field("sin_delta_gamma", sin_delta_gamma)
      .str();
}

OpResult<Coord2> Bertin1953::fwd(Coord2 lp) const {
  // Rotate the sphere so that the map's centre and tilt come out right.
  double lr = lp.x + -0.2879793265790644;
  double cp = std::cos(lp.y);
  double u = std::cos(lr) * cp, v = std::sin(lr) * cp, w = std::sin(lp.y);
  double z = u * sin_delta_phi + w * cos_delta_phi;
  double lam = std::atan2(v * cos_delta_gamma - z * sin_delta_gamma, u * cos_delta_phi - w * sin_delta_phi);
  double phi = std::asin(z * cos_delta_gamma + v * sin_delta_gamma);
  // Fold the south-western corner inwards.
  if (lam + phi < -1.4) {
    // d is zero on the fold line, so the map does not tear there. For lam = -2, phi = 0 it is -0.6
    // * -0.4 * 0.125 = 0.03, moving the point to (-1.97, -0.024).
    double d = ((lam + phi) + 1.4) * (lam - phi + 1.6) * 0.125;
    lam = lam + d;
    phi = phi + std::cos(phi) * (d * -0.8);
  }
  double c = std::cos(phi), h = 0.5 * lam;
  double d = std::sqrt(2 / (1 + std::cos(h) * c));
  double x = std::sin(h) * ((1.68 * d) * c);
  double y = std::sin(phi) * d;
  // f runs from 0 to 1/6 and vanishes on the rotated equator, so the northern and southern
  // corrections meet without a jump.
  double f = (1 - std::cos(phi * lam)) / 12;
  if (y > 0) {
    y = (f / 1.5 * x * x + 1) * y;
  } else if (y < 0) {
    x = (f + 1) * x;
  }
  return Coord2{x, y};
}

}  // namespace meridra::projections
