#include "python/batch.hpp"

#include <utility>
#include <vector>

#include "python/errors.hpp"

namespace meridra::python {

std::optional<PointFailure> transform_arrays_in_place(const transformer::Facade& f, double* xs, double* ys,
                                                      double* zs, std::size_t n, Direction direction, bool radians,
                                                      bool errcheck) {
  const bool three_d = zs != nullptr;
  // The identity direction returns every point unchanged; only errcheck can still stop at a point.
  if (direction.identity && !errcheck) return std::nullopt;
  std::vector<std::pair<std::size_t, transformer::FacadeError>> failures;
  if (!direction.identity) {
    f.transform_block(xs, ys, zs, n, transformer::PointCall{direction.inverse, radians}, failures);
  }
  // Each point is finished as a single point is, so errcheck stops at the first point that ends in a
  // message; the failures come in point order.
  std::size_t next_failure = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const bool failed = next_failure < failures.size() && failures[next_failure].first == i;
    if (!failed && (!errcheck || finite_point(engine::Coord3{xs[i], ys[i], three_d ? zs[i] : 0.0}, three_d))) {
      continue;
    }
    const PointOutcome outcome = failed ? PointOutcome(common::Err{std::move(failures[next_failure++].second)})
                                        : PointOutcome(engine::Coord3{xs[i], ys[i], three_d ? zs[i] : 0.0});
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
