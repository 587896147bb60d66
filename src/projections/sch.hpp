// Spherical cross-track height ("sch"): along-track, cross-track and height of a radar platform, on a
// local sphere fitted to the ellipsoid at a peg point with a heading. Unlike other projections it
// transforms the height; the 2-D forms work at height 0. Immutable; thread-safe.
#pragma once

#include <array>
#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord_operation.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

struct SchState {
  double a = 0;      // semi-major axis, metres
  double rcurv = 0;  // radius of the local sphere over a, peg height included
  std::array<double, 9> trans_mat{};  // local sphere frame -> geocentric, row-major
  std::array<double, 3> xyzoff{};     // geocentric offset of the sphere's centre, over a
  double es = 0;
  double one_es = 0;
};

class Sch final : public engine::CoordOperation {
 public:
  explicit Sch(const SchState& s) : s_(s) {}
  std::string fmt() const override;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const override;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const override;
  engine::OpResult<engine::Coord3> fwd3d(engine::Coord3 c) const override;
  engine::OpResult<engine::Coord3> inv3d(engine::Coord3 c) const override;

 private:
  SchState s_;
};

// Kind MissingParam without plat_0, plon_0 or phdg_0; kind IllegalArgValue for a degenerate peg latitude.
engine::OpResult<engine::OperationSetup> sch_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
