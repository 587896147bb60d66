#include "crs/map_axes.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "common/ascii_case.hpp"

namespace meridra::crs {
namespace {

bool is_east_west(AxisDirection d) { return d == AxisDirection::East || d == AxisDirection::West; }
bool is_north_south(AxisDirection d) { return d == AxisDirection::North || d == AxisDirection::South; }

char proj_letter(AxisDirection d) {
  switch (d) {
    case AxisDirection::East: return 'e';
    case AxisDirection::West: return 'w';
    case AxisDirection::North: return 'n';
    default: return 's';
  }
}

// The stated map directions as (east-west, north-south) when they are one of each; other stated axes (the
// ellipsoidal height of a three-dimensional grid) do not count.
std::optional<std::pair<AxisDirection, AxisDirection>> stated_map_pair(const std::vector<AxisDirection>& stated) {
  std::vector<AxisDirection> east_west, north_south;
  for (AxisDirection d : stated) {
    if (is_east_west(d)) east_west.push_back(d);
    if (is_north_south(d)) north_south.push_back(d);
  }
  if (east_west.size() != 1 || north_south.size() != 1) return std::nullopt;
  return std::pair{east_west.front(), north_south.front()};
}

bool counts_in(const CoordinateSystem& cs, AxisDirection d) {
  return std::any_of(cs.axes.begin(), cs.axes.end(), [d](const Axis& a) { return a.direction == d; });
}

}  // namespace

std::optional<AxisDirection> map_direction_named(std::string_view text) noexcept {
  for (AxisDirection d : {AxisDirection::East, AxisDirection::West, AxisDirection::North, AxisDirection::South}) {
    if (common::equals_ignore_ascii_case(text, axis_direction_text(d))) return d;
  }
  return std::nullopt;
}

CoordinateSystem settle_map_axes(Conversion& conversion, const std::vector<AxisDirection>& stated,
                                 const UnitOfMeasure& unit) {
  std::vector<ProjParam>& params = conversion.proj_params;
  auto own = std::find_if(params.begin(), params.end(), [](const ProjParam& p) { return p.key == "axis"; });
  std::optional<CoordinateSystem> turned;
  if (own != params.end() && own->value.has_value()) turned = planar_axes_of_proj_axis(*own->value, unit);
  CoordinateSystem values = turned ? std::move(*turned) : planar_axes(AxisDirection::East, AxisDirection::North, unit);

  const auto wanted = stated_map_pair(stated);
  if (!wanted || (counts_in(values, wanted->first) && counts_in(values, wanted->second))) return values;
  const std::string axis{proj_letter(wanted->first), proj_letter(wanted->second), 'u'};
  if (axis == "enu") {
    if (own != params.end()) params.erase(own);
  } else if (own != params.end()) {
    own->value = axis;
  } else {
    params.push_back(ProjParam{"axis", axis});
  }
  return planar_axes(wanted->first, wanted->second, unit);
}

}  // namespace meridra::crs
