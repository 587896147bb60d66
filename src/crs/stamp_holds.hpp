// Whether an EPSG code stamped on a CRS (WKT1's AUTHORITY, WKT2's ID) is the CRS's code: the one test of a
// stamp, whatever route reads it (to_epsg, repr, the area of use, `==` and the codes the operation search
// takes, crs/datum_identity.hpp). A stamp that does not hold says nothing: the CRS is what the same text
// without it is. Reads the CRS and the lookup only.
#pragma once

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"

namespace meridra::crs {

// Whether the CRS's identifier may be trusted as an EPSG code: the dataset has a CRS of that code, it
// computes as the CRS does (computes_as, crs/identification_match.hpp: the same kind, figure, prime
// meridian, units, map), and it is on the datum the CRS states where the CRS states one the dataset knows
// (by its EPSG identifier, a keyword, or a name the dataset has on its figure, ESRI's among them):
// AUTHORITY["EPSG","4269"] on DATUM["NAD83_High_Accuracy_Reference_Network"] (or ESRI's
// D_North_American_1983_HARN) is not EPSG:4269, whose datum is NAD83, 1 m away; DHDN's 4314 on the
// International 1924 figure is no code. A vertical CRS's stamp holds by its vertical datum, unit and
// direction, a compound CRS's by its parts (crs/height_stamp.hpp). A code the dataset lacks is no code the
// CRS could be looked up by again. False without an identifier.
bool stamp_holds(const Crs& crs, DatabaseLookup& lookup);

// The same for the EPSG identifier of a projected CRS's base of its own (WKT1's AUTHORITY in the GEOGCS of a
// PROJCS, WKT2's ID in BASEGEOGCRS): the code is a geographic or geocentric CRS of the dataset of the base's
// figure and prime meridian, on the datum the base states by the same rule. False without such an
// identifier.
bool base_stamp_holds(const GeodeticCrs& base, DatabaseLookup& lookup);

}  // namespace meridra::crs
