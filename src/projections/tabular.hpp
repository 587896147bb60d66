// World projections given by tables or polynomials: Robinson (cubic segments per 5 degree band), Natural
// Earth I and II, Equal Earth (sphere or authalic sphere of an ellipsoid), and Denoyer semi-elliptical
// (forward only). Immutable; thread-safe.
#pragma once

#include <optional>
#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"
#include "engine/core/series/authalic.hpp"

namespace meridra::projections {

struct Robin {
  std::string fmt() const { return "Robin"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct NatEarth {
  std::string fmt() const { return "NatEarth"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct NatEarth2 {
  std::string fmt() const { return "NatEarth2"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct EqEarth {
  double qp = 0;
  double rqda = 1;
  std::optional<engine::Apa> apa;  // empty on a sphere
  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct Denoy {
  std::string fmt() const { return "Denoy"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
};

engine::OpResult<engine::OperationSetup> eqearth_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
