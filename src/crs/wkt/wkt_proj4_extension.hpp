// The PROJ string a WKT1 PROJCS carries in EXTENSION["PROJ4", "..."], where the writer states what WKT1 has no
// words for. The usual WKT1 of the Pseudo-Mercator (EPSG:3857, as GeoPackages and .prj files hold it) names
// the ellipsoidal Mercator_1SP on WGS 84, and its EXTENSION the Mercator on the sphere of the semi-major axis
// over WGS 84's coordinates taken as they are ("+proj=merc +a=6378137 +b=6378137 ... +nadgrids=@null"): the
// spherical map is what the text's writer computes. Pure functions.
#pragma once

#include "crs/wkt/wkt_tree.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

// A Mercator's values as a PROJCS body states them: degrees, metres and unity.
struct MercatorValues {
  double lon_0 = 0;
  double x_0 = 0;
  double y_0 = 0;
  double k = 1;
  double lat_ts = 0;
};

// True when the PROJCS's children hold an EXTENSION["PROJ4"] whose PROJ string is the Pseudo-Mercator's
// customary text: "+proj=merc" on the sphere of `semi_major` (its "+a" and "+b", or "+R"), "+nadgrids=@null",
// a unit scale on the equator ("+k" 1, "+lat_ts" 0). False without one, or for another string. Kind InvalidCrs
// when that string's longitude or false origin is not the body's, or the body's scale is not 1 on the
// equator: the text would state two maps.
engine::OpResult<bool> wkt1_extension_states_pseudo_mercator(const WktChildren& projcs, double semi_major,
                                                            const MercatorValues& body);

}  // namespace meridra::crs
