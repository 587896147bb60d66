/*
 * Supplies the default forms, each calling the next simpler one: block, 4-D, 3-D, then 2-D. The
 * calls are virtual, so an override at one level also serves the defaults above it, and the 2-D
 * defaults end the chain with an error.
 */
#include "engine/core/coord_operation.hpp"

namespace meridra::engine {

OpResult<Coord2> CoordOperation::fwd(Coord2) const { return common::Err{OpError(OpErrorKind::InvalidOp)}; }

OpResult<Coord2> CoordOperation::inv(Coord2) const { return common::Err{OpError(OpErrorKind::NoInverseOp)}; }

OpResult<Coord3> CoordOperation::fwd3d(Coord3 c) const {
  MERIDRA_TRY(Coord2 r, fwd(Coord2{c.x, c.y}));
  return Coord3{r.x, r.y, c.z};
}

OpResult<Coord3> CoordOperation::inv3d(Coord3 c) const {
  MERIDRA_TRY(Coord2 r, inv(Coord2{c.x, c.y}));
  return Coord3{r.x, r.y, c.z};
}

OpResult<Coord4> CoordOperation::fwd4d(Coord4 c) const {
  MERIDRA_TRY(Coord3 r, fwd3d(Coord3{c.x, c.y, c.z}));
  return Coord4{r.x, r.y, r.z, c.t};
}

OpResult<Coord4> CoordOperation::inv4d(Coord4 c) const {
  MERIDRA_TRY(Coord3 r, inv3d(Coord3{c.x, c.y, c.z}));
  return Coord4{r.x, r.y, r.z, c.t};
}

namespace {

template <class Run>
void each_active(CoordBlock& b, Run run) {
  for (std::size_t i = 0; i < b.n; ++i) {
    // Failed and finished points keep their coordinates and state.
    if (!b.active(i)) continue;
    OpResult<Coord4> r = run(b.get(i));
    if (r.ok()) {
      b.set(i, *r);
    } else {
      // The input coordinates stay in place, since only a successful result is written back.
      b.fail(i, std::move(r).error());
    }
  }
}

}  // namespace

void CoordOperation::fwd_block(CoordBlock& b) const {
  each_active(b, [this](const Coord4& c) { return fwd4d(c); });
}

void CoordOperation::inv_block(CoordBlock& b) const {
  each_active(b, [this](const Coord4& c) { return inv4d(c); });
}

}  // namespace meridra::engine
