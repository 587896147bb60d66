// Modified stereographic projections for particular regions ("mil_os", "lee_os", "gs48", "alsk",
// "gs50"): an oblique stereographic projection of the conformal sphere followed by a complex polynomial
// that reduces the scale error over the region. Each keyword fixes its origin and polynomial.
// Immutable; thread-safe.
#pragma once

#include <string>
#include <vector>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

struct Complex {
  double r = 0;
  double i = 0;
};

enum class ModSterKind { MilOs, LeeOs, Gs48, Alsk, Gs50 };

struct ModSter {
  double e = 0;      // eccentricity of the conformal latitude; 0 for the spherical forms
  double schio = 0;  // sin and cos of the origin's conformal latitude
  double cchio = 0;
  std::vector<Complex> zcoeff;  // C_0 .. C_n
  unsigned n = 0;               // degree
  double phi0 = 0;

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// Never fails. Overrides the central meridian and latitude of origin with the keyword's own.
engine::OpResult<engine::OperationSetup> modster_setup(const engine::ProjectionContext& ctx, ModSterKind kind);

}  // namespace meridra::projections
