// The transverse Mercator family ("tmerc", "etmerc", "utm"): the exact Poder/Engsager algorithm (Krüger
// series of order 6 through the conformal latitude), the Evenden/Snyder power series, the closed spherical
// formulas, and the automatic choice between exact and series per point. All states compute on the unit
// ellipsoid (Radians -> Classic) and are immutable; any number of threads may use one at once.
#pragma once

#include <array>
#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/dual.hpp"
#include "engine/core/ellipsoid.hpp"
#include "engine/core/operation_setup.hpp"
#include "engine/core/series/meridian.hpp"
#include "projections/tmerc_batch.hpp"

namespace meridra::projections {

enum class TmercAlgorithm { EvendenSnyder, PoderEngsager, Auto };

struct ExactTmerc : ExactTmercCoeffs {

  static engine::OpResult<ExactTmerc> create(const engine::Ellipsoid& ellipsoid, double phi0, double k0);
  std::string fmt() const;
  // A point runs the block kernel as a block of one, so both give the same bits.
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
  engine::OpResult<engine::DualPair> inv_dual(engine::Dual x, engine::Dual y) const;
  // In place on n points; failed[i] is set for an active point outside the domain (state 0 is active).
  void fwd_block(double* x, double* y, std::uint8_t* state, std::size_t n, std::uint8_t* failed) const;
  void inv_block(double* x, double* y, std::uint8_t* state, std::size_t n, std::uint8_t* failed) const;
  static engine::OpError block_error();
};

struct ApproxTmerc {
  double es = 0;
  double k0 = 0;
  double esp = 0;  // es/(1 - es)
  double ml0 = 0;  // meridian distance of the latitude of origin
  engine::EnFn en;

  static engine::OpResult<ApproxTmerc> create(const engine::Ellipsoid& ellipsoid, double phi0, double k0);
  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
  engine::OpResult<engine::DualPair> inv_dual(engine::Dual x, engine::Dual y) const;
};

struct SphericalTmerc {
  double k0 = 0;       // scale on the central meridian
  double half_k0 = 0;  // k0/2, the factor of the logarithm of the easting
  double phi0 = 0;

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
  engine::OpResult<engine::DualPair> fwd_dual(engine::Dual lam, engine::Dual phi) const;
  engine::OpResult<engine::DualPair> inv_dual(engine::Dual x, engine::Dual y) const;
};

// The series within 3 degrees of the central meridian (forward) or inside the parabola
// |x| <= 0.053 - 0.022 y^2 (inverse), the exact algorithm elsewhere.
struct AutoTmerc {
  ApproxTmerc approx;
  ExactTmerc exact;

  static engine::OpResult<AutoTmerc> create(const engine::Ellipsoid& ellipsoid, double phi0, double k0);
  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
  engine::OpResult<engine::DualPair> inv_dual(engine::Dual x, engine::Dual y) const;
};

// The constructors the cylindrical dispatcher calls.
engine::OpResult<engine::OperationSetup> tmerc_new(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> etmerc_new(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> utm_new(const engine::ProjectionContext& ctx);
// The UTM zone (1 to 60) of a "utm" step's parameters: its "zone", else the zone of its "lon_0" (the zone
// of the meridian 0, 31, when neither is given). Kind IllegalArgValue naming a "zone" that is no zone.
engine::OpResult<int> utm_zone(const engine::ParamSource& params);

}  // namespace meridra::projections
