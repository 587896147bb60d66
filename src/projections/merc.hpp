// Normal-aspect cylindrical projections whose northing is the isometric latitude: Mercator ("merc"),
// Web Mercator ("webmerc": spherical formulas on the semi-major axis) and Tobler-Mercator ("tobmerc").
// States are immutable after construction; const methods may be called from many threads.
#pragma once

#include "projections/projection_support.hpp"

namespace meridra::projections {

struct Merc {
  double k0 = 1.0;  // scale on the equator once the true-scale latitude is applied
  double e = 0.0;
  bool spherical = true;
  engine::ConformalInverse conformal;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
  engine::OpResult<DualXy> fwd_dual(Dual lam, Dual phi) const;
  engine::OpResult<DualXy> inv_dual(Dual x, Dual y) const;
};

struct WebMerc {
  double k0 = 1.0;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
};

struct Tobmerc {
  double k0 = 1.0;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
};

engine::OpResult<engine::OperationSetup> merc_new(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> webmerc_new(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> tobmerc_new(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
