// The batch loop behind transform (array-likes), itransform and transform_many: every point of the call's
// own arrays through the facade's block road, in place, then each point finished by the errcheck rule,
// stopping at the first point that ends in a message. A point with a NaN value comes back as NaN, as a
// single point does. Runs with the interpreter lock released and allocates nothing per point that
// succeeds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "python/binding/pending_error.hpp"
#include "python/point_road.hpp"
#include "transformer/facade.hpp"

namespace meridra::python {

struct PointFailure {
  std::size_t index;
  std::string message;
};

// xs, ys (and zs when not null, for a three-dimensional call) hold n values each. Call without the
// interpreter lock.
std::optional<PointFailure> transform_arrays_in_place(const transformer::Facade& f, double* xs, double* ys,
                                                      double* zs, std::size_t n, Direction direction, bool radians,
                                                      bool errcheck);

// "point {index}: {message}" as a ProjError.
PendingError point_error(const PointFailure& failure);

}  // namespace meridra::python
