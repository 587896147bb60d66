// Eckert I to V, the Eckert III family (Eckert III, Wagner VI, Kavrayskiy VII, Putnins P1), and Wagner II
// and III: spherical pseudocylindricals in closed form, except the Eckert IV forward (Newton steps).
// Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

struct Eck1 {
  std::string fmt() const { return "Eck1"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct Eck2 {
  std::string fmt() const { return "Eck2"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct Eck3 {
  double c_x = 0, c_y = 0, a = 0, b = 0;
  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct Eck4 {
  std::string fmt() const { return "Eck4"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct Eck5 {
  std::string fmt() const { return "Eck5"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct Wag2 {
  std::string fmt() const { return "Wag2"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct Wag3 {
  double c_x = 1;
  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// Reads lat_ts (0 when absent); never fails.
engine::OperationSetup wag3_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
