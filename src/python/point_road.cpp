#include "python/point_road.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "common/ascii_case.hpp"
#include "engine/core/angles.hpp"
#include "engine/core/coord_block.hpp"
#include "python/errors.hpp"
#include "python/quoted.hpp"

namespace meridra::python {
namespace {

// Conversions are always one multiplication by these doubles, never a division.
using engine::kDegToRad;
using engine::kRadToDeg;

PointError point_error_of(transformer::FacadeError e) {
  if (e.is_outside_area_of_use()) return PointError{true, {}};
  return PointError{false, *e.op_error()};
}

// Points fail step by step, not in order; the batch loop reads the failures in point order.
void sort_by_index(std::vector<std::pair<std::size_t, PointError>>& failures) {
  std::stable_sort(failures.begin(), failures.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

}  // namespace

common::Result<Direction, PendingError> parse_direction(const std::optional<std::string>& text) {
  if (!text) return Direction{};
  const std::string upper = common::to_ascii_upper(*text);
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
  return PreparedRoad(t, three_d, direction, radians).run(p);
}

PreparedRoad::PreparedRoad(const PyTransformer& t, bool three_d, Direction direction, bool radians)
    : three_d_(three_d), identity_(direction.identity), inverse_(direction.inverse) {
  if (const auto* program = std::get_if<PipelineProgram>(&t.backend)) {
    pipeline_ = program;
    in_scale_ = (inverse_ ? program->program.right : program->program.left) == engine::IoUnits::Radians && !radians;
    out_scale_ = (inverse_ ? program->program.left : program->program.right) == engine::IoUnits::Radians && !radians;
    return;
  }
  facade_ = &std::get<CrsToCrs>(t.backend).facade;
  radians_ = radians;
}

// A pipeline takes its ends' own units; the facade takes each side's own axis order and the call's angle
// unit.
PointOutcome PreparedRoad::run(engine::Coord3 c) const {
  if (identity_) return c;
  if (pipeline_ != nullptr) {
    if (in_scale_) {
      c.x *= kDegToRad;
      c.y *= kDegToRad;
    }
    engine::OpResult<engine::Coord4> r = engine::apply_operation(
        pipeline_->program, inverse_ ? engine::Direction::Inverse : engine::Direction::Forward, engine::Coord4{c.x, c.y, three_d_ ? c.z : 0.0, 0.0});
    if (!r.ok()) return common::Err{PointError{false, std::move(r).error()}};
    engine::Coord3 out{r->x, r->y, three_d_ ? r->z : 0.0};
    if (out_scale_) {
      out.x *= kRadToDeg;
      out.y *= kRadToDeg;
    }
    return out;
  }
  transformer::FacadeResult<engine::Coord3> r =
      facade_->transform_3d(c.x, c.y, three_d_ ? c.z : 0.0, transformer::PointCall{inverse_, radians_});
  if (!r.ok()) return common::Err{point_error_of(std::move(r).error())};
  return engine::Coord3{r->x, r->y, three_d_ ? r->z : 0.0};
}

void PreparedRoad::run_block(double* xs, double* ys, double* zs, std::size_t n,
                             std::vector<std::pair<std::size_t, PointError>>& failures) const {
  if (identity_) return;
  if (pipeline_ == nullptr) {
    std::vector<std::pair<std::size_t, transformer::FacadeError>> facade_failures;
    facade_->transform_block(xs, ys, three_d_ ? zs : nullptr, n, transformer::PointCall{inverse_, radians_},
                             facade_failures);
    for (auto& [i, e] : facade_failures) failures.emplace_back(i, point_error_of(std::move(e)));
    sort_by_index(failures);
    return;
  }
  const engine::Direction direction = inverse_ ? engine::Direction::Inverse : engine::Direction::Forward;
  double z[engine::kBlockSize];
  double t[engine::kBlockSize];
  engine::PointState states[engine::kBlockSize];
  std::vector<std::pair<std::size_t, engine::OpError>> errors;
  for (std::size_t i = 0; i < n; i += engine::kBlockSize) {
    const std::size_t count = std::min(engine::kBlockSize, n - i);
    for (std::size_t k = 0; k < count; ++k) {
      z[k] = three_d_ ? zs[i + k] : 0.0;
      t[k] = 0.0;
      states[k] = engine::PointState::Active;
      if (in_scale_) {
        xs[i + k] *= kDegToRad;
        ys[i + k] *= kDegToRad;
      }
    }
    errors.clear();
    engine::CoordBlock b{xs + i, ys + i, z, t, states, count, 0, &errors};
    engine::apply_operation_block(pipeline_->program, direction, b);
    for (auto& [k, e] : errors) failures.emplace_back(i + k, PointError{false, std::move(e)});
    for (std::size_t k = 0; k < count; ++k) {
      if (states[k] == engine::PointState::Failed) continue;
      if (out_scale_) {
        xs[i + k] *= kRadToDeg;
        ys[i + k] *= kRadToDeg;
      }
      if (three_d_) zs[i + k] = z[k];
    }
  }
  sort_by_index(failures);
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
