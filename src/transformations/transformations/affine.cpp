/*
 * Applies a 3 by 3 matrix plus an offset to the spatial components, and a separate scale and
 * offset to time. The inverse matrix is worked out once by derive_inverse, which must run after
 * the matrix and tscale are set, and the inverse methods depend on its invertible flag. The same
 * state also serves plain geographic offsets, built without that step.
 */
#include "transformations/transformations/affine.hpp"

#include "engine/core/angles.hpp"
#include "engine/core/debug_text.hpp"
#include "transformations/number_list.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord2;
using engine::Coord3;
using engine::Coord4;
using engine::OpErrorKind;

}  // namespace

// Inverts by cofactors: each r entry is a signed 2 by 2 minor of the transposed matrix, divided by
// the determinant. With a diagonal of 2, 4, 1 and zeros elsewhere, det is 8, r11 = 4 / 8 = 0.5,
// r22 = 2 / 8 = 0.25 and r33 = 8 / 8 = 1.
void Affine::derive_inverse() noexcept {
  const double det = s11 * (s22 * s33 - s23 * s32) - s12 * (s21 * s33 - s23 * s31) + s13 * (s21 * s32 - s22 * s31);
  // A NaN counts as non-zero for both tests.
  invertible = !(tscale == 0.0) && !(det == 0.0);
  if (!invertible) {
    // Identity values avoid a division by zero; the inverse methods return an error before they
    // would use them.
    r11 = 1, r12 = 0, r13 = 0, r21 = 0, r22 = 1, r23 = 0, r31 = 0, r32 = 0, r33 = 1;
    rev_tscale = 1;
    return;
  }
  rev_tscale = 1.0 / tscale;
  r11 = (s22 * s33 - s23 * s32) / det;
  r12 = -(s12 * s33 - s13 * s32) / det;
  r13 = (s12 * s23 - s13 * s22) / det;
  r21 = -(s21 * s33 - s23 * s31) / det;
  r22 = (s11 * s33 - s13 * s31) / det;
  r23 = -(s11 * s23 - s13 * s21) / det;
  r31 = (s21 * s32 - s22 * s31) / det;
  r32 = -(s11 * s32 - s12 * s31) / det;
  r33 = (s11 * s22 - s12 * s21) / det;
}

std::string Affine::fmt() const {
  return engine::DebugText("Affine")
      .field("xoff", xoff).field("yoff", yoff).field("zoff", zoff).field("toff", toff)
      .field("s11", s11).field("s12", s12).field("s13", s13)
      .field("s21", s21).field("s22", s22).field("s23", s23)
      .field("s31", s31).field("s32", s32).field("s33", s33)
      .field("tscale", tscale)
      .field("r11", r11).field("r12", r12).field("r13", r13)
      .field("r21", r21).field("r22", r22).field("r23", r23)
      .field("r31", r31).field("r32", r32).field("r33", r33)
      .field("rev_tscale", rev_tscale)
      .field("invertible", invertible)
      .str();
}

engine::OpResult<Coord2> Affine::fwd(Coord2 c) const {
  // Equals the first two components of fwd3d at height 0. The products with 0.0 still matter for a
  // non-finite s13 or s23, which gives NaN as it does there.
  return Coord2{xoff + s11 * c.x + s12 * c.y + s13 * 0.0, yoff + s21 * c.x + s22 * c.y + s23 * 0.0};
}

engine::OpResult<Coord3> Affine::fwd3d(Coord3 c) const {
  return Coord3{xoff + s11 * c.x + s12 * c.y + s13 * c.z, yoff + s21 * c.x + s22 * c.y + s23 * c.z,
                zoff + s31 * c.x + s32 * c.y + s33 * c.z};
}

engine::OpResult<Coord4> Affine::fwd4d(Coord4 c) const {
  MERIDRA_TRY(Coord3 r, fwd3d(Coord3{c.x, c.y, c.z}));
  return Coord4{r.x, r.y, r.z, toff + tscale * c.t};
}

engine::OpResult<Coord2> Affine::inv(Coord2 c) const {
  if (!invertible) return op_error(OpErrorKind::NoInverseOp);
  // The height in the target frame is taken as 0, so zoff still acts through r13 and r23.
  const double dx = c.x - xoff, dy = c.y - yoff, dz = 0.0 - zoff;
  return Coord2{r11 * dx + r12 * dy + r13 * dz, r21 * dx + r22 * dy + r23 * dz};
}

engine::OpResult<Coord3> Affine::inv3d(Coord3 c) const {
  if (!invertible) return op_error(OpErrorKind::NoInverseOp);
  const double dx = c.x - xoff, dy = c.y - yoff, dz = c.z - zoff;
  return Coord3{r11 * dx + r12 * dy + r13 * dz, r21 * dx + r22 * dy + r23 * dz, r31 * dx + r32 * dy + r33 * dz};
}

engine::OpResult<Coord4> Affine::inv4d(Coord4 c) const {
  // inv3d makes the invertible check for this method too, so rev_tscale is used just when it was
  // really derived.
  MERIDRA_TRY(Coord3 r, inv3d(Coord3{c.x, c.y, c.z}));
  return Coord4{r.x, r.y, r.z, (c.t - toff) * rev_tscale};
}

SetupResult make_affine(const engine::TransformationContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  auto num = [&p](std::string_view key, double fallback) { return p.get_f64(key).value_or(fallback); };
  Affine op;
  op.xoff = num("xoff", 0);
  op.yoff = num("yoff", 0);
  op.zoff = num("zoff", 0);
  // toff wins over tshift when both are given; with neither the offset is 0.
  op.toff = p.get_f64("toff").value_or(num("tshift", 0));
  op.s11 = num("s11", 1), op.s12 = num("s12", 0), op.s13 = num("s13", 0);
  op.s21 = num("s21", 0), op.s22 = num("s22", 1), op.s23 = num("s23", 0);
  op.s31 = num("s31", 0), op.s32 = num("s32", 0), op.s33 = num("s33", 1);
  op.tscale = num("tscale", 1);
  op.derive_inverse();
  return make_setup(std::move(op), engine::IoUnits::Whatever, engine::IoUnits::Whatever);
}

// Sets offsets alone; the matrix, its inverse and the time terms keep the values an Affine starts
// with. dlon and dlat are in arc seconds, so 3600 gives one degree, about 0.01745 radians, while
// dh is added unconverted.
SetupResult make_geogoffset(const engine::TransformationContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  Affine op;
  op.xoff = p.get_f64("dlon").value_or(0.0) * engine::kArcSecToRad;
  op.yoff = p.get_f64("dlat").value_or(0.0) * engine::kArcSecToRad;
  op.zoff = p.get_f64("dh").value_or(0.0);
  return make_setup(std::move(op), engine::IoUnits::Radians, engine::IoUnits::Radians);
}

}  // namespace meridra::transformations
