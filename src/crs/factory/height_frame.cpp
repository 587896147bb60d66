#include "crs/factory/height_frame.hpp"

#include <cmath>

#include "common/numbers.hpp"
#include "crs/factory/pipeline_text.hpp"

namespace meridra::crs {

std::optional<Axis> vertical_axis_of(const Crs& crs) {
  const Crs& c = crs.unbound();
  if (const VerticalCrs* v = c.as_vertical()) {
    if (v->coordinate_system.axes.empty()) return std::nullopt;
    return v->coordinate_system.axes.front();
  }
  if (const CompoundCrs* compound = c.as_compound()) {
    for (const Crs& component : compound->components) {
      const CrsKind kind = component.unbound().kind();
      if (kind != CrsKind::Vertical && kind != CrsKind::Compound) continue;
      if (std::optional<Axis> axis = vertical_axis_of(component)) return axis;
    }
  }
  // A geographic 3D CRS's third axis is its ellipsoidal height (in metres up, but for a CRS string's
  // "+vunits"), and so is a projected CRS string's with "+vunits".
  const CoordinateSystem* cs = c.kind() == CrsKind::Geographic ? &c.as_geodetic()->coordinate_system
                               : c.kind() == CrsKind::Projected ? &c.as_projected()->coordinate_system
                                                                : nullptr;
  if (cs != nullptr && cs->axes.size() == 3) return cs->axes[2];
  return std::nullopt;
}

std::vector<std::string> height_to_operation_steps(const Crs& crs) {
  const std::optional<Axis> axis = vertical_axis_of(crs);
  if (!axis.has_value()) return {};
  std::vector<std::string> steps;
  // The unit's size in metres, as the CRS states it: a name of the engine's unit table would stand for
  // the table's value, which need not be the same double.
  const double factor = axis->unit.factor;
  if (axis->unit.kind == UnitKind::Linear && factor > 0 && std::isfinite(factor) && factor != 1.0) {
    steps.push_back("+proj=unitconvert +z_in=" + common::format_shortest(factor) + " +z_out=m");
  }
  if (axis->direction == AxisDirection::Down) steps.emplace_back("+proj=axisswap +order=1,2,-3");
  return steps;
}

std::vector<std::string> height_from_operation_steps(const Crs& crs) {
  return invert_step_texts(height_to_operation_steps(crs));
}

}  // namespace meridra::crs
