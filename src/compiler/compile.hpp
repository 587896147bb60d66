// Compiling operation text ("+proj=utm +zone=32", "+proj=pipeline +step ... +step +inv ...") into one
// runnable Pj. Each call is independent and thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/file_provider.hpp"
#include "engine/core/io_units.hpp"
#include "engine/core/param_list.hpp"
#include "engine/core/pj.hpp"

namespace meridra::engine {

OpResult<Pj> operation_from_proj_string(std::string_view text);

// A compiled text with the units its two ends take and give when it is applied forward. A pipeline's
// left and right already say that (its own "+inv" included); a single step's describe the operation
// itself, so an inverted step ("+inv", "+inverted") takes at its input end what the operation gives.
struct CompiledProgram {
  Pj operation;
  IoUnits input = IoUnits::Whatever;
  IoUnits output = IoUnits::Whatever;
};
OpResult<CompiledProgram> program_from_proj_string(std::string_view text);

OpResult<Pj> build_single_step(const ParamList& tokens, const FileProvider& files);
OpResult<Pj> build_pipeline(const ParamList& tokens, const FileProvider& files);
// One step, rewritten first into an inner pipeline when it carries datum, grid or axis parameters.
OpResult<Pj> create_step(std::string_view keyword, const ParamList& params, const Ellipsoid& ellipsoid,
                         const FileProvider& files);
// The step's own entries (without ellipsoid, datum, grid, axis and inversion keys), then +a and +es.
std::string render_step_params(const ParamList& params, const Ellipsoid& ellipsoid);

}  // namespace meridra::engine
