// AdProjection: the differentiable companion of a projection (a second, unchanging copy of its state)
// with forward and inverse over Dual values, in the units of the plain fwd and inv (unit sphere or unit
// ellipsoid, radians). A direction without a dual form fails with kind NotSupported. Immutable; shared by pointer.
#pragma once

#include <string>

#include "engine/core/dual.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::engine {

class AdProjection {
 public:
  virtual ~AdProjection() = default;
  virtual std::string fmt() const = 0;
  // (lam, phi) -> (x, y)
  virtual OpResult<DualPair> fwd_dual(Dual lam, Dual phi) const = 0;
  // (x, y) -> (lam, phi)
  virtual OpResult<DualPair> inv_dual(Dual x, Dual y) const = 0;
};

}  // namespace meridra::engine
