// Normal-aspect cylindrical projections whose northing is the isometric latitude: Mercator ("merc"),
// Web Mercator ("webmerc": spherical formulas on the semi-major axis) and Tobler-Mercator ("tobmerc").
// States are immutable after construction; const methods may be called from many threads.
#pragma once

#include "projections/merc_batch.hpp"
#include "projections/projection_support.hpp"

namespace meridra::projections {

// Points run the kernels of merc_batch.hpp, alone or in blocks; only the inverse on an ellipsoid flatter
// than the conformal series serves solves for the latitude point by point.
struct Merc {
  double k0 = 1.0;  // scale on the equator once the true-scale latitude is applied
  double e = 0.0;
  bool spherical = true;
  engine::ConformalInverse conformal;
  MercCoeffs kernel;  // k0, e and the conformal series, as the kernels read them

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
  void fwd_block(double* x, double* y, std::uint8_t* state, std::size_t n, std::uint8_t* failed) const;
  void inv_block(double* x, double* y, std::uint8_t* state, std::size_t n, std::uint8_t* failed) const;
  static engine::OpError block_error();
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
