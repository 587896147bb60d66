// The datums of the database that a text's datum names on its figure, or states otherwise. Reads the datum
// and the lookup only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "crs/database_lookup.hpp"
#include "crs/datum.hpp"

namespace meridra::crs {

// The datums of the dataset that a name of theirs (ESRI's among them) names on the datum's figure: those
// whose name has the key of the datum's name (datum_name_key: ESRI's "D_Deutsches_Hauptdreiecksnetz" is
// "Deutsches Hauptdreiecksnetz"). None for an empty or "unknown" name. In code order, each once: a name
// names one datum as a rule, a few at most.
std::vector<std::string> datums_named_on_figure(const GeodeticDatum& datum, DatabaseLookup& lookup);

// The dataset datum the datum's own EPSG identifier names (WKT1's AUTHORITY in DATUM, WKT2's ID in DATUM or
// ENSEMBLE, an ensemble's first), where the dataset holds a datum of that code on the datum's figure: an
// identifier of a datum of another figure, which the text cannot be on, names none (WGS 84's 6326 kept on
// a sphere).
std::optional<std::string> identified_datum_code(const GeodeticDatum& datum, DatabaseLookup& lookup);

// The datums of the dataset a text says the datum is: the one its EPSG identifier names
// (identified_datum_code), else the one a built-in keyword stands for ("+datum=NAD83"), else those its name names on
// its figure (datums_named_on_figure). None where the text says nothing the dataset knows.
std::vector<std::string> datums_stated(const GeodeticDatum& datum, DatabaseLookup& lookup);

// The dataset datum a datum computes on by its figure and prime meridian alone, where it states nothing
// else the dataset knows (no identifier or keyword of a dataset datum, and a name that names none of them
// on its figure, or no name): the one datum that the current geographic 2D CRSs of the dataset on that
// figure and meridian are on. None where they are on several (Airy 1830:
// OSGB36, OSNI 1952, OSGB 1970 (SN), OS (SN) 1980), or where none is (Struve 1860 on Greenwich, which only
// the deprecated "Unknown datum based upon the Struve 1860 ellipsoid" is on: such a CRS stands for no
// datum, and counts for none). The one answer for every kind of CRS that holds the datum, whatever else
// the CRS states (a height axis, a map), and for identification's confidence: a text on Hough 1960's
// figure is on Marshall Islands 1960 as a geographic 2D, 3D or geocentric CRS, under a PROJ string's
// "+vunits" and under a projection of its own alike.
std::optional<std::string> figure_datum(const GeodeticDatum& datum, DatabaseLookup& lookup);

// Whether a CRS stamped with the EPSG code `code` (its datum `code_datum`, as the dataset has it) may be that
// code's CRS by its datum: the datum it states is the code's, or the ensemble of which the code's datum is a
// member, or a member of the code's ensemble, on its figure (ensemble_kin: ETRS89 stamped with ETRS89 /
// Austria Lambert's 3416, whose datum is ETRS89-AUT [2002]), or it states none the dataset knows. A text on
// the datum NAD83(HARN) is not EPSG:4269, whatever AUTHORITY it carries: its points are NAD83(HARN)'s, a
// metre from NAD83's. True where the dataset has no datum for the code.
bool stamped_datum_agrees(const GeodeticDatum& datum, const std::optional<std::string>& code_datum,
                          DatabaseLookup& lookup);

}  // namespace meridra::crs
