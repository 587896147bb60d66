// Small helpers shared by the conversion and transformation constructors: the error value of a failed
// check and the packaging of a finished state into a TransformationSetup.
#pragma once

#include <memory>
#include <utility>

#include "engine/core/contexts.hpp"
#include "engine/core/op_error.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::transformations {

using SetupResult = engine::OpResult<engine::TransformationSetup>;

using engine::illegal_value;
using engine::op_error;

template <class State>
engine::TransformationSetup make_setup(State state, engine::IoUnits left, engine::IoUnits right) {
  return engine::TransformationSetup{std::make_unique<State>(std::move(state)), left, right};
}

}  // namespace meridra::transformations
