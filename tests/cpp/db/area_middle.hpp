// The middle of a CRS's area of use, where the tests place the points they compare a CRS's transformations
// at: longitude and latitude in degrees, an area across the antimeridian taken eastward.
#pragma once

#include <cmath>
#include <optional>
#include <utility>

#include "crs/crs.hpp"

namespace meridra::db::testing {

// None for a CRS without an area of use.
inline std::optional<std::pair<double, double>> middle_of(const crs::Crs& crs) {
  const std::optional<crs::Usage>* usage = crs.usage();
  if (usage == nullptr || !usage->has_value()) return std::nullopt;
  const crs::Usage& area = **usage;
  const double east = area.east < area.west ? area.east + 360 : area.east;
  double lon = (area.west + east) / 2;
  lon -= 360 * std::round(lon / 360);
  return std::pair{lon, (area.south + area.north) / 2};
}

}  // namespace meridra::db::testing
