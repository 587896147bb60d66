// Why an EPSG code gave no CRS, in words a user can act on: the code is not in the dataset, or is the code
// of another kind of object (a datum, an ellipsoid ...), or of a CRS of a kind no CRS table holds; or the
// CRS is there but could not be built (its conversion method has no projection, for example), in which
// case its name is given, and for a deprecated CRS what the dataset replaces it by.
#pragma once

#include <string_view>

#include "db/crs_database_handle.hpp"

namespace meridra::db {

// The error of building the EPSG CRS `code` (digits) that failed with `failure`, with a message. The kind
// is the failure's (FileNotFoundOrInvalid for a code that no CRS table holds, NotSupported for a CRS of
// an unsupported kind). Its look-ups never fail: a look-up that finds nothing says nothing.
engine::OpError explain_crs_failure(const CrsDatabase& db, std::string_view code, const engine::OpError& failure);

}  // namespace meridra::db
