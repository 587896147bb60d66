// The datums of the database that a text's datum name names on its figure. Reads the datum and the lookup
// only.
#pragma once

#include <set>
#include <string>

#include "crs/database_lookup.hpp"
#include "crs/datum.hpp"

namespace meridra::crs {

// The datums of the dataset that a name of theirs (ESRI's among them) names on the datum's figure: those
// whose name has the key of the datum's name (datum_name_key: ESRI's "D_Deutsches_Hauptdreiecksnetz" is
// "Deutsches Hauptdreiecksnetz"). None for an empty or "unknown" name.
std::set<std::string> datums_named_on_figure(const GeodeticDatum& datum, DatabaseLookup& lookup);

}  // namespace meridra::crs
