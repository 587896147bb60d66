// The candidates the CRS database records between two CRSs: its Helmert, grid, other and concatenated
// operations between the CRSs and their datums' twins, the pairs of shifts through WGS 84, and the routes
// through a longitude rotation, filtered by the options and sorted. Part of the operation search; the
// lookup is used from the calling thread only.
#pragma once

#include <optional>
#include <string>

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"
#include "crs/factory/candidate.hpp"
#include "crs/factory/search_frames.hpp"

namespace meridra::crs::detail {

// The database candidates between the two CRSs, filtered and sorted. A projected CRS takes its base's:
// searched by its own code, it met only the Helmert shifts to WGS 84 of its datum, and reached 3857 or any
// projected target through another shift than its base reached 4326 with, or the ballpark.
List database_candidates(const Crs& source, const Crs& target, const OperationOptions& options,
                         crs::DatabaseLookup& lookup, const std::optional<std::string>& source_code,
                         const std::optional<std::string>& target_code, MissingGrids& missing);

}  // namespace meridra::crs::detail
