// Snyder's icosahedral equal-area projection ("isea"): the sphere onto the 20 faces of an icosahedron
// laid out as a strip of triangles. The icosahedron's placement is a parameter; the inverse exists only
// for the two standard placements with azimuth 0, aperture 3 and resolution 4. Immutable; thread-safe.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

enum class IseaOutput { Plane, Q2DI, Q2DD, Hex };

// The rotation from the projection's frame back to the globe.
struct IseaOrientation {
  double lat = 0, lon = 0, cos_lat = 1, sin_lat = 0;
};

struct Isea {
  double o_lat = 0, o_lon = 0, o_az = 0;
  int aperture = 3;
  int resolution = 4;
  IseaOutput output = IseaOutput::Plane;
  std::array<double, 20> vertex_lat_sin{};
  std::array<double, 20> vertex_lat_cos{};
  bool has_inverse_op = false;
  std::optional<IseaOrientation> orientation;

  std::string fmt() const;
  bool has_inverse() const { return has_inverse_op; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// Kind IllegalArgValue for an aperture or resolution outside the 32-bit range.
engine::OpResult<engine::OperationSetup> isea_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
