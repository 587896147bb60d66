#include "python/batch.hpp"

#include "python/errors.hpp"

namespace meridra::python {

std::optional<PointFailure> transform_arrays_in_place(const PyTransformer& t, double* xs, double* ys, double* zs,
                                                      std::size_t n, Direction direction, bool radians,
                                                      bool errcheck) {
  const bool three_d = zs != nullptr;
  // The identity direction returns every point unchanged; only errcheck can still stop at a point.
  if (direction.identity && !errcheck) return std::nullopt;
  const PreparedRoad road(t, three_d, direction, radians);
  for (std::size_t i = 0; i < n; ++i) {
    const engine::Coord3 in{xs[i], ys[i], three_d ? zs[i] : 0.0};
    const PointOutcome outcome = road.run(in);
    // The common case, a finished point that errcheck (if set) accepts, is written without building
    // the message-carrying result of finish_point_result; every other case goes through it.
    if (outcome.ok() && (!errcheck || finite_point(*outcome, three_d))) {
      xs[i] = outcome->x;
      ys[i] = outcome->y;
      if (three_d) zs[i] = outcome->z;
      continue;
    }
    common::Result<engine::Coord3, std::string> done = finish_point_result(outcome, three_d, errcheck);
    if (!done.ok()) return PointFailure{i, std::move(done).error()};
    xs[i] = done->x;
    ys[i] = done->y;
    if (three_d) zs[i] = done->z;
  }
  return std::nullopt;
}

PendingError point_error(const PointFailure& failure) {
  return proj_error_from("point " + std::to_string(failure.index) + ": " + failure.message);
}

}  // namespace meridra::python
