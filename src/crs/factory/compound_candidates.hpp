// The candidates between two CRSs of which one is compound (a horizontal CRS with heights): the database
// operations between the two sides' heights joined with the candidates between the horizontal parts, else,
// where nothing in the dataset joins the heights, those horizontal candidates with the height set aside,
// else the ballpark. Part of the operation search.
#pragma once

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"
#include "crs/factory/candidate.hpp"
#include "crs/factory/search_frames.hpp"

namespace meridra::crs::detail {

// The compound pair's candidates, compiled in `frames`: those that change the height as well; none where
// the dataset joins the heights only by operations that cannot run here (their grids missing, named in
// `missing`); else those of the horizontal parts with the height set aside around them, else the ballpark.
List compound_candidates(const Crs& source, const Crs& target, const OperationOptions& options,
                         crs::DatabaseLookup* lookup, MissingGrids& missing, const Frames& frames,
                         Compiled& compiled);

}  // namespace meridra::crs::detail
