// The entry of the operation factory: the ordered candidate operations from a source to a target CRS,
// from the CRS definitions, from the database (when a lookup is given) and as ballpark fallbacks. Never
// fails: an empty list means that nothing could be built. Runs on the caller's thread and keeps no state
// between calls.
#pragma once

#include <vector>

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"
#include "crs/factory/candidate.hpp"

namespace meridra::crs {

std::vector<crs::CandidateOperation> create_operations(const Crs& source, const Crs& target,
                                                               const crs::OperationOptions& options,
                                                               crs::DatabaseLookup* lookup);

}  // namespace meridra::crs
