// The WKT writers' entry and the WKT1 writer (GEOGCS, GEOCCS, PROJCS, VERT_CS, COMPD_CS). Version 0 writes
// WKT2:2019, version 1 the WKT2:2015 keywords, any other version WKT1, and refuses a CRS that holds a kind
// WKT1 has no element for (a temporal, engineering or derived projected CRS); write_wkt1 writes such a part
// in WKT2:2019. A bound CRS in WKT1 is its source with the shift as TOWGS84. Pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "crs/crs.hpp"
#include "crs/wkt/wkt_read_back.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

// The text is checked to read back as the projections the CRS computes (check_projections_read_back),
// unless `proof`, kept with this CRS value since it was made, says it did once for the version, or the
// process checked the same text of the same projections before (check_projections_read_back_once); a check
// that passes is added to `proof`.
engine::OpResult<std::string> write_wkt(const Crs& crs, std::uint8_t version, WktReadBackProof* proof = nullptr);
engine::OpResult<std::string> write_wkt1(const Crs& crs, std::size_t depth);
// The WKT1 writer's pieces, each putting its text at the end of `out` (which holds a partial text after a
// failure).
engine::OpStatus append_wkt1(std::string& out, const Crs& crs, std::size_t depth);
void append_wkt1_datum(std::string& out, const GeodeticDatum& datum, std::size_t depth);
engine::OpStatus append_wkt1_projcs(std::string& out, const ProjectedCrs& projected, std::size_t depth);
void append_authority(std::string& out, const Identifier& identifier, std::size_t depth);

}  // namespace meridra::crs
