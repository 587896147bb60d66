// "affine": a general affine map of the first three components plus a linear map of time; "geogoffset":
// constant longitude/latitude (arc-seconds) and height offsets, built as an Affine.
#pragma once

#include "engine/core/coord_operation.hpp"
#include "transformations/setup.hpp"

namespace meridra::transformations {

struct Affine final : engine::CoordOperation {
  double xoff = 0, yoff = 0, zoff = 0, toff = 0;
  double s11 = 1, s12 = 0, s13 = 0, s21 = 0, s22 = 1, s23 = 0, s31 = 0, s32 = 0, s33 = 1;
  double tscale = 1;
  // The inverse of S when it exists, else the identity.
  double r11 = 1, r12 = 0, r13 = 0, r21 = 0, r22 = 1, r23 = 0, r31 = 0, r32 = 0, r33 = 1;
  double rev_tscale = 1;
  bool invertible = true;

  // Derives the inverse matrix and time factor from S and tscale.
  void derive_inverse() noexcept;

  std::string fmt() const override;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 c) const override;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 c) const override;
  engine::OpResult<engine::Coord3> fwd3d(engine::Coord3 c) const override;
  engine::OpResult<engine::Coord3> inv3d(engine::Coord3 c) const override;
  engine::OpResult<engine::Coord4> fwd4d(engine::Coord4 c) const override;
  engine::OpResult<engine::Coord4> inv4d(engine::Coord4 c) const override;
  bool has_inverse() const override { return invertible; }
};

// Never fail. affine: Whatever both sides; geogoffset: Radians both sides.
SetupResult make_affine(const engine::TransformationContext& ctx);
SetupResult make_geogoffset(const engine::TransformationContext& ctx);

}  // namespace meridra::transformations
