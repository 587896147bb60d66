// The van der Grinten family (I with inverse; II, III and IV forward only) and the globular hemisphere
// projections of Bacon, Apian, Ortelius and Nicolosi (forward only). Spherical. Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/coord.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::projections {

struct Vandg {
  bool over = false;  // longitudes beyond +-pi mirror the meridian curvature
  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct Vandg2 {
  bool vdg3 = false;
  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
};

struct Vandg4 {
  std::string fmt() const { return "Vandg4"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
};

// "bacon": bacn; "apian": neither; "ortel": ortl.
struct Bacon {
  bool bacn = false, ortl = false;
  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
};

struct Nicol {
  std::string fmt() const { return "Nicol"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
};

}  // namespace meridra::projections
