// Pj: one compiled step (or a whole pipeline): an operation and everything around it that turns user
// coordinates into what the operation expects and back. Immutable once built; one Pj may be applied from
// many threads at once (the only per-thread state a run touches is the calling thread's CoordStack).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/ad_projection.hpp"
#include "engine/core/coord_operation.hpp"
#include "engine/core/ellipsoid.hpp"
#include "engine/core/io_units.hpp"

namespace meridra::engine {

// One signed component index (1..4) per output component x, y, z, t.
using AxisOrder = std::array<std::int8_t, 4>;

struct Pj {
  CoordOperationPtr operation;
  Ellipsoid ellipsoid;    // (the es for its scale factors: factors_eccentricity in compiler/step_factors.hpp)
  double lam0 = 0;        // central meridian, radians
  double phi0 = 0;        // latitude of origin, radians (recorded only)
  double x0 = 0;          // false easting
  double y0 = 0;          // false northing
  double z0 = 0;          // vertical offset
  double k0 = 1;          // scale factor (recorded only)
  double to_meter = 1;    // metres per planar/cartesian unit on the right side
  double fr_meter = 1;
  double vto_meter = 1;   // metres per unit of z on the right side
  double vfr_meter = 1;
  double from_greenwich = 0;  // prime meridian east of Greenwich, radians
  bool over = false;          // longitudes are not normalised
  bool geoc = false;          // geographic latitudes are geocentric
  std::optional<double> lon_wrap_center;
  bool is_latlong = false;
  IoUnits left = IoUnits::Whatever;
  IoUnits right = IoUnits::Whatever;
  bool inverted = false;
  bool bypass_prepare_finalize = false;
  bool omit_fwd = false;
  bool omit_inv = false;
  // The projection's differentiable companion as its constructor made it; whether its derivatives can be
  // trusted is checked when someone asks (checked_companion in compiler/step_factors.hpp).
  std::shared_ptr<const engine::AdProjection> companion;
  std::string op_name;
  std::optional<AxisOrder> axisswap_order;

  // Applying the step forward (inverse): through the frames, honouring `inverted`. The point forms run
  // the frames' per-point code and the operation's 4-D form, the block forms the same code in loops
  // around the operation's block form: both give the same bits.
  OpResult<Coord4> apply_fwd(const Coord4& c) const;
  OpResult<Coord4> apply_inv(const Coord4& c) const;
  void apply_fwd_block(CoordBlock& b) const;
  void apply_inv_block(CoordBlock& b) const;
};

// Which way a step runs; Identity returns the coordinate unchanged.
enum class Direction : int { Inverse = -1, Identity = 0, Forward = 1 };

OpResult<Coord4> apply_operation(const Pj& pj, Direction direction, const Coord4& c);
void apply_operation_block(const Pj& pj, Direction direction, CoordBlock& b);

}  // namespace meridra::engine
