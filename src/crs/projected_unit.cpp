#include "crs/projected_unit.hpp"

#include <cmath>
#include <string>
#include <string_view>

#include "common/numbers.hpp"
#include "common/unicode.hpp"
#include "engine/core/dms.hpp"
#include "engine/core/builtin_tables.hpp"

namespace meridra::crs {

using namespace std::string_view_literals;

std::optional<UnitOfMeasure> proj_view_linear_unit(const std::vector<ProjParam>& params) {
  const ProjParam* to_meter = nullptr;
  const ProjParam* units = nullptr;
  // Keys compared as views, length first: as a C string each would be measured and compared in full.
  for (const ProjParam& p : params) {
    if (p.key == "to_meter"sv && to_meter == nullptr) to_meter = &p;
    if (p.key == "units"sv && units == nullptr) units = &p;
  }
  const std::string_view size =
      to_meter != nullptr && to_meter->value ? common::trim_unicode_whitespace(*to_meter->value) : "";
  if (!size.empty()) {
    // A size, or a quotient "n/d" of two, and nothing after it: "0.3048x" is no size the CRS could keep.
    const std::optional<engine::LeadingNumber> num = engine::parse_leading_number(size);
    if (!num.has_value()) return std::nullopt;
    double factor = num->value;
    if (num->length < size.size() && size[num->length] == '/') {
      const std::string_view denominator = size.substr(num->length + 1);
      const std::optional<engine::LeadingNumber> den = engine::parse_leading_number(denominator);
      if (!den.has_value() || den->value == 0 || den->length != denominator.size()) return std::nullopt;
      factor /= den->value;
    } else if (num->length != size.size()) {
      return std::nullopt;
    }
    if (!(factor > 0) || !std::isfinite(factor)) return std::nullopt;
    if (is_metre({"", factor})) return unit_metre();
    // A size of the unit table is that unit, under its name (0.3048 is the foot).
    for (const engine::LinearUnitDef& known : engine::linear_unit_table()) {
      if (known.factor == factor) return proj_linear_unit(known.name);
    }
    return UnitOfMeasure{"unknown", factor, UnitKind::Linear};
  }
  if (units != nullptr) return proj_linear_unit(units->value.value_or(""));
  return std::nullopt;
}

UnitOfMeasure projected_linear_unit(const ProjectedCrs& crs) {
  const auto& axes = crs.coordinate_system.axes;
  if (!axes.empty() && axes.front().unit.kind == UnitKind::Linear && !is_metre(axes.front().unit)) {
    return axes.front().unit;
  }
  return proj_view_linear_unit(crs.conversion.proj_params).value_or(unit_metre());
}

double projected_linear_factor(const ProjectedCrs& crs) {
  const auto& axes = crs.coordinate_system.axes;
  if (!axes.empty() && axes.front().unit.kind == UnitKind::Linear && !is_metre(axes.front().unit)) {
    return axes.front().unit.factor;
  }
  // A PROJ view without "+units=" and "+to_meter=" states no unit: the metre.
  for (const ProjParam& p : crs.conversion.proj_params) {
    const std::string_view key = p.key;
    if (key == std::string_view("units") || key == std::string_view("to_meter")) {
      return projected_linear_unit(crs).factor;
    }
  }
  return unit_metre().factor;
}

}  // namespace meridra::crs


namespace meridra::crs {

std::optional<UnitOfMeasure> proj_linear_unit(std::string_view keyword) {
  struct Named {
    std::string_view key;
    std::string_view name;
  };
  static constexpr Named kNames[] = {{"m", "metre"}, {"km", "kilometre"}, {"ft", "foot"}, {"us-ft", "US survey foot"}};
  const engine::LinearUnitDef* def = engine::linear_unit_by_name(keyword);
  if (def == nullptr) return std::nullopt;
  std::string name(def->description);
  for (const Named& n : kNames) {
    if (n.key == keyword) name = n.name;
  }
  return UnitOfMeasure{std::move(name), def->factor, UnitKind::Linear};
}

}  // namespace meridra::crs
