// Loximuthal, Collignon, Boggs eumorphic (forward only), Hatano asymmetrical equal-area, Nell and
// Nell-Hammer. Spherical. Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

struct Loxim {
  // tanphi1 holds tan(phi1/2 + pi/4), not tan(phi1). The defaults 0, 1, 1 agree with one another:
  // they are the values for phi1 = 0. loxim_setup fills the three by position, so their order
  // matters.
  double phi1 = 0, cosphi1 = 1, tanphi1 = 1;
  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct Collg {
  std::string fmt() const { return "Collg"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// fwd finds its auxiliary angle by Newton steps on t + sin t = pi sin phi, skipped within 1e-7 of
// a pole, where x is 0.
struct Boggs {
  std::string fmt() const { return "Boggs"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
};

// Each hemisphere has its own constants, chosen by the sign of phi in fwd and of y in inv.
struct Hatano {
  std::string fmt() const { return "Hatano"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// y is the auxiliary angle itself, so fwd iterates while inv is closed form.
struct Nell {
  std::string fmt() const { return "Nell"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct NellH {
  std::string fmt() const { return "NellH"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// Reads lat_1 (0 when absent); kind IllegalArgValue when its cosine is below 1e-8.
engine::OpResult<engine::OperationSetup> loxim_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
