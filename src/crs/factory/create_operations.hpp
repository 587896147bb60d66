// The entry of the operation factory: the ordered candidate operations from a source to a target CRS,
// from the CRS definitions, from the database (when a lookup is given) and as ballpark fallbacks. Never
// fails: an empty list means that nothing could be built. Runs on the caller's thread and keeps no state
// between calls.
#pragma once

#include <string>
#include <vector>

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"
#include "crs/factory/candidate.hpp"

namespace meridra::crs {

std::vector<crs::CandidateOperation> create_operations(const Crs& source, const Crs& target,
                                                               const crs::OperationOptions& options,
                                                               crs::DatabaseLookup* lookup);
// The same, also adding to `missing_grids` (when given) each grid file, once, that held a database
// operation back because the grid search path does not have it, and to `refusals` (when given) each
// database operation whose method cannot be run, as its name and the reason: why a pair may have no
// candidate.
std::vector<crs::CandidateOperation> create_operations(const Crs& source, const Crs& target,
                                                       const crs::OperationOptions& options,
                                                       crs::DatabaseLookup* lookup,
                                                       std::vector<std::string>* missing_grids,
                                                       std::vector<std::string>* refusals = nullptr);

// The sides a caller gives as with_database_codes leaves them: it gives none for them (they have their
// codes, or no dataset CRS is theirs), or the same CRS again, so the search does not look for their codes
// again.
struct SidesCoded {
  bool source = false;
  bool target = false;
};
// The same, the sides `coded` names taken as they are given.
// requires: with_database_codes gives none, or the side again, for each side `coded` names.
std::vector<crs::CandidateOperation> create_operations(const Crs& source, const Crs& target,
                                                       const crs::OperationOptions& options,
                                                       crs::DatabaseLookup* lookup,
                                                       std::vector<std::string>* missing_grids,
                                                       std::vector<std::string>* refusals, SidesCoded coded);

}  // namespace meridra::crs
