// The candidates between heights that no record joins directly: a geographic CRS and a vertical CRS
// (either way) whose records start from the geographic 3D CRS of another datum, and two vertical CRSs
// whose records start from geographic 3D CRSs. The heights meet there as ellipsoidal heights: the point
// goes to the record's datum, the record gives the height there, and the horizontal values come back as
// they were given. Part of the operation search; the lookup is used from the calling thread only.
#pragma once

#include <optional>
#include <string>

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"
#include "crs/factory/candidate.hpp"
#include "crs/factory/search_frames.hpp"

namespace meridra::crs::detail {

// The candidates, prepared (not compiled), from `source` to `target`, of which one is a vertical CRS and
// the other a geographic or vertical CRS, through the geographic 3D CRSs that the dataset joins to the
// heights of the vertical side(s); each compiled later in the frames of the search. Empty when a side has
// no code, nothing joins a side's heights to ellipsoidal heights, or every such record lacks its grid (the
// grids then named in `missing`).
List heights_through_candidates(const Crs& source, const Crs& target, const OperationOptions& options,
                                crs::DatabaseLookup& lookup, const std::optional<std::string>& source_code,
                                const std::optional<std::string>& target_code, MissingGrids& missing);

}  // namespace meridra::crs::detail
