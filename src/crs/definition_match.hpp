// The database CRS a geographic, projected or geocentric CRS is by its definition alone, with the confidence
// identification gives it: matched against the database's CRSs of its kind under its key, one that is the
// same CRS (same figure and prime meridian; for a geographic CRS the same axes and units, for a projected
// CRS the same method, parameters, map axes and unit) scores 90 when its name is the CRS's too, 80 when the
// text named its datum or, naming none of the dataset's, is on the one datum of its figure and prime
// meridian (figure_datum, crs/named_datums.hpp: the datum it computes on, whatever its kind or map), and 60
// when several datums fit and the one chosen is the most widely used: below the 70 that to_epsg asks for by
// default, since the text cannot say which.
// Where the text names a datum the database knows on its figure (by a name, an alias, ESRI's name or a
// built-in keyword), only a CRS on that datum is the text's, whatever its own name says. Reads the CRS and
// the lookup only.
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

// The confidence of a database CRS that is the same CRS and has the CRS's name.
constexpr std::int32_t kSameNameConfidence = 90;

// A database CRS found the same as a CRS by its definition.
struct DefinitionMatch {
  IdentifyCandidate candidate;
  std::shared_ptr<const Crs> crs;  // the database's CRS of the candidate's code
  // The datum of that CRS as the database's candidates give it; empty where they give none (a vertical or
  // compound CRS).
  std::string datum_code;
  // The datums the CRS's datum names on its figure, where the search read them: the one its identifier
  // names (identified_datum_code), else those its name names (datums_named_on_figure), in code order.
  std::optional<std::vector<std::string>> named_on_figure;
  // Whether named_on_figure holds those its name names (datums_named_on_figure).
  bool named_by_name = false;
};

// The first database CRS, in identification's order of preference, that is the same CRS as a geographic,
// projected or geocentric CRS (after its bound CRS is followed), when its confidence is `at_least` or more;
// none otherwise, and for other kinds. It does not look at an EPSG identifier, and it builds no database CRS
// that could not score `at_least`.
std::optional<DefinitionMatch> geodetic_crs_by_definition(const Crs& crs, DatabaseLookup& lookup,
                                                          std::int32_t at_least);

}  // namespace meridra::crs
