// The coordinate operations of the EPSG authority read into records: Helmert transformations (brought to
// metres, arc-seconds in the position-vector convention and parts per million), grid transformations
// (with the grid files to use and their PROJ text), other transformations and concatenated operations;
// the row decoders that the list queries share, the look-ups of one operation by code (non-deprecated,
// authority EPSG) and the look-up of an object's first extent code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crs/lookup_records.hpp"
#include "db/crs_database_handle.hpp"
#include "db/sql_rows.hpp"

namespace meridra::db {

// Yearly rates of a time-dependent Helmert transformation.
struct HelmertRates {
  double rate_tx = 0, rate_ty = 0, rate_tz = 0;  // metres per year
  double rate_rx = 0, rate_ry = 0, rate_rz = 0;  // arc-seconds per year, position-vector convention
  double rate_scale_difference = 0;              // parts per million per year
};

// What the lookup interface shows of a Helmert transformation, and what only the database access reads.
struct HelmertRecord : crs::DbHelmert {
  std::string method_code;
  std::optional<HelmertRates> rates;  // time-dependent methods only
  std::optional<double> epoch;        // years
  bool time_dependent() const noexcept { return rates.has_value(); }
};

using GridTransformationRecord = crs::DbGridTransformation;
using ConcatenatedOperationRecord = crs::DbConcatenatedOperation;

struct OtherTransformationRecord : crs::DbOtherTransformation {
  std::string method_code;
};

// The 31 columns a Helmert row is read with, the 15 of an other transformation and the 7 of a grid
// transformation, each ending with the extent code of the operation's first usage.
extern const char* const kHelmertColumns;
extern const char* const kOtherTransformationColumns;
extern const char* const kGridTransformationColumns;

// EPSG methods whose rotations are in the coordinate-frame convention (the opposite sign).
bool is_coordinate_frame_method(std::string_view method_code) noexcept;

// None when the row has no code.
std::optional<HelmertRecord> decode_helmert_row(const CrsDatabase& db, const SqlRow& row);
std::optional<OtherTransformationRecord> decode_other_transformation_row(const CrsDatabase& db, const SqlRow& row);
// A row of (code, name, accuracy, grid_name, grid2_name, method_name); `code` as read (none: empty).
GridTransformationRecord decode_grid_row(const CrsDatabase& db, const SqlRow& row);
// "SELECT {the columns of a concatenated operation} FROM concatenated_operation", and the decoder of its
// rows (their extent and step codes looked up); `code` as read (none: empty).
std::string concatenated_select();
ConcatenatedOperationRecord decode_concatenated_row(const CrsDatabase& db, const SqlRow& row);

// Kind IllegalArgValue for a code that is not a name token, FileNotFoundOrInvalid when no current EPSG
// operation has it, Other when the query fails or the row does not decode.
engine::OpResult<HelmertRecord> query_helmert_by_code(const CrsDatabase& db, std::string_view code);
engine::OpResult<GridTransformationRecord> query_grid_transformation_by_code(const CrsDatabase& db,
                                                                             std::string_view code);
// Only other transformations with an EPSG source CRS are found.
engine::OpResult<OtherTransformationRecord> query_other_transformation_by_code(const CrsDatabase& db,
                                                                               std::string_view code);
engine::OpResult<ConcatenatedOperationRecord> query_concatenated_by_code(const CrsDatabase& db, std::string_view code);

// The codes of an EPSG concatenated operation's steps in step order; empty when the query fails.
std::vector<std::string> query_step_codes(const CrsDatabase& db, std::string_view operation_code);

}  // namespace meridra::db
