// The equal-area pseudocylindricals whose parallels follow an auxiliary angle: Mollweide and its two
// Wagner variants, the sinusoidal (spherical and ellipsoidal), the general sinusoidal family with Eckert VI,
// and the two Urmaev projections. Mollweide and the spherical sinusoidal have differentiable forms.
// Immutable; thread-safe.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/dual.hpp"
#include "engine/core/operation_setup.hpp"
#include "engine/core/series/meridian.hpp"

namespace meridra::projections {

// The Mollweide equations with their constants; the three states below share them.
struct MollConstants {
  double c_x = 0, c_y = 0, c_p = 0;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
  std::string fmt(const char* name) const;
};

struct Moll : MollConstants {
  std::string fmt() const { return MollConstants::fmt("Moll"); }
  engine::OpResult<engine::DualPair> fwd_dual(engine::Dual lam, engine::Dual phi) const;
  engine::OpResult<engine::DualPair> inv_dual(engine::Dual x, engine::Dual y) const;
};
struct Wag4 : MollConstants {
  std::string fmt() const { return MollConstants::fmt("Wag4"); }
};
struct Wag5 : MollConstants {
  std::string fmt() const { return MollConstants::fmt("Wag5"); }
};

struct Sinu {
  double es = 0;
  engine::EnFn en;
  bool spherical = true;

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
  // Both dual forms answer kind NotSupported unless the state is spherical.
  engine::OpResult<engine::DualPair> fwd_dual(engine::Dual lam, engine::Dual phi) const;
  engine::OpResult<engine::DualPair> inv_dual(engine::Dual x, engine::Dual y) const;
};

// The general sinusoidal equations (also Eckert VI, whose m is 1).
struct GnSinuConstants {
  double m = 0, n = 0, c_x = 0, c_y = 0;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
  std::string fmt(const char* name) const;
};
struct GnSinu : GnSinuConstants {
  std::string fmt() const { return GnSinuConstants::fmt("GnSinu"); }
};
struct Eck6 : GnSinuConstants {
  std::string fmt() const { return GnSinuConstants::fmt("Eck6"); }
};

struct Urmfps {
  double n = 0, c_y = 0;
  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// Urmaev V: forward only.
struct Urm5 {
  double n = 0, m = 0, rmn = 0, q3 = 0;
  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
};

engine::OperationSetup moll_setup();
engine::OperationSetup wag4_setup();
engine::OperationSetup wag5_setup();
engine::OpResult<engine::OperationSetup> sinu_setup(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> gn_sinu_setup(const engine::ProjectionContext& ctx);
engine::OperationSetup mbtfps_setup();
engine::OperationSetup eck6_setup();
engine::OpResult<engine::OperationSetup> urmfps_setup(const engine::ProjectionContext& ctx);
engine::OperationSetup wag1_setup();
engine::OpResult<engine::OperationSetup> urm5_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
