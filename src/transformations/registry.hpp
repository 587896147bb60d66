// The conversion and transformation registry: an operation keyword to a built operation with its unit
// kinds, and the per-thread coordinate stack that the push and pop conversions use.
#pragma once

#include <string_view>

#include "engine/contexts.hpp"
#include "engine/operation_setup.hpp"

namespace meridra::transformations {

// Conversions first, then transformations. Kind 0 ("invalid PROJ string syntax or operation") when
// neither group knows the keyword; a constructor's own error is returned unchanged.
engine::OpResult<engine::TransformationSetup> transformation_by_name(std::string_view keyword,
                                                                     const engine::TransformationContext& ctx);

// The calling thread's stack of frames, each with four value stacks (one per coordinate component).
// Every pipeline run enters a fresh frame before its first step and leaves it when it ends.
class CoordStack {
 public:
  // Pushes a fresh, empty frame onto the calling thread's stack.
  static void enter();
  // Discards the top frame with any values left on it; the bottom frame is never discarded.
  static void leave();
};

// Enters a CoordStack frame for its lifetime.
class CoordStackFrame {
 public:
  CoordStackFrame() { CoordStack::enter(); }
  ~CoordStackFrame() { CoordStack::leave(); }
  CoordStackFrame(const CoordStackFrame&) = delete;
  CoordStackFrame& operator=(const CoordStackFrame&) = delete;
};

}  // namespace meridra::transformations
