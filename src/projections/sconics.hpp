// Spherical conics with two standard parallels ("euler", "murd1", "murd2", "murd3", "pconic", "tissot",
// "vitk1", one state distinguished by its kind) and the central conic ("ccon"). Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

enum class SconicsKind { Euler, Murd1, Murd2, Murd3, Pconic, Tissot, Vitk1 };

const char* sconics_kind_name(SconicsKind kind);

struct Sconics {
  double n = 0;      // cone constant
  double rho_c = 0;  // radius constant of the kind
  double rho_0 = 0;  // radius of the latitude of origin
  double sig = 0;    // mean of the standard parallels
  double c1 = 0;     // pconic: cot sig
  double c2 = 0;     // pconic: cos del
  SconicsKind kind = SconicsKind::Euler;

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// Kind IllegalArgValue unless both lat_1 and lat_2 are given, apart and not symmetric about the equator.
engine::OpResult<engine::OperationSetup> sconics_setup(const engine::ProjectionContext& ctx, SconicsKind kind);

struct Ccon {
  double phi1 = 0;
  double ctgphi1 = 0;
  double sinphi1 = 0;

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// Kind IllegalArgValue when lat_1 is absent or within 1e-10 of the equator.
engine::OpResult<engine::OperationSetup> ccon_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
