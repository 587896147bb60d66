/*
 * Rows of the coordinate operation tables become records here. A look-up by code checks that the
 * code is a name token, runs a select over a column list and hands the row to a decoder; list
 * queries can use the same decoders on rows of their own. Decoders read columns by position, so a
 * column list, the unit groups and the decoder that reads them must change together. Decoding may
 * query again: units for Helmert values, alternatives for grid names, step codes for concatenated
 * operations.
 */
#include "db/transformation_records.hpp"

#include <array>
#include <cmath>

#include "db/components.hpp"
#include "db/lookup_steps.hpp"
#include "db/row_texts.hpp"
#include "db/transformation_text.hpp"
#include "engine/core/angles.hpp"

namespace meridra::db {
namespace {

using engine::OpErrorKind;

// A group of values that share one unit column, and the size of the record's unit in the base unit of
// the group's kind (metre, radian, unity, second and their rates per second): a value is converted as
// value x factor / base, where a missing or unreadable unit counts as the record's unit.
struct UnitGroup {
  std::size_t first_value, value_count, unit_column;
  double base;
};

// The numbers are positions in kHelmertColumns: translations at 4 to 6 with their unit at 7,
// rotations at 8 to 10 with theirs at 11, and so on. A column inserted in that list shifts the
// groups behind it.
constexpr UnitGroup kTranslation{4, 3, 7, 1.0};
constexpr UnitGroup kRotation{8, 3, 11, engine::kArcSecToRad};
constexpr UnitGroup kScale{12, 1, 13, 1e-06};
// A rate's base is the record's unit divided by the seconds of a year: 1e-06 / 31556925.445 gives
// the 3.16887651727315e-14 of the scale rate. The year length must therefore agree with the base
// of kEpoch.
constexpr UnitGroup kTranslationRate{14, 3, 17, 3.16887651727315e-08};
constexpr UnitGroup kRotationRate{18, 3, 21, 1.53631468932076e-13};
constexpr UnitGroup kScaleRate{22, 1, 23, 3.16887651727315e-14};
constexpr UnitGroup kEpoch{24, 1, 25, 31556925.445};
constexpr UnitGroup kPivot{26, 3, 29, 1.0};

double unit_factor(const CrsDatabase& db, const SqlRow& row, const UnitGroup& g) {
  const std::optional<std::string> unit = column_text(row, g.unit_column);
  if (!unit) return g.base;
  // The column list reads no authority for units, so the code is taken as an EPSG one.
  engine::OpResult<UnitOfMeasureRecord> found = query_unit_of_measure(db, "EPSG", *unit);
  return found.ok() ? found->conv_factor : g.base;
}

// The group's values converted to the record's unit, absent values read as 0.
std::array<double, 3> converted(const CrsDatabase& db, const SqlRow& row, const UnitGroup& g) {
  const double factor = unit_factor(db, row, g);
  // Single-value groups fill the first slot alone and leave the others 0, so their callers take
  // [0].
  std::array<double, 3> out{0, 0, 0};
  for (std::size_t i = 0; i < g.value_count; ++i) {
    // A translation of 250 in a unit of factor 0.01 gives 250 x 0.01 / 1.0 = 2.5 metres. Since
    // absence is lost here, decode_helmert_row tests the column itself where it matters, as for
    // the epoch and the pivot.
    out[i] = column_number(row, g.first_value + i).value_or(0.0) * factor / g.base;
  }
  return out;
}

// Coordinate Frame rotation full matrix, geocentric, geog2D and geog3D domains.
bool is_full_matrix_method(std::string_view method_code) noexcept {
  return method_code == "1132" || method_code == "1133" || method_code == "1140";
}

// Decides whether the rate columns and the epoch are read at all. 1056, 1057 and 1058 are
// coordinate-frame codes as well, so their rotation rates change sign together with their
// rotations.
bool is_time_dependent_method(std::string_view method_code) noexcept {
  for (std::string_view m : {"1053", "1054", "1055", "1056", "1057", "1058"}) {
    if (method_code == m) return true;
  }
  return false;
}

}  // namespace

// The subquery names helmert_transformation_table, so the select must read from that table without
// an alias, although usage rows call it helmert_transformation. An operation without a usage row
// gets NULL there, which reads as no extent code.
const char* const kHelmertColumns =
    "code, name, accuracy, method_code, tx, ty, tz, translation_uom_code, rx, ry, rz, rotation_uom_code, "
    "scale_difference, scale_difference_uom_code, rate_tx, rate_ty, rate_tz, rate_translation_uom_code, rate_rx, "
    "rate_ry, rate_rz, rate_rotation_uom_code, rate_scale_difference, rate_scale_difference_uom_code, epoch, "
    "epoch_uom_code, px, py, pz, pivot_uom_code, (SELECT extent_code FROM usage WHERE "
    "object_table_name='helmert_transformation' AND object_auth_name=helmert_transformation_table.auth_name AND "
    "object_code=helmert_transformation_table.code LIMIT 1)";

// The extent code of the operation's first usage row is read with the row, by a subquery through the
// usage index, rather than by a statement of its own for each operation of a list (so also above and
// below).
const char* const kConcatenatedColumns =
    "code, name, accuracy, source_crs_code, target_crs_code, (SELECT extent_code FROM usage WHERE "
    "object_table_name='concatenated_operation' AND object_auth_name=concatenated_operation.auth_name AND "
    "object_code=concatenated_operation.code LIMIT 1)";

// Each parameter value is directly followed by its unit code (6 and 7, 8 and 9, 10 and 11); the
// decoder finds the unit as the value's position plus one.
const char* const kOtherTransformationColumns =
    "code, name, accuracy, method_auth_name, method_code, method_name, param1_value, param1_uom_code, param2_value, "
    "param2_uom_code, param3_value, param3_uom_code, grid_name, proj_string, (SELECT extent_code FROM usage WHERE "
    "object_table_name='other_transformation' AND object_auth_name=other_transformation.auth_name AND "
    "object_code=other_transformation.code LIMIT 1)";

// The extent code sits at 6 here, at 14 for other transformations and at 30 for Helmert rows, so
// each decoder has its own index for it.
const char* const kGridTransformationColumns =
    "code, name, accuracy, grid_name, grid2_name, method_name, (SELECT extent_code FROM usage WHERE "
    "object_table_name='grid_transformation' AND object_auth_name=grid_transformation.auth_name AND "
    "object_code=grid_transformation.code LIMIT 1)";

// A code outside the list, an empty one included, counts as position-vector and keeps its signs. A
// coordinate-frame method left out would yield rotations of the wrong sign without an error.
bool is_coordinate_frame_method(std::string_view method_code) noexcept {
  // 1066 is the time-specific coordinate frame rotation, a seven-parameter shift valid at one epoch.
  for (std::string_view m : {"1032", "9607", "1038", "1149", "1132", "1133", "1140", "1056", "1057", "1058", "1066",
                             "1034", "1039", "9636"}) {
    if (method_code == m) return true;
  }
  return false;
}

// Reads the method code first, because it settles the rotation sign, the matrix form and whether
// rates are read; then each unit group is converted in turn, with its own unit look-up.
std::optional<HelmertRecord> decode_helmert_row(const CrsDatabase& db, const SqlRow& row) {
  std::optional<std::string> code = column_text(row, 0);
  if (!code) return std::nullopt;
  HelmertRecord r;
  r.code = std::move(*code);
  r.name = column_text(row, 1).value_or("");
  r.method_code = column_text(row, 3).value_or("");
  // Stays none when absent, so an unknown accuracy is not mistaken for 0 metres.
  r.accuracy = column_number(row, 2);
  // Coordinate-frame rotations turn the other way; records keep the position-vector sign.
  const double sign = is_coordinate_frame_method(r.method_code) ? -1.0 : 1.0;
  const auto t = converted(db, row, kTranslation);
  const auto rot = converted(db, row, kRotation);
  r.tx = t[0];
  r.ty = t[1];
  r.tz = t[2];
  // A stored rotation of 0.5 arc-seconds under method 9607 becomes -0.5; under a method not listed
  // as coordinate-frame it stays 0.5.
  r.rx = rot[0] * sign;
  r.ry = rot[1] * sign;
  r.rz = rot[2] * sign;
  r.scale_difference = converted(db, row, kScale)[0];
  // Tested on converted values and by magnitude, so the sign change has no effect: a rotation of 0
  // turned to -0.0 still counts as none.
  r.has_rotation_or_scale = std::fabs(r.rx) > 1e-15 || std::fabs(r.ry) > 1e-15 || std::fabs(r.rz) > 1e-15 ||
                            std::fabs(r.scale_difference) > 1e-15;
  // The three full-matrix codes are also coordinate-frame codes, so the matrix has to be built
  // from rotations already turned to the position-vector sign.
  r.full_rotation_matrix = is_full_matrix_method(r.method_code);
  if (is_time_dependent_method(r.method_code)) {
    const auto tr = converted(db, row, kTranslationRate);
    const auto rr = converted(db, row, kRotationRate);
    r.rates = HelmertRates{tr[0], tr[1], tr[2], rr[0] * sign, rr[1] * sign, rr[2] * sign,
                           converted(db, row, kScaleRate)[0]};
    // Without this test an absent epoch would come out of converted as the year 0. An epoch of
    // 2010 with no unit is 2010 x 31556925.445 / 31556925.445 = 2010.
    if (column_number(row, kEpoch.first_value)) r.epoch = converted(db, row, kEpoch)[0];
  }
  // The first pivot coordinate decides for all three: when it is present, a missing second or
  // third one reads as 0.
  if (column_number(row, kPivot.first_value)) {
    const auto p = converted(db, row, kPivot);
    r.pivot = crs::HelmertPivot{p[0], p[1], p[2]};
  }
  r.extent_code = column_text(row, 30);
  return r;
}

std::optional<OtherTransformationRecord> decode_other_transformation_row(const CrsDatabase& db, const SqlRow& row) {
  std::optional<std::string> code = column_text(row, 0);
  if (!code) return std::nullopt;
  OtherTransformationRecord r;
  r.code = std::move(*code);
  r.name = column_text(row, 1).value_or("");
  r.accuracy = column_number(row, 2);
  const std::string method_authority = column_text(row, 3).value_or("");
  r.method_code = column_text(row, 4).value_or("");
  r.method_name = column_text(row, 5).value_or("");
  // parameter(8) takes param2_value from column 8 and its unit from column 9. An absent value
  // becomes an offset of 0, while an absent unit stays none for the conversion to deal with.
  auto parameter = [&](std::size_t value_column) {
    return OffsetParameter{column_number(row, value_column).value_or(0.0), column_text(row, value_column + 1)};
  };
  if (std::optional<std::string> grid = column_text(row, 12); grid && !grid->empty()) {
    r.grids.push_back(query_grid_alternative(db, *grid).name);
  }
  // The image holds the text of the methods that change heights; the offsets of latitude and longitude
  // are written from their three parameters here.
  r.proj_string = column_text(row, 13).value_or("");
  // A stored text takes precedence. The text can still be empty afterwards, since
  // geographic_offset_proj_string writes one for three EPSG methods only.
  if (r.proj_string.empty()) {
    r.proj_string = geographic_offset_proj_string(db, method_authority, r.method_code, parameter(6), parameter(8),
                                                  parameter(10));
  }
  r.extent_code = column_text(row, 14);
  return r;
}

GridTransformationRecord decode_grid_row(const CrsDatabase& db, const SqlRow& row) {
  GridTransformationRecord r;
  r.code = column_text(row, 0).value_or("");
  r.name = column_text(row, 1).value_or("");
  r.accuracy = column_number(row, 2);
  const std::string grid_name = column_text(row, 3).value_or("");
  const std::optional<std::string> grid2_name = column_text(row, 4);
  const std::string method_name = column_text(row, 5).value_or("");
  r.extent_code = column_text(row, 6);
  // The names must be resolved before the text is written, because the text is built over the
  // replacement files and needs to know whether they run inversely.
  ResolvedGrids grids = resolve_transformation_grids(db, method_name, grid_name, grid2_name);
  GridShiftText text = grid_transformation_text(db, r.code, method_name, grids);
  // Moved only now: grid_transformation_text reads these names through a reference. A method that
  // cannot be run still gives a record, with the reason in its refusal.
  r.grids = std::move(grids.names);
  r.proj_string = std::move(text.text);
  r.refusal = std::move(text.refusal);
  return r;
}

engine::OpResult<HelmertRecord> query_helmert_by_code(const CrsDatabase& db, std::string_view code) {
  if (!is_name_token(code)) return op_error(OpErrorKind::IllegalArgValue);
  MERIDRA_TRY(SqlRow row,
              query_first_row(db, current_epsg_row_sql(kHelmertColumns, "helmert_transformation_table", code)));
  std::optional<HelmertRecord> r = decode_helmert_row(db, row);
  if (!r) return op_error(OpErrorKind::Other);
  // The move takes the record out of the optional; returning *r plainly would copy its strings.
  return std::move(*r);
}

engine::OpResult<GridTransformationRecord> query_grid_transformation_by_code(const CrsDatabase& db,
                                                                             std::string_view code) {
  if (!is_name_token(code)) return op_error(OpErrorKind::IllegalArgValue);
  MERIDRA_TRY(SqlRow row,
              query_first_row(db, current_epsg_row_sql(kGridTransformationColumns, "grid_transformation", code)));
  // decode_grid_row returns a record even for a row without a code, so that case has to be caught
  // before it is called.
  if (!column_text(row, 0)) return op_error(OpErrorKind::Other);
  return decode_grid_row(db, row);
}

engine::OpResult<OtherTransformationRecord> query_other_transformation_by_code(const CrsDatabase& db,
                                                                               std::string_view code) {
  if (!is_name_token(code)) return op_error(OpErrorKind::IllegalArgValue);
  // The extra condition starts with AND, so the text it extends must end inside its WHERE clause.
  // The temporary text lives until query_first_row has returned.
  MERIDRA_TRY(SqlRow row, query_first_row(db, current_epsg_row_sql(kOtherTransformationColumns,
                                                                   "other_transformation", code)
                                                  << " AND source_crs_auth_name='EPSG'"));
  std::optional<OtherTransformationRecord> r = decode_other_transformation_row(db, row);
  if (!r) return op_error(OpErrorKind::Other);
  return std::move(*r);
}

engine::OpResult<ConcatenatedOperationRecord> query_concatenated_by_code(const CrsDatabase& db, std::string_view code) {
  if (!is_name_token(code)) return op_error(OpErrorKind::IllegalArgValue);
  MERIDRA_TRY(SqlRow row, query_first_row(db, current_epsg_row_sql(kConcatenatedColumns, "concatenated_operation",
                                                                   code)));
  if (!column_text(row, 0)) return op_error(OpErrorKind::Other);
  return decode_concatenated_row(db, row);
}

// Ends after the table name, so a caller can append its own conditions; the columns are in the
// order decode_concatenated_row expects.
std::string concatenated_select() {
  return std::string("SELECT ") + kConcatenatedColumns + " FROM concatenated_operation";
}

ConcatenatedOperationRecord decode_concatenated_row(const CrsDatabase& db, const SqlRow& row) {
  ConcatenatedOperationRecord r;
  r.code = column_text(row, 0).value_or("");
  r.name = column_text(row, 1).value_or("");
  r.accuracy = column_number(row, 2);
  r.source_crs_code = column_text(row, 3);
  r.target_crs_code = column_text(row, 4);
  r.extent_code = column_text(row, 5);
  // An empty code is no name token, so a row without one keeps an empty step list and costs no
  // further query.
  if (is_name_token(r.code)) r.step_codes = query_step_codes(db, r.code);
  return r;
}

std::vector<std::string> query_step_codes(const CrsDatabase& db, std::string_view operation_code) {
  // The same text as the steps read with their directions, so a handle reads each list once.
  engine::OpResult<SqlRows> rows = db.query_kept(step_rows_sql("step_code, step_direction", operation_code));
  if (!rows.ok()) return {};
  // Takes column 0 alone, so step_code must stay first in the select.
  return first_column_texts(*rows);
}

}  // namespace meridra::db
