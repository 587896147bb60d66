// CRSs by authority code when the CRS database does not hold them: a process-wide resolver hook, then
// four built-in EPSG codes (4326, 4979, 4978, 3857). Thread-safe: the hook is read under a shared lock.
#pragma once

#include <functional>
#include <string_view>

#include "crs/crs.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

using CrsResolver = std::function<engine::OpResult<Crs>(std::string_view authority, std::string_view code)>;

// Installs (or, with an empty function, removes) the process-wide resolver. Nothing in the module
// installs one; embedders and tests may.
void set_crs_resolver(CrsResolver resolver);

// The resolver's answer when one is installed; otherwise the built-in table ("epsg" in any letter case),
// stamped with the identifier (authority as given, code). Anything else: kind FileNotFoundOrInvalid.
engine::OpResult<Crs> crs_from_authority_code(std::string_view authority, std::string_view code);

}  // namespace meridra::crs
