// Space oblique Mercator ("som", "lsat", "misrsom"): the ground track of a satellite in a near-polar orbit
// mapped nearly true to scale. The keywords differ only in where the orbit constants come from.
// Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

struct Som {
  double a2 = 0, a4 = 0, b = 0, c1 = 0, c3 = 0;  // Fourier coefficients of the projection
  double q = 0, t = 0, u = 0, w = 0;             // ellipsoid and inclination terms
  double p22 = 0;                                // period ratio
  double sa = 0, ca = 0;                         // sine and cosine of the inclination
  double xj = 0;                                 // one_es^3
  double rlm = 0, rlm2 = 0;                      // window of the forward's track longitude
  double alf = 0;                                // inclination
  double es = 0, one_es = 0, rone_es = 0;

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// Each sets only the central meridian. A missing orbit parameter is kind IllegalArgValue.
engine::OpResult<engine::OperationSetup> som_setup(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> lsat_setup(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> misrsom_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
