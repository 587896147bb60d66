// The EPSG code whose database operations a CRS takes in the operation search. A CRS read from a text
// without an EPSG identifier (an ESRI .prj, a WKT or PROJ text) is still on a datum the database may know,
// and then transforms as that datum's CRSs do instead of by the ballpark. Reads the CRS and the lookup
// only.
#pragma once

#include <optional>
#include <string>

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"

namespace meridra::crs {

// None for a CRS whose datum states its own shift to WGS 84 (a towgs84 that is not all zeros, a bound
// CRS's transformation folded into it): that shift is its operation, whatever code it names. Otherwise the
// CRS's own EPSG code. Without one, and when the CRS carries no datum shift at all, the code the database
// knows its datum by:
// - the current geographic 2D CRS of the one database datum whose name has the key of the CRS's datum
//   name (datum_name_key: ESRI's "D_OSGB_1936" is "OSGB 1936") and whose figure (ellipsoid and prime
//   meridian) is the CRS's datum's;
// - when no datum of the database has that name and figure, the projected or geocentric CRS that
//   identification finds to be the same CRS on one datum only.
// None otherwise: in particular when several datums fit the name, since nothing tells which one is meant.
std::optional<std::string> database_code_of(const Crs& crs, DatabaseLookup& lookup);

// A compound CRS that names its EPSG code while its components name none (the WKT2 text of an identified
// compound CRS identifies it at its head only), with each component given the code of the database's
// component in its place, when the database's CRS of that code is the same CRS: the components then take
// their database operations by their codes, as those of the compound CRS made from the code do. None when
// there is nothing to give.
std::optional<Crs> with_component_codes(const Crs& crs, DatabaseLookup& lookup);

}  // namespace meridra::crs
