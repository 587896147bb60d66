// Placeholder registry until the conversions and transformations land: knows no keyword.
#include "transformations/registry.hpp"

namespace meridra::transformations {

engine::OpResult<engine::TransformationSetup> transformation_by_name(std::string_view,
                                                                     const engine::TransformationContext&) {
  return common::Err{engine::OpError(engine::OpErrorKind::InvalidOp)};
}

void CoordStack::enter() {}
void CoordStack::leave() {}

}  // namespace meridra::transformations
