// CRSs by authority code when the CRS database does not hold them: four built-in EPSG codes (4326, 4979,
// 4978, 3857). Stateless: any thread.
#pragma once

#include <string_view>

#include "crs/crs.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

// The built-in table's CRS ("epsg" in any letter case), stamped with the identifier (authority as given,
// code). Anything else: kind FileNotFoundOrInvalid.
engine::OpResult<Crs> crs_from_authority_code(std::string_view authority, std::string_view code);

}  // namespace meridra::crs
