// Winkel I, Winkel II (its inverse is a Newton inversion of the forward on a finite-difference Jacobian)
// and the oblated equal-area projection. Spherical. Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

struct Wink1 {
  double cosphi1 = 1;
  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct Wink2 {
  double cosphi1 = 1;
  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct Oea {
  double theta = 0, m = 0, n = 0, two_r_m = 0, two_r_n = 0, rm = 0, rn = 0, hm = 0, hn = 0, cp0 = 1, sp0 = 0;
  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

engine::OperationSetup wink1_setup(const engine::ProjectionContext& ctx);
engine::OperationSetup wink2_setup(const engine::ProjectionContext& ctx);
// Kind OutsideProjectionDomain when n or m is absent or not positive.
engine::OpResult<engine::OperationSetup> oea_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
