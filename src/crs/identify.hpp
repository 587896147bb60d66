// Guessing which EPSG CRS a Crs is, with a confidence per answer: a stamped EPSG identifier is trusted
// (100) where its stamp holds (crs/stamp_holds.hpp), together with its datum's code from the database (95).
// A geographic, projected or geocentric CRS known by its definition alone is matched against the database's
// CRSs of its kind (crs/definition_match.hpp: 90, 80 or 60). A vertical or compound CRS is the database CRS
// of its name that is the same CRS (90), each geodetic part of a compound CRS on the datum the code's part
// is on, as that part computes (crs/datum_identity.hpp). Reads the CRS and the lookup only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"
#include "crs/definition_match.hpp"
#include "crs/stamp_holds.hpp"

namespace meridra::crs {

// At most five candidates, highest confidence first. Never fails. A stamped EPSG identifier counts only where
// stamp_holds.
std::vector<IdentifyCandidate> identify_crs(const Crs& crs, crs::DatabaseLookup& lookup);

// The database CRS that the search by definition finds the same as a CRS (after its bound CRS is followed),
// as identify_crs ranks and scores it, when its confidence is `at_least` or more; none otherwise, and for
// kinds identify_crs does not search. Unlike identify_crs it does not look at an EPSG identifier, and it
// builds no database CRS that could not score `at_least`.
std::optional<DefinitionMatch> database_crs_by_definition(const Crs& crs, crs::DatabaseLookup& lookup,
                                                         std::int32_t at_least);
// The same, its candidate alone.
std::optional<IdentifyCandidate> identify_by_definition(const Crs& crs, crs::DatabaseLookup& lookup,
                                                       std::int32_t at_least);

}  // namespace meridra::crs
