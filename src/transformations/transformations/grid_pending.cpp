/*
 * Refuses to construct a defmodel operation, telling an absent model parameter apart from a model
 * file that cannot be read.
 */
#include "transformations/transformations/grid_pending.hpp"

namespace meridra::transformations {
namespace {

using engine::OpErrorKind;

}  // namespace

SetupResult make_defmodel(const engine::TransformationContext& ctx) {
  if (!ctx.params.has("model")) return op_error(OpErrorKind::MissingParam);
  return op_error(OpErrorKind::FileNotFoundOrInvalid);
}

}  // namespace meridra::transformations
