// The Putnins pseudocylindricals P2, P3/P3', P4' (with Werenskiold I), P5/P5' and P6/P6'. Spherical;
// P2 and P6 solve their forward by Newton steps and fall back to fixed polar values. Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/coord.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::projections {

struct Putp2 {
  std::string fmt() const { return "Putp2"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct Putp3 {
  double a = 0;
  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct Putp4p {
  std::string fmt() const { return "Putp4p"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct Weren {
  std::string fmt() const { return "Weren"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct Putp5 {
  double a = 0, b = 0;
  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct Putp6 {
  double c_x = 0, c_y = 0, a = 0, b = 0, d = 0;
  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

}  // namespace meridra::projections
