// The UTM zone a transverse Mercator's parameters are, where they are a zone's own numbers. Such a CRS is
// kept as the zone ("+proj=utm"), which its texts then name; a CRS whose numbers are near a zone's but not
// its own computes with its own numbers, or its points move (a central meridian 1e-6 degree off places
// them some centimetres apart). Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>

namespace meridra::crs {

struct UtmZoneOf {
  std::int32_t zone = 0;
  bool south = false;
};

// The zone whose numbers the transverse Mercator's are: latitude of origin 0, central meridian 6 zone - 183
// degrees, scale 0.9996, false easting 500000 m, false northing 0 (north) or 10000000 m (south). Each
// agrees to the last bits that a change of unit leaves on the number (1e-14 of it: 1e-8 mm at a false
// northing of 10000 km), where a text states the zone in feet, grads or radians; none otherwise (a false
// easting of 1640416.67 US survey feet is a millimetre east of the zone's, and is no zone). NaN is no zone.
std::optional<UtmZoneOf> utm_zone_of(double lat_0, double lon_0, double k_0, double x_0, double y_0);

}  // namespace meridra::crs
