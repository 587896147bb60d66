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
  // Points with a NaN value (missing values), in point order; found before the values are overwritten.
  std::vector<std::size_t> missing;
  if (!direction.identity) {
    for (std::size_t i = 0; i < n; ++i) {
      if (has_nan(engine::Coord3{xs[i], ys[i], three_d ? zs[i] : 0.0}, three_d)) missing.push_back(i);
    }
    f.transform_block(xs, ys, zs, n, transformer::PointCall{direction.inverse, radians}, failures);
  }
  // Each point is finished as a single point is, so errcheck stops at the first point that ends in a
  // message; the failures come in point order.
  std::size_t next_failure = 0;
  std::size_t next_missing = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const bool failed = next_failure < failures.size() && failures[next_failure].first == i;
    const bool nan_in = next_missing < missing.size() && missing[next_missing] == i;
    const engine::Coord3 result{xs[i], ys[i], three_d ? zs[i] : 0.0};
    if (!failed && !nan_in && (!errcheck || finite_point(result, three_d))) continue;
    // A missing value gives NaN out, whatever the operation made of it.
    const PointOutcome outcome = nan_in   ? PointOutcome(nan_point(three_d))
                                 : failed ? PointOutcome(common::Err{std::move(failures[next_failure].second)})
                                          : PointOutcome(result);
    if (failed) ++next_failure;
    if (nan_in) ++next_missing;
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
