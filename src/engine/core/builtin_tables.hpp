// The built-in prime meridians, datums, linear and angular units, and their exact, case-sensitive
// lookups. Constant data; lookups return pointers into the static tables, or nullptr when not listed.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <variant>

#include "engine/core/op_error.hpp"

namespace meridra::engine {

struct PrimeMeridianDef {
  std::string_view name;
  std::string_view longitude;  // angle text, e.g. "2d20'14.025\"E"
};

struct DatumDef {
  std::string_view name;
  std::string_view definition;  // "towgs84=..." or "nadgrids=..."
  std::string_view ellipsoid;   // a name of the ellipsoid table
  std::string_view comment;
};

struct UnitDef {
  std::string_view name;
  std::string_view factor_text;
  std::string_view description;
  double factor;  // metres (or radians) per unit; what users compute with
};
using LinearUnitDef = UnitDef;
using AngularUnitDef = UnitDef;

std::span<const PrimeMeridianDef> prime_meridian_table() noexcept;
std::span<const DatumDef> datum_table() noexcept;
std::span<const LinearUnitDef> linear_unit_table() noexcept;
std::span<const AngularUnitDef> angular_unit_table() noexcept;

const PrimeMeridianDef* prime_meridian_by_name(std::string_view name) noexcept;
// The longitude of a listed prime meridian, radians; kind IllegalArgValue for an unlisted name.
OpResult<double> prime_meridian_offset(std::string_view name);
const DatumDef* datum_by_name(std::string_view name) noexcept;
const LinearUnitDef* linear_unit_by_name(std::string_view name) noexcept;
const AngularUnitDef* angular_unit_by_name(std::string_view name) noexcept;

// The shift of a datum towards WGS 84.
struct ZeroShift {
  bool operator==(const ZeroShift&) const = default;
};
struct NoShiftValues {  // the datum is defined by grids
  bool operator==(const NoShiftValues&) const = default;
};
using Shift3 = std::array<double, 3>;  // dx, dy, dz
using Shift7 = std::array<double, 7>;  // dx, dy, dz, rx, ry, rz, ds (stored order)
using DatumShift = std::variant<ZeroShift, Shift3, Shift7, NoShiftValues>;

// Kind IllegalArgValue for an unlisted datum or an unreadable definition.
OpResult<DatumShift> datum_towgs84(std::string_view name);
// The same for a row of the table (datum_table, datum_by_name).
// requires: `row` is a row of the table.
OpResult<DatumShift> datum_towgs84(const DatumDef& row);

}  // namespace meridra::engine
