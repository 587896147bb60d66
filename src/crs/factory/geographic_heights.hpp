// The candidates between a geographic CRS and a compound CRS of heights: the compound CRS's heights are
// those its vertical CRS alone takes from (or gives to) the geographic CRS, and its horizontal values those
// its horizontal part alone takes, so that at one point a compound CRS and its vertical CRS take one record.
// Part of the operation search; the lookup is used from the calling thread only.
#pragma once

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"
#include "crs/factory/candidate.hpp"
#include "crs/factory/search_frames.hpp"

namespace meridra::crs::detail {

// The operations between the geographic side and the compound side's vertical CRS, in the pair's
// direction: records stated between the two (`whole` false), run at the geographic CRS's position, or the
// vertical CRS alone's routes through the datums its records start from (`whole` true), which take and
// give the geographic CRS's own coordinates.
struct HeightsBeside {
  const List& operations;
  bool whole = false;
};

// `source` or `target` is geographic, the other compound (horizontal and vertical). Each height operation
// joined with each candidate between the geographic CRS and the horizontal part, compiled in `frames` (by
// `compiled`);
// where no candidate of records joins those two at a point, the routes of records through the datums the
// heights are recorded on give the horizontal values (RD offshore through ETRS89-NLD [AGRS2010]).
List heights_beside_geographic(const Crs& source, const Crs& target, const HeightsBeside& heights,
                               const OperationOptions& options, crs::DatabaseLookup& lookup, MissingGrids& missing,
                               const Frames& frames, Compiled& compiled);

}  // namespace meridra::crs::detail
