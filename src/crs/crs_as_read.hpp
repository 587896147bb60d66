// A CRS as a reader made it, with the projection the reader set up on the way. Reading a PROJ string sets
// its projection up once, to learn which entries it computes with; the check that a transformation can use
// the CRS (crs/factory/usable_crs.hpp) sets the same projection up again, and may take the reader's success
// for its own where the CRS still holds exactly what the reader set up. Plain data.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crs/crs.hpp"
#include "engine/core/param_list.hpp"

namespace meridra::crs {

// A projection that was set up without error: from `step` ("proj" naming the keyword, then the projection's
// entries, as conversion_step_params lists a conversion's), on the figure of the built-in ellipsoid named
// `figure` as that table gives it (its semi-major axis and eccentricity unchanged, no shape key applied).
// `depends_on` holds the keys whose entries the result may hang on: those the projection's constructor
// asked for or took from the frame (lat_0, the scale, lon_0, x_0, y_0), those the frame applies, the key
// of the sphere chosen. An entry of any other key could be absent and the same projection set up.
struct ProjectionSetUp {
  engine::ParamList step;
  std::string figure;
  std::shared_ptr<const std::vector<std::string>> depends_on;  // never null
};

struct CrsAsRead {
  Crs crs;
  // The set-up of the CRS's own projection, where the reader made one that succeeded on a built-in figure;
  // none otherwise (a WKT, a database record, a figure of numbers).
  std::optional<ProjectionSetUp> projection;
};

}  // namespace meridra::crs
