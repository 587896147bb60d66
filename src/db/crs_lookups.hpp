// Small answers about EPSG objects that the operation searches need: the datum and ellipsoid of a CRS,
// the current geodetic CRSs of a datum, the end CRSs of an operation, the box of an extent and the
// operations the dataset marks as superseded.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crs/lookup_records.hpp"
#include "db/crs_database_handle.hpp"

namespace meridra::db {

// The datum of a geodetic CRS, or of the base of a projected CRS (one level); deprecated CRSs too. Kind
// IllegalArgValue for a code that is not a name token; every other failure is none.
engine::OpResult<std::optional<std::string>> query_datum_code_of_crs(const CrsDatabase& db, std::string_view code);
// Whether the geodetic or projected CRS of this code is current (not deprecated): true for a code of no such
// CRS. Kind Other where a look-up failed and found no row (the answer is then true, as for an unknown code).
engine::OpResult<bool> query_crs_is_current(const CrsDatabase& db, std::string_view code);
engine::OpResult<std::optional<std::string>> query_ellipsoid_code_of_crs(const CrsDatabase& db, std::string_view code);
// The non-deprecated geodetic CRS of a datum of this type ("geographic 2D", a program constant) of lowest
// code; none when the datum has none. Kind IllegalArgValue for a code that is not a name token.
engine::OpResult<std::optional<std::string>> query_lowest_current_crs_of_datum(const CrsDatabase& db,
                                                                               std::string_view datum_code,
                                                                               std::string_view type);
// The non-deprecated geodetic CRSs of a datum, in row order.
engine::OpResult<std::vector<std::string>> query_geodetic_crs_codes_of_datum(const CrsDatabase& db,
                                                                             std::string_view datum_code);
// The non-deprecated vertical CRSs on the vertical datum of the vertical CRS `code` (itself included when
// current), in code order; none for a code that is no vertical CRS.
engine::OpResult<std::vector<std::string>> query_vertical_crs_codes_on_datum_of(const CrsDatabase& db,
                                                                                std::string_view code);
// The non-deprecated vertical CRSs on the vertical datum of this code, in code order.
engine::OpResult<std::vector<std::string>> query_vertical_crs_codes_on_datum(const CrsDatabase& db,
                                                                             std::string_view datum_code);
// The non-deprecated compound CRSs whose vertical component is the vertical CRS `code` and whose horizontal
// component is a geographic 2D CRS, each with that CRS's datum, in code order.
struct CompoundOfHeights {
  std::string code;
  std::string horizontal_datum;
};
engine::OpResult<std::vector<CompoundOfHeights>> query_compounds_of_heights(const CrsDatabase& db,
                                                                            std::string_view code);
// The non-deprecated EPSG compound CRSs of these two EPSG CRSs (code and name), in code order. Kind
// IllegalArgValue for a code that is not a name token.
engine::OpResult<std::vector<crs::CrsCandidate>> query_compound_crss_of(const CrsDatabase& db,
                                                                        std::string_view horizontal_code,
                                                                        std::string_view vertical_code);
// Looked for among Helmert, grid, other and concatenated operations, in this order.
engine::OpResult<std::optional<crs::OperationEndpoints>> query_operation_endpoints(const CrsDatabase& db,
                                                                                 std::string_view authority,
                                                                                 std::string_view code);
// The method code of a conversion; none for a code that is no conversion.
engine::OpResult<std::optional<std::string>> query_conversion_method_code(const CrsDatabase& db,
                                                                          std::string_view authority,
                                                                          std::string_view code);
// None for an unknown extent or one whose bounds are not all numbers.
// The name of an extent; none when the image has no such extent.
engine::OpResult<std::optional<std::string>> query_extent_name(const CrsDatabase& db, std::string_view authority,
                                                               std::string_view code);
engine::OpResult<std::optional<crs::DbBbox>> query_extent_bbox(const CrsDatabase& db, std::string_view authority,
                                                               std::string_view code);
// The dataset's supersessions, by a record of any kind between any CRSs, each with the record that succeeds
// (one for each where several do), once, in table and code order.
engine::OpResult<std::vector<crs::Supersession>> query_superseded_operations(const CrsDatabase& db);
// Each superseded record with its generation, as the image's builder computed it of those supersessions
// (crs::superseded_generations): what every process's first search needs, read rather than worked out.
engine::OpResult<crs::SupersededSet> query_superseded_generations(const CrsDatabase& db);

}  // namespace meridra::db
