/*
 * Builds the two fixed errors that the frame's templates return for absent inverse or dual forms.
 */
#include "projections/frame.hpp"

namespace meridra::projections {

engine::OpError no_inverse_error() { return engine::OpError(engine::OpErrorKind::NoInverseOp); }
engine::OpError not_supported_error() { return engine::OpError(engine::OpErrorKind::NotSupported); }

}  // namespace meridra::projections
