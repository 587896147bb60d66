// The rows of CRS tables that several look-ups read, each asked through one SQL text per table, authority
// and code: the look-up of a CRS, its datum or its units and the searches for operations between datums
// read different columns of the same rows, and a handle answers a text it has run before from the rows it
// kept, so each row is read by the engine once per handle. Authority and code are bound values (the
// callers check them as name tokens); the code is compared through code_predicate.
#pragma once

#include <string_view>

#include "db/sql_rows.hpp"

namespace meridra::db {

// The `columns` of the rows of `table` (a name of the schema, never a value asked for) with that
// auth_name and code.
BoundSql authority_code_rows_sql(std::string_view columns, std::string_view table, std::string_view authority,
                                 std::string_view code);
// The `columns` of the usage rows of an object of `table` (a name of the schema).
BoundSql usage_rows_sql(std::string_view columns, std::string_view table, std::string_view authority,
                        std::string_view code);

// The `columns` of the EPSG row of `table` (a name of the schema) with that code, not deprecated.
BoundSql current_epsg_row_sql(std::string_view columns, std::string_view table, std::string_view code);
// The `columns` of the steps of an EPSG concatenated operation, in step order.
BoundSql step_rows_sql(std::string_view columns, std::string_view operation_code);

// Columns: 0 name, 1 type, 2 datum_code.
BoundSql geodetic_crs_row_sql(std::string_view authority, std::string_view code);
// Columns: 0 name, 1 geodetic_crs_code, 2 conversion_code, 3 coordinate_system_auth_name,
// 4 coordinate_system_code.
BoundSql projected_crs_row_sql(std::string_view authority, std::string_view code);
// Columns: 0 name, 1 ellipsoid_code, 2 prime_meridian_code, 3 ensemble_accuracy.
BoundSql geodetic_datum_row_sql(std::string_view authority, std::string_view code);
// Columns: 0 name, 1 ensemble_accuracy.
BoundSql vertical_datum_row_sql(std::string_view authority, std::string_view code);
// The `columns` of the axes of a coordinate system, in axis order.
BoundSql axis_rows_sql(std::string_view columns, std::string_view cs_authority, std::string_view cs_code);

}  // namespace meridra::db
