// Cylindrical projections with a true-scale parallel or a transverse aspect: equidistant cylindrical
// ("eqc", meridian distance on the ellipsoid), cylindrical equal-area ("cea", authalic latitude on the
// ellipsoid) and transverse cylindrical equal-area ("tcea", sphere only).
// States are immutable after construction; const methods may be called from many threads.
#pragma once

#include <optional>

#include "projections/projection_support.hpp"

namespace meridra::projections {

struct Eqc {
  double rc = 1.0;    // radius of the true-scale parallel on the unit body
  double phi0 = 0.0;
  double m0 = 0.0;    // meridian distance of phi0 (0 on the sphere)
  engine::EnFn en;
  bool spherical = true;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
  engine::OpResult<DualXy> fwd_dual(Dual lam, Dual phi) const;
  engine::OpResult<DualXy> inv_dual(Dual x, Dual y) const;
};

struct Cea {
  double k0 = 1.0;
  double qp = 0.0;  // authalic q at the pole (0 on the sphere)
  double e = 0.0;
  double one_es = 1.0;
  std::optional<engine::Apa> apa;  // present on the ellipsoid only
  bool spherical = true;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
};

struct Tcea {
  double k0 = 1.0;
  double phi0 = 0.0;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
};

engine::OpResult<engine::OperationSetup> eqc_new(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> cea_new(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> tcea_new(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
