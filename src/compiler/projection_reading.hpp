// What a projection text computes with: the step its set-up builds, and which of the text's entries the
// result depends on. A CRS's writers use it to state every parameter the projection reads and nothing it
// ignores: "+lonc" means nothing to the transverse Mercator, "+LAT_0" nothing to any projection (keys are
// compared as written), and UTM's "+lon_0" counts only when no "+zone" is given. One set-up tells it all:
// the constructor's own reads are traced, so no value needs to be tried twice.
// Pure; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "compiler/step_setup.hpp"
#include "engine/core/ellipsoid.hpp"
#include "engine/core/op_error.hpp"
#include "engine/core/param_list.hpp"
#include "engine/core/pj.hpp"

namespace meridra::engine {

struct ProjectionReading {
  Pj step;                        // the projection as set up, without the text's axis or datum steps
  ProjectionTrace trace;          // what its set-up asked for and the common values it fixed
  std::vector<std::string> keys;  // keys of the entries the result depends on, in text order, once each
};

// `params` is one step, "proj" naming the projection keyword, with its parameters and figure. An entry
// counts when the projection's constructor asks for it, when the step frame applies it (lon_0, x_0, y_0,
// z_0, over, geoc, lon_wrap, unless the projection fixes the value itself), when it chooses the sphere the
// figure becomes (R_A ...), and, for lat_0 and the scale (k_0, else k), which the frame hands to the
// constructor, when the constructor reads the value. Kind InvalidOp for a keyword no projection has; the
// set-up's own error when the parameters do not set one up.
OpResult<ProjectionReading> read_projection(const ParamList& params);
OpResult<ProjectionReading> read_projection(std::string_view text);
// As read_projection of `params` with the figure `figure` added, without writing the figure out and
// reading it back (`params` then names none).
OpResult<ProjectionReading> read_projection(const ParamList& params, const Ellipsoid& figure);

// The step alone, as read_projection sets it up.
OpResult<Pj> set_up_projection(const ParamList& params);
OpResult<Pj> set_up_projection(std::string_view text);
OpResult<Pj> set_up_projection(const ParamList& params, const Ellipsoid& figure);

}  // namespace meridra::engine
