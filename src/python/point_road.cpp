#include "python/point_road.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "python/errors.hpp"
#include "python/quoted.hpp"

namespace meridra::python {
namespace {

// Conversions are always one multiplication by these doubles, never a division.
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

PointOutcome run_pipeline(const PipelineProgram& p, engine::Coord3 c, bool three_d, bool inverse, bool radians) {
  const engine::IoUnits in_end = inverse ? p.program.right : p.program.left;
  const engine::IoUnits out_end = inverse ? p.program.left : p.program.right;
  if (in_end == engine::IoUnits::Radians && !radians) {
    c.x *= kDegToRad;
    c.y *= kDegToRad;
  }
  engine::OpResult<engine::Coord4> r =
      engine::apply_operation(p.program, inverse ? -1 : 1, engine::Coord4{c.x, c.y, three_d ? c.z : 0.0, 0.0});
  if (!r.ok()) return common::Err{PointError{false, std::move(r).error()}};
  engine::Coord3 out{r->x, r->y, three_d ? r->z : 0.0};
  if (out_end == engine::IoUnits::Radians && !radians) {
    out.x *= kRadToDeg;
    out.y *= kRadToDeg;
  }
  return out;
}

PointError point_error_of(transformer::FacadeError e) {
  if (e.is_outside_area_of_use()) return PointError{true, {}};
  return PointError{false, *e.op_error()};
}

PointOutcome run_facade(const FacadePair& pair, engine::Coord3 c, bool three_d, bool inverse) {
  const transformer::Facade& facade = inverse ? pair.inverse : pair.forward;
  // A two-dimensional point is the three-dimensional one at height 0 with the height dropped (as the
  // facade's own transform_2d does), without a second layer of result values.
  transformer::FacadeResult<engine::Coord3> r = facade.transform_3d(c.x, c.y, three_d ? c.z : 0.0);
  if (!r.ok()) return common::Err{point_error_of(std::move(r).error())};
  return engine::Coord3{r->x, r->y, three_d ? r->z : 0.0};
}

// The facades take and return the east value first, angles in degrees; the sides' own order and units
// are restored around them.
PointOutcome run_facade_pair(const PyTransformer& t, const FacadePair& pair, engine::Coord3 c, bool three_d,
                             bool inverse, bool radians) {
  const bool in_swaps = !t.always_xy && (inverse ? t.target_swaps_xy : t.source_swaps_xy);
  const bool out_swaps = !t.always_xy && (inverse ? t.source_swaps_xy : t.target_swaps_xy);
  const bool in_geographic = inverse ? t.target_is_geographic : t.source_is_geographic;
  const bool out_geographic = inverse ? t.source_is_geographic : t.target_is_geographic;
  if (in_swaps) std::swap(c.x, c.y);
  if (radians && in_geographic) {
    c.x *= kRadToDeg;
    c.y *= kRadToDeg;
  }
  PointOutcome r = run_facade(pair, c, three_d, inverse);
  if (!r.ok()) return r;
  engine::Coord3 out = *r;
  if (radians && out_geographic) {
    out.x *= kDegToRad;
    out.y *= kDegToRad;
  }
  if (out_swaps) std::swap(out.x, out.y);
  return out;
}

}  // namespace

common::Result<Direction, PendingError> parse_direction(const std::optional<std::string>& text) {
  if (!text) return Direction{};
  std::string upper = *text;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (upper == "FORWARD") return Direction{};
  if (upper == "INVERSE") return Direction{true, false};
  if (upper == "IDENT" || upper == "IDENTITY") return Direction{false, true};
  return common::Err{
      proj_error_from("invalid direction " + quoted(upper) + "; expected 'FORWARD', 'INVERSE', or 'IDENT'")};
}

std::string PointError::text() const {
  if (outside_area) return "coordinate is outside the area of use";
  return "projection error: " + error.fmt();
}

PointOutcome transform_one_point(const PyTransformer& t, engine::Coord3 p, bool three_d, Direction direction,
                                 bool radians) {
  if (direction.identity) return p;
  if (const auto* program = std::get_if<PipelineProgram>(&t.backend)) {
    return run_pipeline(*program, p, three_d, direction.inverse, radians);
  }
  return run_facade_pair(t, std::get<FacadePair>(t.backend), p, three_d, direction.inverse, radians);
}

bool finite_point(const engine::Coord3& c, bool three_d) noexcept {
  return std::isfinite(c.x) && std::isfinite(c.y) && (!three_d || std::isfinite(c.z));
}

common::Result<engine::Coord3, std::string> finish_point_result(const PointOutcome& outcome, bool three_d,
                                                               bool errcheck) {
  if (outcome.ok()) {
    const engine::Coord3& c = *outcome;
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
