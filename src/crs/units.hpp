// Units of measure of CRS axes and conversion parameters: a name, the size of the unit in the SI unit of
// its kind (metre, radian, or 1 for scale) and the kind. Plain values.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/angles.hpp"

namespace meridra::crs {

enum class UnitKind { Linear, Angular, Scale };

struct UnitOfMeasure {
  std::string name;
  double factor = 1.0;
  UnitKind kind = UnitKind::Linear;
  bool operator==(const UnitOfMeasure&) const = default;
};

// The degree factors every reader and writer of degrees uses.
using engine::kDegToRad;
using engine::kRadToDeg;

UnitOfMeasure unit_degree();
UnitOfMeasure unit_metre();
UnitOfMeasure unit_unity();
// The unit a parameter of the name tables' kind ("angle", "scale", "length") is stored in.
UnitOfMeasure unit_for_kind(std::string_view kind);

// True when the unit is the degree within the rounding WKT texts give it.
bool is_degree(const UnitOfMeasure& unit);
bool is_metre(const UnitOfMeasure& unit);

}  // namespace meridra::crs
