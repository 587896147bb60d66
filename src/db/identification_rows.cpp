#include "db/identification_rows.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

#include "common/numbers.hpp"
#include "crs/epsg_projection.hpp"
#include "db/angles.hpp"
#include "engine/core/dms.hpp"

namespace meridra::db {

const char* const kConversionColumns =
    "code, method_code, param1_code, param1_value, param1_uom_code, param2_code, param2_value, "
    "param2_uom_code, param3_code, param3_value, param3_uom_code, param4_code, param4_value, param4_uom_code, "
    "param5_code, param5_value, param5_uom_code, param6_code, param6_value, param6_uom_code, param7_code, "
    "param7_value, param7_uom_code";
const char* const kPseudoMercatorMethod = "1024";

namespace {

// The parameters that place a projected grid, by EPSG code: the false easting and northing (at the
// natural origin, the false origin or the projection centre) and the longitude the projection turns on.
constexpr std::int64_t kEastings[] = {8806, 8826, 8816};
constexpr std::int64_t kNorthings[] = {8807, 8827, 8817};
constexpr std::int64_t kLongitudes[] = {8802, 8822, 8812, 8833};
constexpr std::int64_t kStandardParallels[] = {8832};
constexpr const char* kBelgianLambert = "9803";
constexpr std::size_t kSlots = 7;

const crs::EpsgMethod* method_of(const std::string& code) {
  const std::optional<std::int64_t> n = common::parse_int64(code);
  if (!n || *n <= 0 || *n > 0xFFFFFFFF) return nullptr;
  return crs::epsg_method_by_code(static_cast<std::uint32_t>(*n));
}

// Whether the column reads as the code's decimal text (column_text(row, index) == that text), without
// making a text of an integer column: a whole list of conversions compares some twenty parameter codes in
// every row.
bool column_is(const SqlRow& row, std::size_t index, std::int64_t code) {
  if (index >= row.size()) return false;
  const strellum::SqlValue& v = row[index];
  if (v.is<strellum::sql_value::I64>()) return v.as<strellum::sql_value::I64>().value == code;
  if (!v.is<strellum::sql_value::Text>()) return false;
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, code);
  return error == std::errc() &&
         v.as<strellum::sql_value::Text>().value == std::string_view(digits, static_cast<std::size_t>(end - digits));
}

// The first of the parameters named by `codes` that the row's slots hold, in metres or degrees; none when
// none is there or the first one found has no number.
template <std::size_t N>
std::optional<double> parameter(const SqlRow& row, const std::int64_t (&codes)[N], bool angle,
                                const UnitTable& units) {
  for (const std::int64_t wanted : codes) {
    for (std::size_t i = 0; i < kSlots; ++i) {
      const std::size_t at = 2 + 3 * i;
      if (!column_is(row, at, wanted)) continue;
      const std::optional<double> value = column_number(row, at + 1);
      if (!value) return std::nullopt;
      const std::optional<std::string> unit = column_text(row, at + 2);
      return angle ? units.degrees(*value, unit) : units.metres(*value, unit);
    }
  }
  return std::nullopt;
}

}  // namespace

void UnitTable::add(const SqlRow& row) {
  if (auto code = column_text(row, 0)) {
    units_[*code] = Unit{column_text(row, 1).value_or(""), column_number(row, 2).value_or(0)};
  }
}

double UnitTable::metres(double value, const std::optional<std::string>& unit) const {
  auto u = unit ? units_.find(*unit) : units_.end();
  return u != units_.end() && u->second.type == "length" && u->second.factor > 0 ? value * u->second.factor : value;
}

double UnitTable::degrees(double value, const std::optional<std::string>& unit) const {
  if (!unit) return value;
  if (*unit == "9110") return engine::dms_packed_to_degrees(value);
  if (*unit == "9121") return dms_seconds_packed_to_degrees(value);
  auto u = units_.find(*unit), degree = units_.find("9102");
  if (u == units_.end() || u->second.type != "angle" || degree == units_.end() || !(degree->second.factor > 0)) {
    return value;
  }
  return value * u->second.factor / degree->second.factor;
}

PlacingParameters placing_parameters(const SqlRow& row, const UnitTable& units) {
  PlacingParameters out;
  out.method_code = column_text(row, 1).value_or("");
  out.false_easting = parameter(row, kEastings, false, units);
  out.false_northing = parameter(row, kNorthings, false, units);
  out.longitude = parameter(row, kLongitudes, true, units);
  out.standard_parallel = parameter(row, kStandardParallels, true, units);
  return out;
}

crs::ProjectedKey projected_key_of(const crs::FigureKey& figure, const PlacingParameters& conversion) {
  crs::ProjectedKey key;
  key.figure = figure;
  if (conversion.method_code == kPseudoMercatorMethod) key.figure.es = 0;
  const crs::FalseOrigin own{conversion.false_easting.value_or(0), conversion.false_northing.value_or(0)};
  const crs::EpsgMethod* method = method_of(conversion.method_code);
  const crs::FalseOrigin proj =
      method == nullptr ? own
                        : crs::proj_false_origin(method->name, own, conversion.standard_parallel, key.figure.a,
                                                 key.figure.es);
  key.false_easting = proj.x;
  key.false_northing = proj.y;
  key.longitude = conversion.longitude.value_or(0);
  if (conversion.method_code == kBelgianLambert) key.longitude = std::numeric_limits<double>::quiet_NaN();
  return key;
}

}  // namespace meridra::db
