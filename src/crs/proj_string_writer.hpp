// Writing a Geographic, Geocentric or Projected Crs (or one bound to WGS 84) as a PROJ CRS string. A compound
// CRS has none: a PROJ string's heights are ellipsoidal, its gravity-related heights would read back as them.
// The text is the CRS's identity for the operation factory (equal texts mean the same CRS), so it is fixed
// character for character: projection parameters as read, then the datum part, "+no_defs +type=crs".
#pragma once

#include <string>

#include "crs/crs.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

// Kind Other for the kinds a PROJ string cannot hold (vertical, compound, temporal, engineering, derived
// projected), and for a geodetic CRS whose axes it does not state
// (a latitude counted south, angles in grads, geocentric kilometres). A bound CRS to WGS 84 is written as
// its source with the bound shift as "+towgs84="; a shift to another target, or on a source without a
// geodetic datum, is kind Other.
engine::OpResult<std::string> to_proj_string(const Crs& crs);
// The same text, also for a geographic CRS whose angles are in another unit than the degree (written as if
// in degrees): what the operation factory compares two CRSs' figure, meridian and map by, never a text to
// read back.
engine::OpResult<std::string> proj_string_of_the_maths(const Crs& crs);

// The datum's figure: "+datum=K", "+ellps=K", "+a=A +b=A" for a sphere, or "+a=A" with the shape value
// the figure was defined by as stated ("+rf=RF", "+b=B", "+f=F"), "+rf=RF" when none was stated; a datum
// keyword the engine does not know is followed by the ellipsoid.
std::string projstr_datum_part(const GeodeticDatum& datum);
// "+towgs84=..." when the shift says something the datum part does not, then "+nadgrids=..." when the datum
// is shifted by grid files; may be empty.
std::string projstr_towgs84_part(const GeodeticDatum& datum);
// "+pm=name" for a built-in prime meridian, "+pm=degrees" for another; empty at Greenwich.
std::string projstr_pm_part(const GeodeticDatum& datum);

}  // namespace meridra::crs
