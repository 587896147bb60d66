// The batch loop behind transform (array-likes) and itransform: every point of the call's own arrays
// through the point road, in place, stopping at the first point that ends in a message. Runs with the
// interpreter lock released and allocates nothing per point.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "python/point_road.hpp"
#include "python/transformer.hpp"

namespace meridra::python {

struct PointFailure {
  std::size_t index;
  std::string message;
};

// xs, ys (and zs when not null, for a three-dimensional call) hold n values each. Call without the
// interpreter lock.
std::optional<PointFailure> transform_arrays_in_place(const PyTransformer& t, double* xs, double* ys, double* zs,
                                                      std::size_t n, Direction direction, bool radians,
                                                      bool errcheck);

// "point {index}: {message}" as a ProjError.
PendingError point_error(const PointFailure& failure);

}  // namespace meridra::python
