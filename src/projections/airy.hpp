// Airy's minimum-error azimuthal projection of the sphere ("airy"), with the limiting latitude lat_b.
// Forward only: every inverse fails with kind NoInverseOp and has_inverse answers false. Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"
#include "projections/azimuthal_mode.hpp"

namespace meridra::projections {

struct Airy {
  double p_halfpi = 0;  // +-pi/2 in the polar aspects
  double sinph0 = 0;    // oblique aspect only
  double cosph0 = 0;
  double cb = 0;        // constant of the limiting circle
  AzimuthalMode mode = AzimuthalMode::Obliq;
  bool no_cut = false;  // keep points beyond the limiting hemisphere

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
};

engine::OpResult<engine::OperationSetup> airy_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
