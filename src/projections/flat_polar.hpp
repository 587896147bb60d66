// The McBryde-Thomas flat-polar projections, the sine-tangent family (Foucaut, Kavrayskiy V, McBryde-Thomas
// sine I, quartic authalic), the Foucaut sinusoidal family, Craster parabolic and Fahey. Spherical.
// Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

struct MbtFpp {
  std::string fmt() const { return "MbtFpp"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct MbtFpq {
  std::string fmt() const { return "MbtFpq"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct MbtFps {
  std::string fmt() const { return "MbtFps"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// Sine-tangent: tan_mode selects y = c_y tan(c_p phi) over y = c_y sin(c_p phi).
struct Sts {
  double c_x = 0, c_y = 0, c_p = 0;
  bool tan_mode = false;
  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct FoucS {
  double n = 0, n1 = 1;
  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct Crast {
  std::string fmt() const { return "Crast"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct Fahey {
  std::string fmt() const { return "Fahey"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// Reads n (0 when absent); kind IllegalArgValue unless 0 <= n <= 1.
engine::OpResult<engine::OperationSetup> fouc_s_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
