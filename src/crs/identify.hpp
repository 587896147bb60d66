// Guessing which EPSG CRS a Crs is, with a confidence per answer: a stamped EPSG identifier is trusted
// (100) together with its datum's code from the database (95). A geographic, projected or geocentric CRS
// known by its definition alone is matched against the database's CRSs of its kind: one that is the same
// CRS (same figure and prime meridian; for a geographic CRS the same axes and units, for a projected CRS
// the same method, parameters, map axes and unit) scores 90 when its name is the CRS's too, 80 when the
// text named its datum or all such CRSs share one datum, and 60 when several datums fit and the one chosen
// is the most widely used: below the 70 that to_epsg asks for by default, since the text cannot say which.
// Where the text names a datum the database knows on its figure (by a name, an alias, ESRI's name or a
// built-in keyword), only a CRS on that datum is the text's, whatever its own name says.
// A vertical or compound CRS is the database CRS of its name that is the same CRS (90).
// Reads the CRS only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"

namespace meridra::crs {

struct IdentifyCandidate {
  std::string name;
  std::string code;
  std::string authority;  // always "EPSG"
  std::int32_t confidence = 0;
  bool operator==(const IdentifyCandidate&) const = default;
};

// Whether the CRS's identifier may be trusted as an EPSG code: the dataset has a CRS of that code, it
// computes as the CRS does (computes_as, crs/identification_match.hpp), and it is on the datum the CRS
// states where the CRS states one the dataset knows (stamped_datum_holds). A code the dataset lacks is no
// code the CRS could be looked up by again. False without an identifier.
bool stamp_holds(const Crs& crs, crs::DatabaseLookup& lookup);
// Whether a geographic, geocentric or projected CRS stamped with an EPSG code states a datum (by its EPSG
// identifier, a keyword, or a name the dataset has on its figure, ESRI's among them) that is the code's:
// AUTHORITY["EPSG","4269"] on DATUM["NAD83_High_Accuracy_Reference_Network"] (or ESRI's
// D_North_American_1983_HARN) is not EPSG:4269, whose datum is NAD83, 1 m away. A vertical CRS's stamp holds
// by its vertical datum, unit and direction, a compound CRS's by its parts (crs/height_stamp.hpp). True for a
// CRS that states no datum the dataset knows, for other kinds and without an EPSG identifier.
bool stamped_datum_holds(const Crs& crs, crs::DatabaseLookup& lookup);
// The dataset datum of the CRS of `code` stamped on a CRS on `datum`, where that datum may be the code's by
// the same rule; none where the datum states another, and where the code has no datum.
std::optional<std::string> stamped_code_datum(const GeodeticDatum& datum, const std::string& code,
                                              DatabaseLookup& lookup);

// At most five candidates, highest confidence first. Never fails. A stamped EPSG identifier counts only where
// stamp_holds.
std::vector<IdentifyCandidate> identify_crs(const Crs& crs, crs::DatabaseLookup& lookup);

// The database CRS that the search by definition finds the same as a CRS (after its bound CRS is followed),
// as identify_crs ranks and scores it, when its confidence is `at_least` or more; none otherwise, and for
// kinds identify_crs does not search. Unlike identify_crs it does not look at an EPSG identifier, and it
// builds no database CRS that could not score `at_least`.
struct DefinitionMatch {
  IdentifyCandidate candidate;
  std::shared_ptr<const Crs> crs;  // the database's CRS of the candidate's code
  // The datum of that CRS as the database's candidates give it; empty where they give none (a vertical or
  // compound CRS).
  std::string datum_code;
  // The datums the CRS's datum names on its figure, where the search read them: the one its identifier
  // names (identified_datum_code), else those its name names (datums_named_on_figure), in code order.
  std::optional<std::vector<std::string>> named_on_figure;
};
std::optional<DefinitionMatch> database_crs_by_definition(const Crs& crs, crs::DatabaseLookup& lookup,
                                                         std::int32_t at_least);
// The same, its candidate alone.
std::optional<IdentifyCandidate> identify_by_definition(const Crs& crs, crs::DatabaseLookup& lookup,
                                                       std::int32_t at_least);

}  // namespace meridra::crs
