/*
 * Converts numbers of the database to degrees, arc-seconds or metres. Packed sexagesimal values
 * are split by their digits, the units already known by code are answered without a query, and the
 * rest are scaled by the factor of their unit_of_measure row, which counts radians for an angle
 * and metres for a length.
 */
#include "db/angles.hpp"

#include <cmath>
#include <string>

#include "common/numbers.hpp"
#include "db/components.hpp"
#include "engine/core/angles.hpp"
#include "engine/core/dms.hpp"

namespace meridra::db {
namespace {

using engine::kArcSecToRad;
using engine::kDegToRad;

bool is_packed_sexagesimal(std::string_view unit) noexcept { return unit == "9110" || unit == "9121"; }

double packed_to_degrees(double value, std::string_view unit) {
  return unit == "9110" ? engine::dms_packed_to_degrees(value) : dms_seconds_packed_to_degrees(value);
}

}  // namespace

double dms_seconds_packed_to_degrees(double value) {
  // Infinity and NaN have no digits to split, so they pass through.
  if (!std::isfinite(value)) return value;
  // Degrees, minutes and seconds come from one rounded text, so a value a rounding error below a whole
  // second reads as that second.
  const std::string text = common::format_fixed(std::fabs(value), 9);
  const std::size_t dot = text.find('.');
  std::string whole = text.substr(0, dot);
  // At least four digits are needed, or n - 4 below would wrap around. 5.5 becomes "0005", read as
  // 00 minutes and 05.5 seconds; 463000 needs no padding and splits into 46, 30 and 00, which
  // gives 46.5.
  if (whole.size() < 4) whole.insert(0, 4 - whole.size(), '0');
  const std::size_t n = whole.size();
  const double degrees = common::parse_double(std::string_view(whole).substr(0, n - 4)).value_or(0.0);
  const double minutes = common::parse_double(std::string_view(whole).substr(n - 4, 2)).value_or(0.0);
  const double seconds = common::parse_double(whole.substr(n - 2) + text.substr(dot)).value_or(0.0);
  const double r = degrees + minutes / 60.0 + seconds / 3600.0;
  return value < 0 ? -r : r;
}

double angle_to_degrees(const CrsDatabase& db, double value, std::string_view unit_code) {
  if (is_packed_sexagesimal(unit_code)) return packed_to_degrees(value, unit_code);
  if (unit_code == "9102" || unit_code == "9122") return value;
  engine::OpResult<UnitOfMeasureRecord> unit = query_unit_of_measure(db, "EPSG", unit_code);
  if (!unit.ok() || unit->type != "angle") return value;
  engine::OpResult<UnitOfMeasureRecord> degree = query_unit_of_measure(db, "EPSG", "9102");
  // Both factors are in radians, so their ratio is the unit's size in degrees: 100 of a unit of
  // 0.015707963 gives 90. The constant stands in when the degree's own row gives no positive
  // factor to divide by.
  const double degree_size = degree.ok() && degree->conv_factor > 0 ? degree->conv_factor : kDegToRad;
  return value * unit->conv_factor / degree_size;
}

double angle_to_arcseconds(const CrsDatabase& db, double value, const std::optional<std::string>& unit_code) {
  if (!unit_code || *unit_code == "9104") return value;
  // Goes through degrees: 463000 in unit 9121 is 46.5 degrees, hence 167400 arc-seconds.
  if (is_packed_sexagesimal(*unit_code)) return packed_to_degrees(value, *unit_code) * 3600.0;
  engine::OpResult<UnitOfMeasureRecord> unit = query_unit_of_measure(db, "EPSG", *unit_code);
  // Written as a negated comparison so that a NaN factor is turned away along with zero and
  // negative ones.
  if (!unit.ok() || !(unit->conv_factor > 0)) return value;
  return value * unit->conv_factor / kArcSecToRad;
}

double length_to_metres(const CrsDatabase& db, double value, const std::optional<std::string>& unit_code) {
  if (!unit_code) return value;
  engine::OpResult<UnitOfMeasureRecord> unit = query_unit_of_measure(db, "EPSG", *unit_code);
  if (!unit.ok() || !(unit->conv_factor > 0)) return value;
  return value * unit->conv_factor;
}

}  // namespace meridra::db
