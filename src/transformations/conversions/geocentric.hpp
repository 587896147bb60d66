// Geodetic <-> earth-centred cartesian coordinates on an ellipsoid ("cart" and "geocent", one operation
// under two names), and geodetic <-> geocentric latitude ("geoc"). cartesian_to_geodetic and
// geodetic_to_cartesian are shared with the topocentric, geocentric-grid and deformation operations.
#pragma once

#include "engine/core/coord_operation.hpp"
#include "engine/core/ellipsoid.hpp"
#include "transformations/setup.hpp"

namespace meridra::transformations {

// (longitude, latitude in radians, ellipsoidal height) -> (X, Y, Z) in metres.
engine::Coord3 geodetic_to_cartesian(double lam, double phi, double h, const engine::Ellipsoid& ell) noexcept;

// (X, Y, Z) -> (longitude, latitude, height): one correction step of the reduced latitude, exact to well
// below a millimetre for terrestrial heights; a separate height formula near the poles. Never fails.
engine::Coord3 cartesian_to_geodetic(double x, double y, double z, const engine::Ellipsoid& ell) noexcept;

// Shared body of "cart" and "geocent"; they differ only in their debug name.
class CartesianConversion : public engine::CoordOperation {
 public:
  explicit CartesianConversion(const engine::Ellipsoid& ell) : ell(ell) {}
  engine::Ellipsoid ell;

  engine::OpResult<engine::Coord2> fwd(engine::Coord2 c) const override;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 c) const override;
  engine::OpResult<engine::Coord3> fwd3d(engine::Coord3 c) const override;
  engine::OpResult<engine::Coord3> inv3d(engine::Coord3 c) const override;
  engine::OpResult<engine::Coord4> fwd4d(engine::Coord4 c) const override;
  engine::OpResult<engine::Coord4> inv4d(engine::Coord4 c) const override;
  void fwd_block(engine::CoordBlock& b) const override;
  void inv_block(engine::CoordBlock& b) const override;
};

struct Cart final : CartesianConversion {
  using CartesianConversion::CartesianConversion;
  std::string fmt() const override;
};

struct Geocent final : CartesianConversion {
  using CartesianConversion::CartesianConversion;
  std::string fmt() const override;
};

struct Geoc final : engine::CoordOperation {
  double one_es = 1.0;
  double rone_es = 1.0;
  double es = 0.0;
  std::string fmt() const override;
  engine::OpResult<engine::Coord4> fwd4d(engine::Coord4 c) const override;
  engine::OpResult<engine::Coord4> inv4d(engine::Coord4 c) const override;
};

// None reads a parameter or fails. cart/geocent: Radians -> Cartesian; geoc: Radians -> Radians.
SetupResult make_cart(const engine::TransformationContext& ctx);
SetupResult make_geocent(const engine::TransformationContext& ctx);
SetupResult make_geoc(const engine::TransformationContext& ctx);

}  // namespace meridra::transformations
