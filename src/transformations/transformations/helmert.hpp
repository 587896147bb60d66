// "helmert" and "molobadekas": similarity transformations of earth-centred cartesian coordinates between
// datums (translation, three small rotations, scale change), with optional rates for time-dependent
// (15-parameter) forms, both rotation conventions, a towgs84 list form and a 4-parameter planar form.
// Molodensky-Badekas rotates and scales about a reference point.
#pragma once

#include <array>
#include <optional>

#include "engine/core/coord_operation.hpp"
#include "transformations/transformations/helmert_batch.hpp"
#include "transformations/setup.hpp"

namespace meridra::transformations {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

struct Helmert final : engine::CoordOperation {
  Vec3 xyz_0{};   // translation at the reference epoch (metres); plus refp for molobadekas
  Vec3 dxyz{};    // translation rates (metres per year)
  Vec3 refp{};    // rotation point of molobadekas (metres)
  Vec3 opk_0{};   // rotations about X, Y, Z at the reference epoch (radians)
  Vec3 dopk{};    // rotation rates (radians per year)
  double scale_0 = 0;  // ppm; in the 4-parameter form the scale factor itself
  double dscale = 0;   // ppm per year
  double theta_0 = 0;  // planar rotation of the 4-parameter form (radians)
  double dtheta = 0;   // radians per year
  double t_epoch = 0;  // reference epoch (decimal year)
  // The observation epoch of every point (decimal year), when given: it stands in for the points' own time.
  std::optional<double> t_obs;
  bool no_rotation = false;
  bool exact = false;
  bool fourparam = false;
  bool is_position_vector = false;

  std::string fmt() const override;
  engine::OpResult<engine::Coord3> fwd3d(engine::Coord3 c) const override;
  engine::OpResult<engine::Coord3> inv3d(engine::Coord3 c) const override;
  engine::OpResult<engine::Coord4> fwd4d(engine::Coord4 c) const override;
  engine::OpResult<engine::Coord4> inv4d(engine::Coord4 c) const override;
  void fwd_block(engine::CoordBlock& b) const override;
  void inv_block(engine::CoordBlock& b) const override;

  // The matrix the forward applies at time offset dt (R, or its transpose in the coordinate-frame
  // convention).
  Mat3 forward_matrix(double dt) const noexcept;
  // Its inverse, which the inverse applies: the transpose of the exact rotation, the inverse of the
  // small-angle matrix itself (not its transpose), so that the inverse undoes the forward to rounding.
  Mat3 inverse_matrix(double dt) const noexcept;
  // Fixes the matrix (and, without any rate, the translation and scale) at the reference epoch when no
  // rate makes them depend on time, or all of them at the observation epoch when one is given; call once
  // the fields are final.
  void prepare() noexcept;

 private:
  struct AtEpoch {
    Vec3 t;        // translation
    double sigma;  // scale change (ppm), or the planar scale factor
    double theta;  // planar rotation
  };
  AtEpoch at(double dt) const noexcept;
  Vec3 forward(const Vec3& x, double dt) const noexcept;
  Vec3 inverse(const Vec3& x, double dt) const noexcept;
  // The formulas with the parameters of one epoch and the forward or inverse matrix of that epoch.
  Vec3 forward_at(const AtEpoch& e, const Mat3& matrix, const Vec3& x) const noexcept;
  Vec3 inverse_at(const AtEpoch& e, const Mat3& inverse, const Vec3& x) const noexcept;
  double dt_of(double t) const noexcept;
  bool constant_matrix_ = false;
  bool constant_epoch_ = false;
  Mat3 matrix_0_{};
  Mat3 inverse_0_{};
  AtEpoch epoch_0_{};
  HelmertCoeffs coeffs_0_{};  // for the kernels, when the epoch is constant
};

// Kind MissingParam for a missing `convention` where rotations need one; kind IllegalArgValue for a bad `s`, a true
// `transpose`, a malformed `towgs84`, an unknown convention, or "coordinate_frame" with `towgs84`. Units Cartesian
// both sides; Projected both sides in the 4-parameter (`theta`) form.
SetupResult make_helmert(const engine::TransformationContext& ctx);
// `convention` always required (kind MissingParam, or IllegalArgValue for a bad value). Units Cartesian both sides.
SetupResult make_molobadekas(const engine::TransformationContext& ctx);

}  // namespace meridra::transformations
