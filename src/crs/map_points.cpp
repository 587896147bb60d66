#include "crs/map_points.hpp"

#include <cmath>
#include <vector>

#include "crs/conversion_reading.hpp"
#include "crs/geo_box.hpp"
#include "crs/units.hpp"
#include "engine/core/pj.hpp"

namespace meridra::crs {
namespace {

// Lines of the grid each way: its corners, the middles of its edges and its centre. A scale or an angle moves
// points the more the farther they lie from the origin, most at the corners; a false origin moves all alike.
constexpr int kGridLines = 3;

bool has_extent(const GeoBox& box) {
  return std::isfinite(box.west) && std::isfinite(box.east) && std::isfinite(box.south) &&
         std::isfinite(box.north) && box.north > box.south && box.west != box.east;
}

void add_area(const std::optional<Usage>& usage, std::vector<GeoBox>& areas) {
  if (!usage.has_value()) return;
  const GeoBox box = box_of(*usage);
  if (has_extent(box)) areas.push_back(box);
}

std::optional<engine::Coord4> placed(const engine::Pj& map, double lon, double lat) {
  const engine::OpResult<engine::Coord4> r =
      engine::apply_operation(map, engine::Direction::Forward, engine::Coord4{lon, lat, 0, 0});
  if (!r.ok() || !std::isfinite(r->x) || !std::isfinite(r->y)) return std::nullopt;
  return *r;
}

}  // namespace

std::optional<bool> maps_place_points_within(const PlacedMap& a, const PlacedMap& b, double metres) {
  std::vector<GeoBox> areas;
  add_area(a.usage, areas);
  add_area(b.usage, areas);
  if (areas.empty()) return std::nullopt;
  const engine::OpResult<engine::Pj> map_a = set_up_conversion(a.conversion, a.figure);
  const engine::OpResult<engine::Pj> map_b = set_up_conversion(b.conversion, b.figure);
  if (!map_a.ok() || !map_b.ok()) return false;
  for (const GeoBox& box : areas) {
    // A box across the antimeridian runs east of its west bound past 180 degrees.
    const double width = box.crosses_antimeridian() ? box.east + 360 - box.west : box.east - box.west;
    for (int i = 0; i < kGridLines; ++i) {
      const double lon = (box.west + width * i / (kGridLines - 1)) * kDegToRad;
      for (int j = 0; j < kGridLines; ++j) {
        const double lat = (box.south + (box.north - box.south) * j / (kGridLines - 1)) * kDegToRad;
        const std::optional<engine::Coord4> pa = placed(*map_a, lon - a.prime_meridian, lat);
        const std::optional<engine::Coord4> pb = placed(*map_b, lon - b.prime_meridian, lat);
        if (!pa.has_value() && !pb.has_value()) continue;
        if (!pa.has_value() || !pb.has_value()) return false;
        const double apart = std::hypot(pa->x - pb->x, pa->y - pb->y) * map_a->to_meter;
        if (!(apart <= metres)) return false;
      }
    }
  }
  return true;
}

}  // namespace meridra::crs
