// The candidates between two CRSs of which one is compound (a horizontal CRS with heights): the database
// operations between the two sides' heights joined with the candidates between the horizontal parts, else,
// where nothing in the dataset joins the heights, those horizontal candidates with the height set aside,
// else the ballpark. Part of the operation search.
#pragma once

#include <optional>
#include <string>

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

// The vertical CRS of the side whose heights the dataset joins to other heights by records, where the two
// sides' heights are of two vertical datums (not one datum in two units or directions): where none of
// those records reaches the other side, the vertical CRS alone has no operation toward it, nor has the
// compound CRS on it. A height passes through only between heights the dataset joins to nothing (SHD
// height, NG95 height): DVR90 heights, which EPSG joins to EVRF2019 heights, are not WGS 84 ellipsoidal
// heights. None where neither side's heights are so.
std::optional<Crs> heights_recorded_elsewhere(const Crs& source, const Crs& target, crs::DatabaseLookup& lookup);

// Why a pair whose heights are recorded elsewhere has no operation, and what serves instead: the dataset
// reaches a geoid model from such heights only through a chain of records between vertical datums (DVR90
// to EVRF2019 to DHHN2016 heights, then GCG2016), which the search does not follow and a pipeline runs.
std::string heights_chain_refusal(const Crs& heights);

}  // namespace meridra::crs::detail
