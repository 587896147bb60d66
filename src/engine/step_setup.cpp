/*
 * Answers every call with the error InvalidOp, reading none of its arguments.
 */
#include "engine/step_setup.hpp"

namespace meridra::engine {

OpResult<Pj> init_common_params(std::string_view, const ParamList&, const Ellipsoid&, const FileProvider&) {
  return common::Err{OpError(OpErrorKind::InvalidOp)};
}

}  // namespace meridra::engine
