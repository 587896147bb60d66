// Whether two maps place the points of their areas of use alike: where two CRSs' parameters agree only to
// the digits one of them is written with (written_digits.hpp), the points tell whether the difference
// matters. Pure; any thread.
#pragma once

#include <optional>

#include "crs/conversion.hpp"
#include "crs/identifier.hpp"
#include "engine/core/ellipsoid.hpp"

namespace meridra::crs {

// One map as it places points: its conversion set up on the figure it is computed on, its longitudes counted
// from a prime meridian (radians east of Greenwich), and the usage whose box it is used over.
struct PlacedMap {
  const Conversion& conversion;
  const engine::Ellipsoid& figure;
  double prime_meridian = 0;
  const std::optional<Usage>& usage;
};

// Whether the two maps place every point of a 3 x 3 grid over each of their areas of use (the box of each usage
// that has one of some extent) within `metres` of each other (their values brought to metres by their linear
// unit). False where either does not set up, or only one places a point; none where neither has such an area.
std::optional<bool> maps_place_points_within(const PlacedMap& a, const PlacedMap& b, double metres);

}  // namespace meridra::crs
