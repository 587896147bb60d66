#include "crs/utm_zone.hpp"

#include <algorithm>
#include <cmath>

#include "common/saturating_cast.hpp"

namespace meridra::crs {
namespace {

// Equal but for the rounding of a unit conversion: the value stated in feet, grads or radians and brought
// to metres or degrees carries a few units in the last place of the zone's number, never more.
bool same_number(double stated, double zone) {
  constexpr double kRounding = 1e-14;
  return std::fabs(stated - zone) <= kRounding * std::max({1.0, std::fabs(stated), std::fabs(zone)});
}

}  // namespace

std::optional<UtmZoneOf> utm_zone_of(double lat_0, double lon_0, double k_0, double x_0, double y_0) {
  constexpr double kScale = 0.9996;
  constexpr double kFalseEasting = 500000;
  constexpr double kFalseNorthingSouth = 10000000;
  const bool north = same_number(y_0, 0);
  const bool south = same_number(y_0, kFalseNorthingSouth);
  if (!same_number(lat_0, 0) || !same_number(k_0, kScale) || !same_number(x_0, kFalseEasting) || !(north || south)) {
    return std::nullopt;
  }
  // Zones are 6 degrees wide from 180 W.
  const std::int32_t zone = common::saturating_cast<std::int32_t>(std::round((183 + lon_0) / 6));
  if (zone < 1 || zone > 60 || !same_number(lon_0, 6.0 * zone - 183)) return std::nullopt;
  return UtmZoneOf{zone, south};
}

}  // namespace meridra::crs
