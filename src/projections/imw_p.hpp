// The modified polyconic of the International Map of the World ("imw_p"): two standard parallels whose
// points on a chosen meridian lie their true meridian distance apart, on the step's ellipsoid. The
// inverse is a secant iteration on the forward. Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"
#include "engine/core/series/meridian.hpp"

namespace meridra::projections {

// Which standard parallel, if any, is the equator.
enum class ImwMode { NoneIsZero, Phi1IsZero, Phi2IsZero };

struct ImwP {
  double p_coeff = 0, pp = 0, q = 0, qp = 0;
  double r_1 = 0, r_2 = 0;
  double sphi_1 = 0, sphi_2 = 0;
  double c2 = 0;
  double phi_1 = 0, phi_2 = 0;
  double lam_1 = 0;
  engine::EnFn en;
  double es = 0;
  ImwMode mode = ImwMode::NoneIsZero;

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// Kind MissingParam without lat_1 and lat_2 (or with a bare lon_1); kind IllegalArgValue for coinciding or
// equator-symmetric parallels; kind OutsideProjectionDomain when lon_1 is too wide for the two parallels.
engine::OpResult<engine::OperationSetup> imw_p_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
