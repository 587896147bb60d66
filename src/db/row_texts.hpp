// The rows of CRS tables that several look-ups read, each asked through one SQL text per table, authority
// and code: the look-up of a CRS, its datum or its units and the searches for operations between datums
// read different columns of the same rows, and a handle answers a text it has run before from the rows it
// kept, so each row is read by the engine once per handle. Authority and code must be name tokens (the
// callers check them); the code is compared through code_predicate.
#pragma once

#include <string>
#include <string_view>

namespace meridra::db {

// Columns: 0 name, 1 type, 2 datum_code.
std::string geodetic_crs_row_sql(std::string_view authority, std::string_view code);
// Columns: 0 name, 1 geodetic_crs_code, 2 conversion_code, 3 coordinate_system_auth_name,
// 4 coordinate_system_code.
std::string projected_crs_row_sql(std::string_view authority, std::string_view code);
// Columns: 0 name, 1 ellipsoid_code, 2 prime_meridian_code, 3 ensemble_accuracy.
std::string geodetic_datum_row_sql(std::string_view authority, std::string_view code);
// Columns: 0 name, 1 ensemble_accuracy.
std::string vertical_datum_row_sql(std::string_view authority, std::string_view code);

}  // namespace meridra::db
