// Pipeline text: joining step texts into a pipeline, inverting a step or a pipeline, and the CRS-to-CRS
// pipeline through the two datums' towgs84 shifts. Pure functions, safe on any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "crs/crs.hpp"
#include "crs/factory/compiled_operation.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

// Empty texts are dropped; no step left gives the noop pipeline.
std::string pipeline_from_steps(const std::vector<std::string>& steps);
// Adds or removes one "+inv" (on a pipeline: in front of its first "+step").
std::string invert_step_text(std::string_view text);
// The chain reversed, every text inverted.
std::vector<std::string> invert_step_texts(const std::vector<std::string>& steps);

// Kind Other when either CRS has no geodetic base; otherwise the engine's compile result.
engine::OpResult<CompiledOperation> crs_to_crs_pipeline(const Crs& source, const Crs& target);

}  // namespace meridra::crs
