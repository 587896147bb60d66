#include "python/batch.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/coord_block.hpp"
#include "python/errors.hpp"

namespace meridra::python {

std::optional<PointFailure> transform_arrays_in_place(const PyTransformer& t, double* xs, double* ys, double* zs,
                                                      std::size_t n, Direction direction, bool radians,
                                                      bool errcheck) {
  const bool three_d = zs != nullptr;
  // The identity direction returns every point unchanged; only errcheck can still stop at a point.
  if (direction.identity && !errcheck) return std::nullopt;
  const PreparedRoad road(t, three_d, direction, radians);
  std::vector<std::pair<std::size_t, PointError>> failures;
  // Blocks of the call's arrays run through the batch road; then each point is finished as the point
  // road finishes it, so errcheck still stops at the first point that ends in a message.
  for (std::size_t start = 0; start < n; start += engine::kBlockSize) {
    const std::size_t count = std::min(engine::kBlockSize, n - start);
    failures.clear();
    road.run_block(xs + start, ys + start, three_d ? zs + start : nullptr, count, failures);
    std::size_t next_failure = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t i = start + k;
      const bool failed = next_failure < failures.size() && failures[next_failure].first == k;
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
  }
  return std::nullopt;
}

PendingError point_error(const PointFailure& failure) {
  return proj_error_from("point " + std::to_string(failure.index) + ": " + failure.message);
}

}  // namespace meridra::python
