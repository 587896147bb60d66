// The general oblique transformation ("ob_tran"): any projection of the registry (named by o_proj),
// applied after a rotation of the sphere that moves the pole to a chosen point. The outer operation owns
// the inner one. Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord_operation.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

// A new pole off the equator.
class ObTranOblique final : public engine::CoordOperation {
 public:
  ObTranOblique(engine::CoordOperationPtr inner, double lamp, double cphip, double sphip)
      : inner_(std::move(inner)), lamp_(lamp), cphip_(cphip), sphip_(sphip) {}
  std::string fmt() const override;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const override;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const override;
  bool has_inverse() const override { return inner_->has_inverse(); }

 private:
  engine::CoordOperationPtr inner_;
  double lamp_, cphip_, sphip_;
};

// A new pole on the equator.
class ObTranTransverse final : public engine::CoordOperation {
 public:
  ObTranTransverse(engine::CoordOperationPtr inner, double lamp) : inner_(std::move(inner)), lamp_(lamp) {}
  std::string fmt() const override;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const override;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const override;
  bool has_inverse() const override { return inner_->has_inverse(); }

 private:
  engine::CoordOperationPtr inner_;
  double lamp_;
};

// Kind MissingParam without o_proj or a required pole parameter, kind InvalidOp for o_proj=ob_tran, kind
// IllegalArgValue for a pole definition that fixes no pole; the inner projection's error unchanged.
engine::OpResult<engine::OperationSetup> ob_tran_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
