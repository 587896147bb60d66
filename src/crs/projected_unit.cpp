#include "crs/projected_unit.hpp"

#include <cmath>
#include <string>
#include <string_view>

#include "common/numbers.hpp"
#include "engine/core/builtin_tables.hpp"

namespace meridra::crs {

UnitOfMeasure projected_linear_unit(const ProjectedCrs& crs) {
  const auto& axes = crs.coordinate_system.axes;
  if (!axes.empty() && axes.front().unit.kind == UnitKind::Linear && !is_metre(axes.front().unit)) {
    return axes.front().unit;
  }
  for (const ProjParam& p : crs.conversion.proj_params) {
    if (!p.value.has_value()) continue;
    if (p.key == "to_meter") {
      auto factor = common::parse_double(*p.value);
      if (factor.has_value() && *factor > 0 && std::isfinite(*factor)) {
        return UnitOfMeasure{is_metre({"", *factor}) ? "metre" : "unknown", *factor, UnitKind::Linear};
      }
    }
    if (p.key == "units") {
      if (std::optional<UnitOfMeasure> unit = proj_linear_unit(*p.value)) return std::move(*unit);
    }
  }
  return unit_metre();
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
