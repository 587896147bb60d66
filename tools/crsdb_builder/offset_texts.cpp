/*
 * Writes the operation text of a record that changes heights without a grid. The entry point at
 * the end compares the axis directions of the two CRSs, then picks a builder by method code. The
 * builders fetch parameters through in_unit, which converts them to the unit the text expects, and
 * join them into one line. An empty string means there is no text, so a missing parameter, unit
 * factor or ellipsoid yields nothing rather than a partial text.
 */
#include "offset_texts.hpp"

#include <optional>

#include "common/numbers.hpp"
#include "common/sexagesimal.hpp"
#include "dataset_facts.hpp"

namespace meridra::crsdb_builder {
namespace {

constexpr Code kMetre = 9001, kDegree = 9102, kArcSecond = 9104, kPackedDegrees = 9110;

// A value of the record's parameter in the size of `unit` (a unit of the same kind), or none.
std::optional<double> in_unit(const EpsgDataset& d, const OperationRow& op, Code parameter, Code unit) {
  const ParameterValueRow* p = parameter_of(op, parameter);
  if (p == nullptr || !p->value || !p->uom) return std::nullopt;
  // Packed degrees carry degrees, minutes and seconds in the digits of one number, so no single
  // factor converts them. They are decoded instead, and only when degrees are asked for.
  if (*p->uom == kPackedDegrees) {
    if (unit != kDegree) return std::nullopt;
    return common::dms_packed_to_degrees(*p->value);
  }
  const std::optional<double> from = unit_size(d, *p->uom), to = unit_size(d, unit);
  if (!from || !to) return std::nullopt;
  // Both sizes must refer to the same base unit: a value of 10 with sizes 0.3048 and 1 gives
  // 3.048.
  return *p->value * *from / *to;
}

std::string number(double v) { return common::format_shortest(v); }

// "+a=.. +rf=.." (or "+b=.." for an ellipsoid given by its axes) of the CRS's ellipsoid, in metres.
std::optional<std::string> ellipsoid_text(const EpsgDataset& d, Code crs) {
  const EllipsoidRow* e = ellipsoid_of(d, crs);
  if (e == nullptr) return std::nullopt;
  const std::optional<double> metres = unit_size(d, e->uom);
  if (!metres) return std::nullopt;
  std::string text = " +a=" + number(e->semi_major_axis * *metres);
  // The inverse flattening is a ratio, so unlike the axes it is not scaled to metres. It takes
  // precedence when the semi-minor axis is given too.
  if (e->inv_flattening) return text + " +rf=" + number(*e->inv_flattening);
  if (e->semi_minor_axis) return text + " +b=" + number(*e->semi_minor_axis * *metres);
  return std::nullopt;
}

std::string vertical_offset(const EpsgDataset& d, const OperationRow& op, bool depths) {
  const std::optional<double> a = in_unit(d, op, 8603, kMetre);
  if (!a) return "";
  // The text works on heights, the negatives of depths, so the sign flips: A = 0.5 turns depth 10
  // into 10.5, that is height -10 into -10.5, written as +dh=-0.5.
  return "+proj=geogoffset +dh=" + number(depths ? -*a : *a);
}

std::string offset_and_slope(const EpsgDataset& d, const OperationRow& op) {
  const std::optional<double> lat0 = in_unit(d, op, 8617, kDegree), lon0 = in_unit(d, op, 8618, kDegree);
  const std::optional<double> a = in_unit(d, op, 8603, kMetre);
  const std::optional<double> inc_lat = in_unit(d, op, 8730, kArcSecond), inc_lon = in_unit(d, op, 8731, kArcSecond);
  const ParameterValueRow* horizontal = parameter_of(op, 1037);
  if (!lat0 || !lon0 || !a || !inc_lat || !inc_lon || horizontal == nullptr || !horizontal->value) return "";
  // This parameter's value is a CRS code stored as a number, not a measurement, so it bypasses
  // in_unit and is cast back to a code.
  const std::optional<std::string> ellipsoid = ellipsoid_text(d, static_cast<Code>(*horizontal->value));
  if (!ellipsoid) return "";
  return "+proj=vertoffset +lat_0=" + number(*lat0) + " +lon_0=" + number(*lon0) + " +dh=" + number(*a) +
         " +slope_lat=" + number(*inc_lat) + " +slope_lon=" + number(*inc_lon) + *ellipsoid;
}

std::string constant_geoid_height(const EpsgDataset& d, const OperationRow& op) {
  const std::optional<double> n = in_unit(d, op, 8604, kMetre);
  if (!n) return "";
  // The geoid height is subtracted from the ellipsoidal height, so N = 45 is written as +dh=-45.
  return "+proj=geogoffset +dh=" + number(-*n);
}

// The method carries its numbers in its formula rather than in parameters: H2 = H1 + (0.29541 sin^2 lat +
// 0.00042 sin^4 lat - 0.0994) - 0.08593, the change from zero-tide to mean-tide heights and the offset
// between the two EVRF2019 surfaces.
std::string evrf2019_mean_tide() {
  constexpr double kSin2 = 0.29541, kSin4 = 0.00042, kTideConstant = -0.0994, kOffset = -0.08593;
  return "+proj=tidesystem +sin2=" + number(kSin2) + " +sin4=" + number(kSin4) +
         " +dh=" + number(kTideConstant + kOffset);
}

}  // namespace

std::string height_offset_text(const EpsgDataset& d, const OperationRow& op) {
  if (!op.method || !op.source || !op.target) return "";
  const bool source_down = axis_points_down(d, *op.source), target_down = axis_points_down(d, *op.target);
  if (source_down != target_down) return "";
  if (source_down) return *op.method == 9616 ? vertical_offset(d, op, true) : "";
  switch (*op.method) {
    case 9616: return vertical_offset(d, op, false);
    case 1046: return offset_and_slope(d, op);
    case 1136: return constant_geoid_height(d, op);
    case 1107: return evrf2019_mean_tide();
    default: return "";
  }
}

}  // namespace meridra::crsdb_builder
