// Two-point equidistant projection of the sphere ("tpeqd"): distances from either of two control points
// are true. Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

struct Tpeqd {
  double cp1 = 0, sp1 = 0;  // cos and sin of lat_1
  double cp2 = 0, sp2 = 0;  // cos and sin of lat_2
  double ccs = 0;           // cp1 cp2 sin(dl)
  double cs = 0;            // cp1 sp2
  double sc = 0;            // sp1 cp2
  double r2z0 = 0;          // 0.5 / z0, z0 the angular distance of the points
  double z02 = 0;           // z0^2
  double dlam2 = 0;         // dl / 2
  double hz0 = 0;           // z0 / 2
  double thz0 = 0;          // tan(hz0)
  double rhshz0 = 0;        // 0.5 / sin(hz0)
  double ca = 0, sa = 0;    // cos and sin of the great circle's pole latitude
  double lp = 0;            // longitude term taken off by the inverse
  double lamc = 0;          // longitude term added by the inverse

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// Sets the central meridian to the midpoint of lon_1 and lon_2. Kind MissingParam without lat_1 or lat_2, kind
// IllegalArgValue when the two points coincide.
engine::OpResult<engine::OperationSetup> tpeqd_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
