// Which datum of the EPSG dataset a CRS is on, as far as what it states tells, and the equality of CRSs
// that asks for it. Two CRSs of one figure on two datums place one point apart (DHDN and MGI, both on
// Bessel 1841, by hundreds of metres; ED50 and Ain el Abd by some 190 m): the figure, prime meridian and
// stated shift that Crs::is_equivalent compares do not tell the datum, so a caller that skipped a
// transformation between two "equal" CRSs moved every point. Reads the CRSs and the lookup only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"
#include "crs/definition_match.hpp"

namespace meridra::crs {

// What datum each geodetic part of a CRS computes on (a geographic or geocentric CRS, a projected CRS's
// base, each of a compound CRS's, a bound CRS's source and target) is decided here, for every route that asks:
// `==` below, identification of a compound CRS by its parts, and through the same stamp test (stamp_holds,
// crs/stamp_holds.hpp) to_epsg, repr, the area of use and the codes the operation search takes. An EPSG code
// stamped on the part (its own, else that of the CRS it is the base of) counts only where its stamp holds:
// the code's CRS computes as the text does (figure, prime meridian, units, map) and is on the datum the text
// states. A stamp that does not hold says nothing, and the part is on what the same text without it states.
//
// computed_datum: the EPSG code of the dataset's datum a CRS of one geodetic part (geographic, geocentric,
// projected) computes on: the datum's or its ensemble's own EPSG identifier (identified_datum_code), or the
// datum of its counted code where that is the identified one's ensemble kin (ETRS89, 6258, stamped with
// ETRS89 / Austria Lambert's 3416 is on 3416's ETRS89-AUT [2002]); without one, the datum of its counted code
// (which counts only on the datum it states: a text on NAD83(HARN) stamped 4269 is on NAD83(HARN)); else
// the one a built-in datum keyword stands for ("+datum=potsdam"); else the one datum of the dataset that a
// name of it (ESRI's among them, crs/esri_geographic_names.hpp) has the key of the datum's name
// (datum_name_key) on the datum's figure; else, for a datum that states no shift and none of these (no name:
// a PROJ string's; a name no datum of that figure has), the one datum of the dataset on its figure and prime
// meridian (figure_datum, crs/named_datums.hpp). Only the datum's own statement counts (its identifier,
// keyword, name, figure, meridian and shift): a geodetic part computes on one datum whatever kind of CRS
// holds it (2D, 3D, geocentric, a projected CRS's base, a compound CRS's part, a bound CRS's source), and
// whatever map it carries. A stamped code the dataset holds as deprecated is a datum of its own ("CRS " and
// the code), which a text takes only by naming that code. None otherwise, and for CRSs of other kinds or of
// several geodetic parts. This is the one decision of the datum a text computes on: `==`, to_epsg's stamp,
// repr, the area of use and the operation search (database_code_of and the codes with_database_codes gives,
// crs/factory/database_code.hpp) follow it.
std::optional<std::string> computed_datum(const Crs& crs, DatabaseLookup& lookup);
// The same, for a caller that has found the datums the name of the CRS's datum names on its figure already
// (identification, DefinitionMatch::named_on_figure): they are not looked up again.
// requires: `named_on_figure` is datums_named_on_figure (crs/named_datums.hpp) of the datum of the CRS's one
// geodetic part.
std::optional<std::string> computed_datum(const Crs& crs, DatabaseLookup& lookup,
                                          const std::vector<std::string>& named_on_figure);
// Crs::is_equivalent, and each geodetic datum of one (a projected CRS's base, a compound CRS's horizontal
// part, a bound CRS's source and target) is the same datum as its counterpart in the other: the same
// dataset datum (computed_datum's), or, where neither is a datum of the dataset, the same name
// (datum_name_key). A datum with no shift that names none of the dataset (a PROJ string's, without a name; a
// name no datum of its figure has) is the one datum of its figure and meridian, where there is one, whose
// records it takes. A CRS on a dataset datum is never equal to one on a datum the dataset does not know.
// Two datums that each state a shift to WGS 84 that moves coordinates (a towgs84, grid files) are
// transformed by it whatever they are called, and are the same where their shifts are. A datum keyword's own
// null shift that moves nothing ("+datum=NAD83", which a database CRS built from its PROJ text carries too)
// is the keyword's word, which WKT has no place for, and is not compared.
bool equal_on_same_datums(const Crs& a, const Crs& b, DatabaseLookup& lookup);

// The two halves of equal_on_same_datums, for a caller that asks the database only where it has to: the
// definitions (Crs::is_equivalent, a keyword's own null shift set aside), which reads no database and tells
// plainly different CRSs apart at once; then, for definitions that agree, the datums.
bool same_definitions(const Crs& a, const Crs& b);
// requires: same_definitions(a, b).
bool on_same_datums(const Crs& a, const Crs& b, DatabaseLookup& lookup);
// The same for a lookup whose answers never change while `contents` (not 0) names them: the datums found
// are kept with each CRS for those contents (Crs::compared_form) and read from there at later comparisons.
// With contents 0 the datums are looked up at each call.
// requires: same_definitions(a, b), or parts that identification found the same (same_for_identification,
// crs/identification_match.hpp); every lookup given with one `contents` answers alike.
bool on_same_datums(const Crs& a, const Crs& b, DatabaseLookup& lookup, std::uint64_t contents);

}  // namespace meridra::crs
