#include "transformations/transformations/grid_pending.hpp"

namespace meridra::transformations {
namespace {

using engine::OpErrorKind;

SetupResult needs_grids(const engine::TransformationContext& ctx) {
  if (!ctx.params.has("grids")) return op_error(OpErrorKind::MissingParam);
  return op_error(OpErrorKind::FileNotFoundOrInvalid);
}

}  // namespace

SetupResult make_hgridshift(const engine::TransformationContext& ctx) { return needs_grids(ctx); }
SetupResult make_vgridshift(const engine::TransformationContext& ctx) { return needs_grids(ctx); }
SetupResult make_gridshift(const engine::TransformationContext& ctx) { return needs_grids(ctx); }
SetupResult make_xyzgridshift(const engine::TransformationContext& ctx) { return needs_grids(ctx); }

SetupResult make_deformation(const engine::TransformationContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  if (!p.has("grids")) return op_error(OpErrorKind::MissingParam);
  const bool dt = p.get_f64("dt").has_value();
  const bool t_epoch = p.get_f64("t_epoch").has_value();
  if (dt && t_epoch) return op_error(OpErrorKind::MutuallyExclusiveArgs);
  if (!dt && !t_epoch) return op_error(OpErrorKind::MissingParam);
  return op_error(OpErrorKind::FileNotFoundOrInvalid);
}

}  // namespace meridra::transformations
