// The WKT2:2019 writer (and, with one flag, the WKT2:2015 keywords GEODCRS/BASEGEODCRS for geographic
// and base CRSs), in the pretty layout. A geodetic or projected CRS whose datum carries an active shift to
// WGS 84 is written as a BOUNDCRS to WGS 84, so the shift survives a round trip. Pure functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "crs/crs.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

engine::OpResult<std::string> write_wkt2(const Crs& crs, std::size_t depth, bool dialect_2019, bool suppress_ids);
// The same text put at the end of `out` (which holds a partial text after a failure).
engine::OpStatus append_wkt2(std::string& out, const Crs& crs, std::size_t depth, bool dialect_2019,
                             bool suppress_ids);
void append_base_crs(std::string& out, const GeodeticCrs& base, std::size_t depth, bool dialect_2019);
engine::OpStatus append_bound_crs(std::string& out, const BoundCrs& bound, std::size_t depth, bool dialect_2019,
                                 bool suppress_ids);
// The CRS as a bound CRS to WGS 84 when its datum has a shift (a null shift too, except on a built-in datum
// such as WGS84 or NAD83, whose keyword implies it); none otherwise. The source of the result no longer
// carries the shift.
engine::OpResult<std::optional<BoundCrs>> bound_to_wgs84(const Crs& crs);

}  // namespace meridra::crs
