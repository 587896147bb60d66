#include "engine/compile.hpp"

namespace meridra::engine {

OpResult<Pj> operation_from_proj_string(std::string_view) { return common::Err{OpError(OpErrorKind::InvalidOp)}; }
OpResult<Pj> build_single_step(const ParamList&, const FileProvider&) {
  return common::Err{OpError(OpErrorKind::InvalidOp)};
}
OpResult<Pj> build_pipeline(const ParamList&, const FileProvider&) {
  return common::Err{OpError(OpErrorKind::InvalidOp)};
}
OpResult<Pj> create_step(std::string_view, const ParamList&, const Ellipsoid&, const FileProvider&) {
  return common::Err{OpError(OpErrorKind::InvalidOp)};
}
std::string render_step_params(const ParamList&, const Ellipsoid&) { return {}; }

}  // namespace meridra::engine
