// Step set-up: one operation keyword and its parameters to one built step. Reads the common parameters,
// builds the operation through the projection registry (then the transformation registry), and fills
// every field of the Pj.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/file_provider.hpp"
#include "engine/core/param_list.hpp"
#include "engine/core/pj.hpp"

namespace meridra::engine {

// Whether the projection or the transformation registry knows the keyword.
bool is_operation_keyword(std::string_view keyword);

// Kind InvalidOp naming the keyword when neither registry knows it.
OpResult<Pj> init_common_params(std::string_view keyword, const ParamList& params, const Ellipsoid& ellipsoid,
                                const FileProvider& files);

// What a projection's set-up took from its parameters: the keys its constructor asked for (present or
// not, each once, in the order asked), of those the ones it read as angles and as numbers, which of the
// values the frame hands it it read (latitude of origin, scale, central meridian, false origin), and the
// common values it fixed itself (the central meridian of a UTM zone, the origin of UPS), which the text's
// lon_0, lat_0, k_0, x_0 or y_0 then no longer give.
struct ProjectionTrace {
  std::vector<std::string> asked;
  std::vector<std::string> asked_angles;
  std::vector<std::string> asked_numbers;
  bool phi0_read = false;
  bool k0_read = false;
  // The central meridian and false origin, as the frame hands them to the constructor (most projections
  // leave them to the frame).
  bool lam0_read = false;
  bool x0_read = false;
  bool y0_read = false;
  bool lam0_fixed = false;
  bool phi0_fixed = false;
  bool k0_fixed = false;
  bool x0_fixed = false;
  bool y0_fixed = false;
};

// The step of a projection keyword as init_common_params sets it up, with what the set-up read noted in
// `trace`. Kind InvalidOp for a keyword no projection has.
OpResult<Pj> init_projection_traced(std::string_view keyword, const ParamList& params, const Ellipsoid& ellipsoid,
                                    ProjectionTrace& trace);

}  // namespace meridra::engine
