// GeoBox: a geographic bounding box in degrees, the one box type of the CRS layer, the operation factory
// and the facade (extents from the database, areas of use and of interest, candidate extents). Plain
// values; the functions are pure.
//
// One antimeridian rule: a box whose east bound is not at or east of its west bound crosses the
// antimeridian, and its longitudes are the two pieces [west, 180] and [-180, east]. One NaN rule: NaN fails
// every comparison, so a NaN west or east makes the box a crossing one, and a NaN coordinate of a point
// lies in no box.
#pragma once

#include "crs/identifier.hpp"

namespace meridra::crs {

struct GeoBox {
  double west = 0, south = 0, east = 0, north = 0;
  bool operator==(const GeoBox&) const = default;

  bool crosses_antimeridian() const noexcept { return !(east >= west); }
  // The east end of the box's first longitude piece.
  double first_piece_end() const noexcept { return crosses_antimeridian() ? 180.0 : east; }
};

// The box of a usage, and a usage holding only a box (no area text, no scope).
GeoBox box_of(const Usage& usage) noexcept;
Usage usage_of(const GeoBox& box);

// Whether `inner` lies within `outer`, and whether the two share any point (bounds included).
bool box_contains(const GeoBox& outer, const GeoBox& inner) noexcept;
bool boxes_overlap(const GeoBox& a, const GeoBox& b) noexcept;
// Whether the point (longitude, latitude in degrees, longitude within [-180, 180]) lies in the box. Inline:
// choosing a candidate per point asks it of every candidate.
inline bool box_contains_point(const GeoBox& b, double lon, double lat) noexcept {
  if (!(b.south <= lat && lat <= b.north)) return false;
  if (b.crosses_antimeridian()) return lon >= b.west || lon <= b.east;
  return b.west <= lon && lon <= b.east;
}
// The box's area on the unit sphere (steradians); a crossing box spans its two pieces.
double box_area(const GeoBox& box) noexcept;

}  // namespace meridra::crs
