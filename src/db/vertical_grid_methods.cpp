/*
 * Finds from a method's name the factor by which its grid values are added to heights. Known names
 * are matched by their beginning, ignoring case; a method that changes heights but has no usable
 * rule is refused with a reason, and none is returned for a method that is not vertical.
 */
#include "db/vertical_grid_methods.hpp"

#include <string>

#include "common/ascii_case.hpp"
#include "db/grid_shift_methods.hpp"

namespace meridra::db {
namespace {

using common::contains_ignore_ascii_case;
using common::starts_with_ignore_ascii_case;

VerticalGridUse refused(std::string_view method_name, std::string_view why) {
  return VerticalGridUse{0.0, method_refusal(method_name, why)};
}

}  // namespace

std::optional<VerticalGridUse> vertical_grid_use(std::string_view method_name) {
  const std::string_view m = method_name;
  if (starts_with_ignore_ascii_case(m, "Geographic3D to GravityRelatedHeight") ||
      starts_with_ignore_ascii_case(m, "Geog3D to Geog2D+GravityRelatedHeight")) {
    // The Cayman Islands' separations are in feet of 0.3048 m.
    if (contains_ignore_ascii_case(m, "(CI)")) return VerticalGridUse{-0.3048, {}};
    // The grid holds separations to subtract: a height of 100 m over a separation of 45 m becomes
    // 100 - 45 = 55 m.
    return VerticalGridUse{-1.0, {}};
  }
  if (starts_with_ignore_ascii_case(m, "Geographic3D to Depth") ||
      starts_with_ignore_ascii_case(m, "Geog3D to Geog2D+Depth")) {
    return VerticalGridUse{-1.0, {}};
  }
  if (starts_with_ignore_ascii_case(m, "Vertical Offset by Grid Interpolation")) return VerticalGridUse{1.0, {}};
  if (starts_with_ignore_ascii_case(m, "Vertical change by geoid grid difference")) return VerticalGridUse{-1.0, {}};
  if (starts_with_ignore_ascii_case(m, "Vertical Offset using NEU velocity grid")) {
    return refused(m, "its offset is the vertical velocity times the time between the source and target epochs, "
                      "which the database does not hold");
  }
  if (starts_with_ignore_ascii_case(m, "Vertical Offset by TIN Interpolation")) {
    return refused(m, "its offsets come from a triangulated network in a JSON file, not from a grid");
  }
  // Must follow the rules above: "Vertical Offset by Grid Interpolation" contains "vertical" too
  // and would be refused here. Refusing avoids shifting heights the wrong way.
  for (std::string_view word : {"vertical", "gravityrelatedheight", "depth", "geoid"}) {
    if (contains_ignore_ascii_case(m, word)) {
      return refused(m, "no rule is known for the sign by which it applies its grid to heights");
    }
  }
  return std::nullopt;
}

}  // namespace meridra::db
