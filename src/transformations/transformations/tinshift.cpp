/*
 * Runs points through a triangulated index that make_tinshift loads and moves into the operation.
 * Each direction has its own lookup in the index, and a lookup without a result becomes an error
 * instead of an unshifted point.
 */
#include "transformations/transformations/tinshift.hpp"

#include "engine/core/debug_text.hpp"

namespace meridra::transformations {

using engine::Coord4;
using engine::OpErrorKind;

std::string TinShiftTransform::fmt() const {
  return engine::DebugText("TinShiftTransform").raw("index", index.debug()).str();
}

engine::OpResult<Coord4> TinShiftTransform::fwd4d(Coord4 c) const {
  const auto r = index.forward(c.x, c.y, c.z);
  if (!r) return op_error(OpErrorKind::OutsideGrid);
  // The index sees no time, so t is carried over from the input.
  return Coord4{r->x, r->y, r->z, c.t};
}

engine::OpResult<Coord4> TinShiftTransform::inv4d(Coord4 c) const {
  const auto r = index.inverse(c.x, c.y, c.z);
  if (!r) return op_error(OpErrorKind::OutsideGrid);
  return Coord4{r->x, r->y, r->z, c.t};
}

SetupResult make_tinshift(const engine::TransformationContext& ctx) {
  // The name is used whole: no splitting at commas, no optional-grid "@", no search path.
  auto name = ctx.params.get_str("grids");
  // "file" is consulted only when "grids" is absent.
  if (!name) name = ctx.params.get_str("file");
  if (!name) return op_error(OpErrorKind::MissingParam);
  const auto bytes = ctx.files.get(*name);
  if (!bytes) return op_error(OpErrorKind::FileNotFoundOrInvalid);
  // A failed load ends the setup here with the loader's own error.
  MERIDRA_TRY(auto index, grids::load_tin_shift(*bytes));
  TinShiftTransform op;
  op.index = std::move(index);
  return make_setup(std::move(op), engine::IoUnits::Whatever, engine::IoUnits::Whatever);
}

}  // namespace meridra::transformations
