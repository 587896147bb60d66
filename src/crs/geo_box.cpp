/*
 * Compares boxes by their one or two longitude pieces, so that a box over the antimeridian needs
 * no shifted longitudes. Latitudes are tested first, then each piece of one box against the pieces
 * of the other.
 */
#include "crs/geo_box.hpp"

#include <cmath>

#include "engine/core/angles.hpp"

namespace meridra::crs {

GeoBox box_of(const Usage& u) noexcept { return GeoBox{u.west, u.south, u.east, u.north}; }

Usage usage_of(const GeoBox& b) {
  Usage u;
  u.west = b.west;
  u.south = b.south;
  u.east = b.east;
  u.north = b.north;
  return u;
}

bool box_contains(const GeoBox& c, const GeoBox& a) noexcept {
  if (!(c.south <= a.south && a.north <= c.north)) return false;
  // With a NaN west there is no first piece to test; the second is still tested below.
  if (!std::isnan(a.west)) {
    const double a_end = a.first_piece_end();
    const bool in_first = a.west >= c.west && c.first_piece_end() >= a_end;
    // With c from 170 to -170, a box from -175 to -172 fails in_first but lies in the piece from
    // -180 to -170.
    const bool in_second = c.crosses_antimeridian() && a.west >= -180 && c.east >= a_end;
    if (!in_first && !in_second) return false;
  }
  if (a.crosses_antimeridian()) {
    const bool in_first = c.west <= -180 && c.first_piece_end() >= a.east;
    const bool in_second = c.crosses_antimeridian() && c.east >= a.east;
    if (!in_first && !in_second) return false;
  }
  return true;
}

bool boxes_overlap(const GeoBox& c, const GeoBox& a) noexcept {
  if (!(c.south <= a.north && c.north >= a.south)) return false;
  if (!std::isnan(a.west)) {
    const double a_end = a.first_piece_end();
    if (c.first_piece_end() >= a.west && a_end >= c.west) return true;
    if (c.crosses_antimeridian() && c.east >= a.west && a_end >= -180) return true;
  }
  if (a.crosses_antimeridian()) {
    if (a.east >= c.west && c.first_piece_end() >= -180) return true;
    // Both second pieces start at -180, so they meet unless an east bound is below that or NaN.
    if (c.crosses_antimeridian() && c.east >= -180 && a.east >= -180) return true;
  }
  return false;
}

double box_area(const GeoBox& b) noexcept {
  const double d = engine::kDegToRad;
  // From 170 to -170 the width is -170 + 360 - 170 = 20 degrees.
  const double wrap = b.crosses_antimeridian() ? engine::kTwoPi : 0.0;
  return (std::sin(b.north * d) - std::sin(b.south * d)) * (b.east * d + wrap - b.west * d);
}

}  // namespace meridra::crs
