// Conformal world maps in a square or a hemisphere through the elliptic integral with modulus squared
// 1/2: Guyou ("guyou"), Peirce's quincuncial projection in six shapes ("peirce_q"), Adams' hemisphere in
// a square ("adams_hemi") and Adams' world in a square, two forms ("adams_ws1", "adams_ws2"). Spherical.
// Only adams_ws2 and the diamond and square shapes of peirce_q have an inverse (Newton on the forward).
// Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord_operation.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

enum class AdamsMode { Guyou, PeirceQ, AdamsHemi, AdamsWs1, AdamsWs2 };
enum class PeirceShape { Diamond, Square, NHemisphere, SHemisphere, Horizontal, Vertical };

class Adams final : public engine::CoordOperation {
 public:
  Adams(AdamsMode mode, PeirceShape shape = PeirceShape::Diamond, double scrollx = 0, double scrolly = 0)
      : mode_(mode), shape_(shape), scrollx_(scrollx), scrolly_(scrolly) {}
  std::string fmt() const override;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const override;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const override;
  bool has_inverse() const override;

 private:
  AdamsMode mode_;
  PeirceShape shape_;  // PeirceQ only
  double scrollx_, scrolly_;
};

// One constructor for the five keywords; "peirce_q" reads shape, scrollx and scrolly (kind InvalidOp for an
// unknown shape, kind IllegalArgValue for a scroll beyond +-1).
engine::OpResult<engine::OperationSetup> adams_setup(const engine::ProjectionContext& ctx, AdamsMode mode);

}  // namespace meridra::projections
