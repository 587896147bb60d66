// Whether an EPSG code stamped on a vertical or compound CRS is that CRS as far as its values go. A height
// is read by its vertical datum, its unit and its direction: NZVD2016 height stamped with NZVD2009's code,
// 4440, takes NZVD2009's geoid (some 6 m off), NAVD88 height in metres stamped with the code of its US
// feet, 6360, is read in feet, and a height stamped with a depth's code is read upside down. A compound
// CRS is its code's where each of its parts is the part of the code's CRS. Reads the CRS and the lookup
// only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"

namespace meridra::crs {

// The EPSG code of the vertical datum (or datum ensemble) a vertical CRS states, where the dataset holds it:
// by the datum's own identifier (VERT_DATUM's AUTHORITY, VDATUM's or ENSEMBLE's ID), else by its name in any
// of the spellings programs write (datum_name_key) where that names one datum of the dataset. None for a
// datum the dataset does not know, and for a name several datums share.
std::optional<std::string> stated_vertical_datum(const VerticalCrs& crs, DatabaseLookup& lookup);

// Whether the dataset's vertical CRS of `code` is on the vertical datum `crs` states (where it states one
// the dataset knows), and counts its one axis in the same unit and direction. False where the code is no
// vertical CRS of the dataset.
bool vertical_stamp_holds(const VerticalCrs& crs, const std::string& code, DatabaseLookup& lookup);

// Whether a geodetic datum stated by a text may be the datum of the dataset's CRS of `code` (identification's
// rule for a stamp on a geographic, geocentric or projected CRS).
using GeodeticStampHolds = std::function<bool(const GeodeticDatum& datum, const std::string& code)>;

// Whether each part of `crs` holds against the part of the dataset's compound CRS of `code` as a stamp of that
// part's code would: a vertical part by vertical_stamp_holds, a geodetic or projected part by `geodetic` on
// its datum. False where the code is no compound CRS of the dataset, or one of other parts.
bool compound_stamp_holds(const CompoundCrs& crs, const std::string& code, DatabaseLookup& lookup,
                          const GeodeticStampHolds& geodetic);

}  // namespace meridra::crs
