#include "crs/map_axes.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "common/ascii_case.hpp"
#include "crs/epsg_projection.hpp"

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
  // Counted as they come, each kind's first kept: a pair needs exactly one of each.
  std::size_t east_west = 0;
  std::size_t north_south = 0;
  std::pair<AxisDirection, AxisDirection> pair{};
  for (AxisDirection d : stated) {
    if (is_east_west(d) && east_west++ == 0) pair.first = d;
    if (is_north_south(d) && north_south++ == 0) pair.second = d;
  }
  if (east_west != 1 || north_south != 1) return std::nullopt;
  return pair;
}

bool counts_in(const CoordinateSystem& cs, AxisDirection d) {
  return std::any_of(cs.axes.begin(), cs.axes.end(), [d](const Axis& a) { return a.direction == d; });
}

// The first two axes are one east-west and one north-south direction (a height may follow).
bool is_map_pair(const CoordinateSystem& cs) {
  return cs.axes.size() >= 2 && is_east_west(cs.axes[0].direction) != is_east_west(cs.axes[1].direction) &&
         (is_east_west(cs.axes[0].direction) || is_north_south(cs.axes[0].direction)) &&
         (is_east_west(cs.axes[1].direction) || is_north_south(cs.axes[1].direction));
}

// The "+axis=" a method's projection carries itself ("wsu" of the south-orientated Transverse Mercator);
// none for a method without one or that the tables do not know.
std::optional<std::string> method_own_axis(std::string_view method_name) {
  const std::optional<ProjProjection> projection = proj_projection_for_method(method_name);
  if (!projection.has_value()) return std::nullopt;
  const std::size_t at = projection->flags.find("axis=");
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = projection->flags.substr(at + 5);
  return std::string(rest.substr(0, rest.find(' ')));
}

// "+axis=" for the map axes in their order; none for easting, northing.
void set_proj_axis(Conversion& conversion, AxisDirection first, AxisDirection second) {
  std::vector<ProjParam>& params = conversion.proj_params;
  auto own = std::find_if(params.begin(), params.end(), [](const ProjParam& p) { return p.key == "axis"; });
  const std::string axis{proj_letter(first), proj_letter(second), 'u'};
  if (axis == "enu") {
    if (own != params.end()) params.erase(own);
  } else if (own != params.end()) {
    own->value = axis;
  } else {
    params.push_back(ProjParam{"axis", axis});
  }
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
  set_proj_axis(conversion, wanted->first, wanted->second);
  return planar_axes(wanted->first, wanted->second, unit);
}

CoordinateSystem reverse_map_axes(Conversion& conversion, const CoordinateSystem& axes) {
  if (!is_map_pair(axes)) return axes;
  set_proj_axis(conversion, axes.axes[1].direction, axes.axes[0].direction);
  CoordinateSystem out = axes;
  std::swap(out.axes[0], out.axes[1]);
  return out;
}

bool map_axes_read_reversed(const Conversion& conversion, const CoordinateSystem& axes) {
  if (!is_map_pair(axes)) return false;
  // The conversion as a text gives it to the reader: the method by its name, with the method's own
  // orientation and no other. A method without one is read easting first, whatever the stated pair, so
  // the values come the other way exactly when the stated pair leads with its north-south axis.
  std::optional<std::string> own = method_own_axis(conversion.name);
  if (!own.has_value()) return is_north_south(axes.axes[0].direction);
  Conversion written = conversion;
  std::erase_if(written.proj_params, [](const ProjParam& p) { return p.key == "axis"; });
  written.proj_params.push_back(ProjParam{"axis", std::move(own)});
  const std::vector<AxisDirection> stated = {axes.axes[0].direction, axes.axes[1].direction};
  const CoordinateSystem read = settle_map_axes(written, stated, axes.axes[0].unit);
  return read.axes.size() == 2 && read.axes[0].direction == axes.axes[1].direction &&
         read.axes[1].direction == axes.axes[0].direction;
}

}  // namespace meridra::crs
