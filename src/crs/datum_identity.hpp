// Which datum of the EPSG dataset a CRS is on, as far as what it states tells, and the equality of CRSs
// that asks for it. Two CRSs of one figure on two datums place one point apart (DHDN and MGI, both on
// Bessel 1841, by hundreds of metres; ED50 and Ain el Abd by some 190 m): the figure, prime meridian and
// stated shift that Crs::is_equivalent compares do not tell the datum, so a caller that skipped a
// transformation between two "equal" CRSs moved every point. Reads the CRSs and the lookup only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"

namespace meridra::crs {

// The EPSG code of the dataset's datum that a geodetic CRS (the whole CRS, for its code) is on: the
// datum's or its ensemble's own EPSG identifier (identified_datum_code), or the datum of the CRS's EPSG code
// where that datum is the identified one's ensemble kin (crs/ensemble_kin.hpp: ETRS89, 6258, stamped with
// ETRS89 / Austria Lambert's 3416 is on 3416's ETRS89-AUT [2002]); without an identifier, the datum of the
// CRS's EPSG code, where the datum's keyword or name names none of the dataset, that one or its ensemble
// kin (a text on NAD83(HARN) stamped EPSG:4269 is on NAD83(HARN)); else the one a built-in datum keyword
// stands for ("+datum=potsdam"); else the one datum of the dataset that a name of it (ESRI's among them,
// crs/esri_geographic_names.hpp) has the key of the datum's name (datum_name_key) on the datum's figure.
// None otherwise: a name no datum of that figure has, or several have alike.
std::optional<std::string> dataset_datum_code(const GeodeticCrs& geodetic, const std::optional<Identifier>& crs_id,
                                              DatabaseLookup& lookup);

// Crs::is_equivalent, and each geodetic datum of one (a projected CRS's base, a compound CRS's horizontal
// part, a bound CRS's source and target) is the same datum as its counterpart in the other: the same
// dataset datum, or, where neither is a datum of the dataset, the same name (datum_name_key). A datum with no
// name and no shift (a PROJ string's) is the datum of the database CRS that identification finds its CRS to
// be on the one datum that fits (confidence 80: the British National Grid's PROJ string is EPSG:27700),
// whose records it takes. A CRS on a dataset datum is never equal to one on a datum the dataset does not
// know. Two datums that each state a
// shift to WGS 84 that moves coordinates (a towgs84, grid files) are transformed by it whatever they are
// called, and are the same where their shifts are. A datum keyword's own null shift that moves nothing
// ("+datum=NAD83", which a database CRS built from its PROJ text carries too) is the keyword's word, which
// WKT has no place for, and is not compared.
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
// requires: same_definitions(a, b); every lookup given with one `contents` answers alike.
bool on_same_datums(const Crs& a, const Crs& b, DatabaseLookup& lookup, std::uint64_t contents);

}  // namespace meridra::crs
