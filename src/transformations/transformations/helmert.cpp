#include "transformations/transformations/helmert.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "engine/core/angles.hpp"
#include "engine/core/debug_text.hpp"
#include "transformations/number_list.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord3;
using engine::Coord4;
using engine::IoUnits;
using engine::OpErrorKind;

Mat3 rotation_matrix(double omega, double phi, double kappa, bool exact) noexcept {
  if (!exact) {
    // Small-angle form: first order in the rotations.
    return Mat3{Vec3{1.0, -kappa, phi}, Vec3{kappa, 1.0, -omega}, Vec3{-phi, omega, 1.0}};
  }
  const double cw = std::cos(omega), sw = std::sin(omega);
  const double cp = std::cos(phi), sp = std::sin(phi);
  const double ck = std::cos(kappa), sk = std::sin(kappa);
  return Mat3{Vec3{cp * ck, -cp * sk, sp},
              Vec3{cw * sk + sw * sp * ck, cw * ck - sw * sp * sk, -sw * cp},
              Vec3{sw * sk - cw * sp * ck, sw * ck + cw * sp * sk, cw * cp}};
}

Mat3 transposed(const Mat3& m) noexcept {
  return Mat3{Vec3{m[0][0], m[1][0], m[2][0]}, Vec3{m[0][1], m[1][1], m[2][1]}, Vec3{m[0][2], m[1][2], m[2][2]}};
}

// The inverse of a small-angle matrix I + K (K skew, either convention): the adjugate over the
// determinant, which is 1 + |k|^2 for the rotation vector k. The transpose I - K would undo the forward
// only to first order in the angles, off by |k|^2 times the distance from the geocentre: decimetres at
// the earth's surface for rotations of a minute of arc.
Mat3 small_angle_inverse(const Mat3& m) noexcept {
  const auto cof = [&m](int i, int j) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
    return m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1];
  };
  const double det = m[0][0] * cof(0, 0) + m[0][1] * cof(0, 1) + m[0][2] * cof(0, 2);
  Mat3 inv{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) inv[i][j] = cof(j, i) / det;
  }
  return inv;
}

Vec3 mat_mul(const Mat3& m, const Vec3& v) noexcept {
  return Vec3{m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
              m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// A point without a time of its own: the reference epoch, or the observation epoch when one is given.
constexpr double kNoTime = std::numeric_limits<double>::infinity();

double f64_or_zero(const engine::ParamSource& p, std::string_view key) { return p.get_f64(key).value_or(0.0); }
double arcsec_or_zero(const engine::ParamSource& p, std::string_view key) {
  return f64_or_zero(p, key) * engine::kArcSecToRad;
}

}  // namespace

double Helmert::dt_of(double t) const noexcept {
  if (t_obs.has_value()) return *t_obs - t_epoch;
  return std::isfinite(t) ? t - t_epoch : t_epoch - t_epoch;
}

Mat3 Helmert::forward_matrix(double dt) const noexcept {
  const Mat3 r =
      rotation_matrix(opk_0[0] + dopk[0] * dt, opk_0[1] + dopk[1] * dt, opk_0[2] + dopk[2] * dt, exact);
  return is_position_vector ? r : transposed(r);
}

Mat3 Helmert::inverse_matrix(double dt) const noexcept {
  const Mat3 f = forward_matrix(dt);
  // The exact rotation is orthogonal: its transpose is its inverse.
  return exact ? transposed(f) : small_angle_inverse(f);
}

void Helmert::prepare() noexcept {
  // With an observation epoch every point is taken at that one time: the parameters are fixed there.
  const double dt_obs = t_obs.has_value() ? *t_obs - t_epoch : 0.0;
  const bool fixed_time = t_obs.has_value() && std::isfinite(dt_obs);
  constant_matrix_ = fixed_time || (dopk[0] == 0.0 && dopk[1] == 0.0 && dopk[2] == 0.0);
  if (constant_matrix_) {
    matrix_0_ = forward_matrix(dt_obs);
    inverse_0_ = inverse_matrix(dt_obs);
  }
  // Without rates the parameters at any epoch are those at the reference epoch: x + 0 * dt is x for every
  // finite dt (and dt stays finite while the epoch is far from the largest doubles), except that a
  // translation of -0 would turn into +0 for a positive dt, so that one keeps the general path. At a fixed
  // observation epoch the general path would compute the same at(dt_obs) for every point.
  const bool no_rates = dxyz[0] == 0.0 && dxyz[1] == 0.0 && dxyz[2] == 0.0 && dscale == 0.0 && dtheta == 0.0 &&
                        constant_matrix_ && !t_obs.has_value();
  const auto negative_zero = [](double v) { return v == 0.0 && std::signbit(v); };
  constant_epoch_ = !fourparam && (fixed_time || (no_rates && std::fabs(t_epoch) < 1e200 &&
                                                  !negative_zero(xyz_0[0]) && !negative_zero(xyz_0[1]) &&
                                                  !negative_zero(xyz_0[2])));
  if (constant_epoch_) {
    epoch_0_ = fixed_time ? at(dt_obs) : AtEpoch{xyz_0, scale_0, theta_0};
    coeffs_0_ = HelmertCoeffs{epoch_0_.t, refp, matrix_0_, inverse_0_, 1.0 + epoch_0_.sigma * 1e-6,
                              no_rotation && epoch_0_.sigma == 0.0};
  }
}

Helmert::AtEpoch Helmert::at(double dt) const noexcept {
  return AtEpoch{Vec3{xyz_0[0] + dxyz[0] * dt, xyz_0[1] + dxyz[1] * dt, xyz_0[2] + dxyz[2] * dt},
                 scale_0 + dscale * dt, theta_0 + dtheta * dt};
}

inline Vec3 Helmert::forward_at(const AtEpoch& e, const Mat3& matrix, const Vec3& x) const noexcept {
  const auto& [t, sigma, theta] = e;
  if (fourparam) {
    const double c = std::cos(theta), s = std::sin(theta);
    return Vec3{xyz_0[0] + sigma * (c * x[0] + s * x[1]), xyz_0[1] + sigma * (-s * x[0] + c * x[1]), x[2]};
  }
  if (no_rotation && sigma == 0.0) return Vec3{x[0] + t[0], x[1] + t[1], x[2] + t[2]};
  const double m = 1.0 + sigma * 1e-6;
  const Vec3 r = mat_mul(matrix, Vec3{x[0] - refp[0], x[1] - refp[1], x[2] - refp[2]});
  return Vec3{t[0] + m * r[0], t[1] + m * r[1], t[2] + m * r[2]};
}

inline Vec3 Helmert::inverse_at(const AtEpoch& e, const Mat3& inverse, const Vec3& x) const noexcept {
  const auto& [t, sigma, theta] = e;
  if (fourparam) {
    const double c = std::cos(theta), s = std::sin(theta);
    const double dx = x[0] - xyz_0[0], dy = x[1] - xyz_0[1];
    return Vec3{(c * dx - s * dy) / sigma, (s * dx + c * dy) / sigma, x[2]};
  }
  if (no_rotation && sigma == 0.0) return Vec3{x[0] - t[0], x[1] - t[1], x[2] - t[2]};
  const double m = 1.0 + sigma * 1e-6;
  const Vec3 r = mat_mul(inverse, Vec3{(x[0] - t[0]) / m, (x[1] - t[1]) / m, (x[2] - t[2]) / m});
  return Vec3{refp[0] + r[0], refp[1] + r[1], refp[2] + r[2]};
}

Vec3 Helmert::forward(const Vec3& x, double dt) const noexcept {
  if (constant_matrix_) return forward_at(constant_epoch_ ? epoch_0_ : at(dt), matrix_0_, x);
  return forward_at(constant_epoch_ ? epoch_0_ : at(dt), forward_matrix(dt), x);
}

Vec3 Helmert::inverse(const Vec3& x, double dt) const noexcept {
  if (constant_matrix_) return inverse_at(constant_epoch_ ? epoch_0_ : at(dt), inverse_0_, x);
  return inverse_at(constant_epoch_ ? epoch_0_ : at(dt), inverse_matrix(dt), x);
}

engine::OpResult<Coord3> Helmert::fwd3d(Coord3 c) const {
  const Vec3 r = forward(Vec3{c.x, c.y, c.z}, dt_of(kNoTime));
  return Coord3{r[0], r[1], r[2]};
}
engine::OpResult<Coord3> Helmert::inv3d(Coord3 c) const {
  const Vec3 r = inverse(Vec3{c.x, c.y, c.z}, dt_of(kNoTime));
  return Coord3{r[0], r[1], r[2]};
}
engine::OpResult<Coord4> Helmert::fwd4d(Coord4 c) const {
  const Vec3 r = forward(Vec3{c.x, c.y, c.z}, dt_of(c.t));
  return Coord4{r[0], r[1], r[2], c.t};
}
engine::OpResult<Coord4> Helmert::inv4d(Coord4 c) const {
  const Vec3 r = inverse(Vec3{c.x, c.y, c.z}, dt_of(c.t));
  return Coord4{r[0], r[1], r[2], c.t};
}

// The block forms: at a constant epoch the kernels, which evaluate forward_at and inverse_at in the same
// order; otherwise the point formulas in one loop, without a call and a result per point.
namespace {

template <class General>
void each_point(engine::CoordBlock& b, General general) {
  for (std::size_t i = 0; i < b.n; ++i) {
    if (!b.active(i)) continue;
    const Vec3 r = general(Vec3{b.x[i], b.y[i], b.z[i]}, b.t[i]);
    b.x[i] = r[0], b.y[i] = r[1], b.z[i] = r[2];
  }
}

const std::uint8_t* states_of(const engine::CoordBlock& b) { return reinterpret_cast<const std::uint8_t*>(b.state); }

}  // namespace

void Helmert::fwd_block(engine::CoordBlock& b) const {
  if (constant_epoch_) return kHelmertLevels.for_block(b.n).fwd(coeffs_0_, b.x, b.y, b.z, states_of(b), b.n);
  each_point(b, [this](const Vec3& v, double t) { return forward(v, dt_of(t)); });
}

void Helmert::inv_block(engine::CoordBlock& b) const {
  if (constant_epoch_) return kHelmertLevels.for_block(b.n).inv(coeffs_0_, b.x, b.y, b.z, states_of(b), b.n);
  each_point(b, [this](const Vec3& v, double t) { return inverse(v, dt_of(t)); });
}

std::string Helmert::fmt() const {
  return engine::DebugText("Helmert")
      .field("xyz_0", xyz_0)
      .field("dxyz", dxyz)
      .field("refp", refp)
      .field("opk_0", opk_0)
      .field("dopk", dopk)
      .field("scale_0", scale_0)
      .field("dscale", dscale)
      .field("theta_0", theta_0)
      .field("dtheta", dtheta)
      .field("t_epoch", t_epoch)
      .field("no_rotation", no_rotation)
      .field("exact", exact)
      .field("fourparam", fourparam)
      .field("is_position_vector", is_position_vector)
      .str();
}

SetupResult make_helmert(const engine::TransformationContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  Helmert op;
  op.xyz_0 = {f64_or_zero(p, "x"), f64_or_zero(p, "y"), f64_or_zero(p, "z")};
  op.opk_0 = {arcsec_or_zero(p, "rx"), arcsec_or_zero(p, "ry"), arcsec_or_zero(p, "rz")};
  op.exact = p.get_bool("exact");

  op.fourparam = p.has("theta");
  if (op.fourparam) op.theta_0 = f64_or_zero(p, "theta") * engine::kArcSecToRad;
  op.scale_0 = op.fourparam ? 1.0 : 0.0;
  if (p.has("s")) {
    op.scale_0 = f64_or_zero(p, "s");
    // The factor 1 + s * 1e-6 must stay positive; the planar form's factor must not vanish.
    if (op.scale_0 <= -1000000.0 || (op.fourparam && op.scale_0 == 0.0)) {
      return op_error(OpErrorKind::IllegalArgValue);
    }
  }

  op.dxyz = {f64_or_zero(p, "dx"), f64_or_zero(p, "dy"), f64_or_zero(p, "dz")};
  op.dopk = {arcsec_or_zero(p, "drx"), arcsec_or_zero(p, "dry"), arcsec_or_zero(p, "drz")};
  op.dtheta = arcsec_or_zero(p, "dtheta");
  op.dscale = f64_or_zero(p, "ds");
  op.t_epoch = f64_or_zero(p, "t_epoch");
  // The observation epoch of every point: a value that does not read is refused rather than ignored.
  if (p.has("t_obs")) {
    op.t_obs = p.get_f64("t_obs");
    if (!op.t_obs.has_value() || !std::isfinite(*op.t_obs)) return op_error(OpErrorKind::IllegalArgValue);
  }

  if (p.get_bool("transpose")) return op_error(OpErrorKind::IllegalArgValue);

  const bool has_towgs84 = p.has("towgs84");
  if (has_towgs84) {
    const std::optional<std::vector<double>> list = parse_number_list(p.get_str("towgs84").value_or(""));
    if (!list || (list->size() != 3 && list->size() != 7)) return op_error(OpErrorKind::IllegalArgValue);
    const std::vector<double>& v = *list;
    op.xyz_0 = {v[0], v[1], v[2]};
    if (v.size() == 7) {
      op.opk_0 = {v[3] * engine::kArcSecToRad, v[4] * engine::kArcSecToRad, v[5] * engine::kArcSecToRad};
      op.scale_0 = v[6];
    }
  }

  op.no_rotation = op.opk_0[0] == 0.0 && op.opk_0[1] == 0.0 && op.opk_0[2] == 0.0 && op.dopk[0] == 0.0 &&
                   op.dopk[1] == 0.0 && op.dopk[2] == 0.0;
  if (!op.no_rotation) {
    const std::optional<std::string> convention = p.get_str("convention");
    if (!convention) return op_error(OpErrorKind::MissingParam);
    if (*convention == "position_vector") {
      op.is_position_vector = true;
    } else if (*convention == "coordinate_frame") {
      // A towgs84 list is defined in the position-vector convention.
      if (has_towgs84) return op_error(OpErrorKind::IllegalArgValue);
      op.is_position_vector = false;
    } else {
      return op_error(OpErrorKind::IllegalArgValue);
    }
  }
  op.prepare();
  const IoUnits units = op.fourparam ? IoUnits::Projected : IoUnits::Cartesian;
  return make_setup(std::move(op), units, units);
}

SetupResult make_molobadekas(const engine::TransformationContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  const Vec3 shift{f64_or_zero(p, "x"), f64_or_zero(p, "y"), f64_or_zero(p, "z")};
  Helmert op;
  op.opk_0 = {arcsec_or_zero(p, "rx"), arcsec_or_zero(p, "ry"), arcsec_or_zero(p, "rz")};
  op.exact = p.get_bool("exact");
  op.scale_0 = f64_or_zero(p, "s");

  const std::optional<std::string> convention = p.get_str("convention");
  if (!convention) return op_error(OpErrorKind::MissingParam);
  if (*convention == "coordinate_frame") {
    op.is_position_vector = false;
  } else if (*convention == "position_vector") {
    op.is_position_vector = true;
  } else {
    return op_error(OpErrorKind::IllegalArgValue);
  }

  op.refp = {f64_or_zero(p, "px"), f64_or_zero(p, "py"), f64_or_zero(p, "pz")};
  op.xyz_0 = {shift[0] + op.refp[0], shift[1] + op.refp[1], shift[2] + op.refp[2]};
  op.no_rotation = false;  // always the full formula about the reference point
  op.prepare();
  return make_setup(std::move(op), IoUnits::Cartesian, IoUnits::Cartesian);
}

}  // namespace meridra::transformations
