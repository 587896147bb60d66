// Forward-only spherical world projections in closed form: Larrivee, Laskowski, Ginzburg VIII, August's
// epicycloidal, and Bertin 1953 (rotation, corner fold, stretched Hammer step, hemisphere corrections).
// Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/coord.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::projections {

struct Larr {
  std::string fmt() const { return "Larr"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
};

struct Lask {
  std::string fmt() const { return "Lask"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
};

struct Gins8 {
  std::string fmt() const { return "Gins8"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
};

struct August {
  std::string fmt() const { return "August"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
};

struct Bertin1953 {
  double cos_delta_phi = 0.7431448254773942;
  double sin_delta_phi = -0.6691306063588582;
  double cos_delta_gamma = 1.0;
  double sin_delta_gamma = 0.0;
  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
};

}  // namespace meridra::projections
