/*
 * Parses a direction, runs single points through the facade and turns each outcome into return
 * values or a message. Missing input and failure stay apart: a NaN input skips the facade and
 * counts as a success holding NaN, while a failed transform carries an error until
 * finish_point_result.
 */
#include "python/point_road.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "common/ascii_case.hpp"
#include "python/errors.hpp"
#include "common/quoted.hpp"

namespace meridra::python {

using common::quoted;

common::Result<Direction, PendingError> parse_direction(const std::optional<std::string>& text) {
  if (!text) return Direction{};
  const std::string upper = common::to_ascii_upper(*text);
  if (upper == "FORWARD") return Direction{};
  if (upper == "INVERSE") return Direction{true, false};
  if (upper == "IDENT" || upper == "IDENTITY") return Direction{false, true};
  return common::Err{
      proj_error_from("invalid direction " + quoted(upper) + "; expected 'FORWARD', 'INVERSE', or 'IDENT'")};
}

PointOutcome transform_one_point(const transformer::Facade& f, engine::Coord3 p, bool three_d, Direction direction,
                                 bool radians) {
  // Identity is tested before NaN, so (NaN, 5) comes back as it is; in the other directions it
  // becomes (NaN, NaN).
  if (direction.identity) return p;
  if (has_nan(p, three_d)) return nan_point(three_d);
  PointOutcome r = f.transform_3d(p.x, p.y, three_d ? p.z : 0.0, transformer::PointCall{direction.inverse, radians});
  // The transform may give a height even for an input height of 0, so it is reset. A failed
  // outcome has no point to write to, hence the ok() test.
  if (!three_d && r.ok()) r->z = 0.0;
  return r;
}

bool has_nan(const engine::Coord3& c, bool three_d) noexcept {
  return std::isnan(c.x) || std::isnan(c.y) || (three_d && std::isnan(c.z));
}

engine::Coord3 nan_point(bool three_d) noexcept {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  return engine::Coord3{nan, nan, three_d ? nan : 0.0};
}

bool finite_point(const engine::Coord3& c, bool three_d) noexcept {
  return std::isfinite(c.x) && std::isfinite(c.y) && (!three_d || std::isfinite(c.z));
}

common::Result<engine::Coord3, std::string> finish_point_result(const PointOutcome& outcome, bool three_d,
                                                               bool errcheck) {
  if (outcome.ok()) {
    const engine::Coord3& c = *outcome;
    // With errcheck a NaN input is refused here too, as its NaN point is not finite; without it, a
    // non-finite success passes unchanged.
    if (errcheck && !finite_point(c, three_d)) {
      return common::Err{std::string("transformed coordinate is not finite")};
    }
    return c;
  }
  if (errcheck) return common::Err{outcome.error().text()};
  constexpr double inf = std::numeric_limits<double>::infinity();
  return engine::Coord3{inf, inf, three_d ? inf : 0.0};
}

}  // namespace meridra::python
