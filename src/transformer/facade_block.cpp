// The facade's batch road: many points in blocks through the operations. With one operation for every
// point the caller's blocks go through it as they are. With candidates to choose from (or an area to
// check), each point takes the road transform_3d gives it, step for step: its candidate by position, the
// next one when that fails, the defaults, and at last the facade's own operation; the points that are at
// the same step of that road with the same operation run through it together, as one block.
#include <algorithm>
#include <array>
#include <cmath>

#include "transformer/facade.hpp"

namespace meridra::transformer {
namespace {

using engine::Coord4;
using engine::kBlockSize;
using engine::OpError;
using engine::OpErrorKind;
using engine::PointState;

bool finite_point(double x, double y, double z) noexcept {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

// Where a point stands on the road of transform_with_candidates: the attempts by position (0 to 2), the
// default candidate, the first candidate without grids, and the facade's own operation, whose result is
// the point's whatever it is.
enum class Stage : std::uint8_t { Attempt0, Attempt1, Attempt2, First, Plain, Own, Done };

// The points read in at once on the road by choice: enough that the points of each candidate fill whole
// blocks, few enough that their roads stay in the cache.
constexpr std::size_t kWindow = 8 * kBlockSize;
// The fewest points of a call that make the facade's table of choices (choice_grid()).
constexpr std::size_t kGridWorthPoints = 4 * kBlockSize;

struct PointRoad {
  Stage stage = Stage::Own;
  std::size_t operation = 0;  // the candidate of the stage (none for Own)
  ExclusionSlots slots;
  std::optional<PointLL> point;
};

}  // namespace

void Facade::transform_block(double* x, double* y, double* z, std::size_t n, PointCall call,
                             std::vector<std::pair<std::size_t, FacadeError>>& failures) const {
  const bool area_check =
      !call.inverse && area_of_use_.has_value() && settings_.area_check == AreaCheck::RejectOutside;
  const std::size_t earlier_failures = failures.size();
  if (settings_.per_point || area_check) {
    transform_block_by_choice(x, y, z, n, call, area_check, failures);
  } else {
    transform_block_one_operation(x, y, z, n, call, failures);
  }
  // Points fail step by step within a block, not in point order.
  std::stable_sort(failures.begin() + static_cast<std::ptrdiff_t>(earlier_failures), failures.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

void Facade::transform_block_one_operation(double* x, double* y, double* z, std::size_t n, PointCall call,
                                           std::vector<std::pair<std::size_t, FacadeError>>& failures) const {
  const SideCall in_side(call.inverse ? target_side_ : source_side_, settings_.always_xy, call.radians);
  const SideCall out_side(call.inverse ? source_side_ : target_side_, settings_.always_xy, call.radians);
  const engine::Direction direction = call.inverse ? engine::Direction::Inverse : engine::Direction::Forward;
  double zs[kBlockSize];
  double ts[kBlockSize];
  PointState states[kBlockSize];
  std::vector<std::pair<std::size_t, OpError>> errors;
  for (std::size_t i = 0; i < n; i += kBlockSize) {
    const std::size_t count = std::min(kBlockSize, n - i);
    // A side given north value first runs with the caller's arrays crossed over.
    double* bx = x + i;
    double* by = y + i;
    in_side.exchange(bx, by);
    for (std::size_t k = 0; k < count; ++k) {
      zs[k] = z != nullptr ? z[i + k] : 0.0;
      ts[k] = point_time_;
      states[k] = PointState::Active;
      in_side.to_sense(bx[k], by[k], zs[k]);
      in_side.to_operation(bx[k], by[k]);
    }
    errors.clear();
    engine::CoordBlock b{bx, by, zs, ts, states, count, 0, &errors};
    engine::apply_operation_block(operation(), direction, b);
    for (const auto& [k, error] : errors) failures.emplace_back(i + k, FacadeError::projection(error));
    for (std::size_t k = 0; k < count; ++k) {
      if (states[k] == PointState::Failed) continue;
      if (non_finite_fails_ && !finite_point(bx[k], by[k], zs[k])) {
        failures.emplace_back(i + k, FacadeError::projection(OpError(OpErrorKind::CoordTransfmGeneric)));
        continue;
      }
      double rx = bx[k], ry = by[k], rz = zs[k];
      out_side.from_operation(rx, ry, rz);
      x[i + k] = rx;
      y[i + k] = ry;
      if (z != nullptr) z[i + k] = rz;
    }
  }
}

void Facade::transform_block_by_choice(double* x, double* y, double* z, std::size_t n, PointCall call,
                                       bool area_check,
                                       std::vector<std::pair<std::size_t, FacadeError>>& failures) const {
  const SideCall in_side(call.inverse ? target_side_ : source_side_, settings_.always_xy, call.radians);
  const SideCall out_side(call.inverse ? source_side_ : target_side_, settings_.always_xy, call.radians);
  const SideCall source_side(source_side_, settings_.always_xy, call.radians);
  const engine::Direction direction = call.inverse ? engine::Direction::Inverse : engine::Direction::Forward;
  const std::vector<FacadeCandidate>& cands = candidates_;
  const std::optional<std::size_t>& plain = plain_candidate_;
  const std::optional<std::size_t> first = default_candidate_.has_value() ? default_candidate_ : plain;

  // The stage after `from` for a point whose operation at `from` gave no good result.
  auto advance = [&](PointRoad& road, Stage from) {
    if (from <= Stage::Attempt1 && road.point.has_value()) {
      const std::size_t attempt = static_cast<std::size_t>(from);
      road.slots[attempt] = road.operation;
      if (auto pick = select_candidate_for_point(choice_facts_, road.point->lon, road.point->lat, road.slots)) {
        road.stage = static_cast<Stage>(attempt + 1);
        road.operation = *pick;
        return;
      }
    }
    if (from <= Stage::Attempt2 && first.has_value() && *first < cands.size()) {
      road.stage = Stage::First;
      road.operation = *first;
      return;
    }
    if (from <= Stage::First && default_candidate_.has_value() && plain.has_value()) {
      road.stage = Stage::Plain;
      road.operation = *plain;
      return;
    }
    road.stage = Stage::Own;
  };

  // The table of choices pays for itself over a few blocks of points; a shorter call chooses without it.
  const ChoiceGrid* grid = settings_.per_point && n >= kGridWorthPoints ? &choice_grid() : nullptr;

  // A window of points is read in and each point set on its road; then the points at one place of their
  // roads run together in full blocks, however they lie in the window.
  const std::size_t window = std::min(n, kWindow);
  std::vector<Coord4> inputs(window);
  std::vector<PointRoad> roads(window);
  double gx[kBlockSize], gy[kBlockSize], gz[kBlockSize], gt[kBlockSize];
  PointState gstate[kBlockSize];
  std::size_t gindex[kBlockSize];
  std::array<const OpError*, kBlockSize> gerror;
  std::vector<std::pair<std::size_t, OpError>> errors;
  // The candidate that served the last point (in point order) that one served, as the point road leaves it.
  std::optional<std::pair<std::size_t, std::size_t>> last_good;  // point, candidate

  for (std::size_t i = 0; i < n; i += window) {
    const std::size_t count = std::min(window, n - i);
    std::size_t pending = 0;
    for (std::size_t k = 0; k < count; ++k) {
      double cx = x[i + k], cy = y[i + k];
      double cz = z != nullptr ? z[i + k] : 0.0;
      PointRoad& road = roads[k];
      road = PointRoad{};
      if (area_check) {
        double lon = cx, lat = cy, height = cz;
        source_side.exchange(lon, lat);
        source_side.to_sense(lon, lat, height);
        if (!crs::box_contains_point(crs::box_of(*area_of_use_), lon * source_side.to_degrees(),
                                     lat * source_side.to_degrees())) {
          failures.emplace_back(i + k, FacadeError::outside_area_of_use());
          road.stage = Stage::Done;
          continue;
        }
      }
      in_side.exchange(cx, cy);
      in_side.to_sense(cx, cy, cz);
      if (settings_.per_point) {
        const double to_degrees = in_side.to_degrees();
        road.point = choice_point(cx * to_degrees, cy * to_degrees, cz, call.inverse);
      }
      in_side.to_operation(cx, cy);
      inputs[k] = Coord4{cx, cy, cz, point_time_};
      ++pending;
      if (!road.point.has_value() || !settings_.per_point) continue;  // the facade's own operation
      if (auto pick = first_choice(*road.point, grid)) {
        road.stage = Stage::Attempt0;
        road.operation = *pick;
      } else if (outside_heights_.has_value()) {
        failures.emplace_back(i + k, FacadeError::projection(OpError(OpErrorKind::NoOperation, *outside_heights_)));
        road.stage = Stage::Done;
        --pending;
      } else {
        advance(road, Stage::Attempt2);
      }
    }

    std::size_t lead = 0;
    while (pending != 0) {
      // The stage and operation of the first point still on its road; every point at that same place
      // runs with it, a block at a time.
      while (roads[lead].stage == Stage::Done) ++lead;
      const Stage stage = roads[lead].stage;
      const std::size_t operation = roads[lead].operation;
      const engine::Pj* pj = stage == Stage::Own ? &this->operation() : cands[operation].runnable();
      if (pj == nullptr) {
        // Compiled only now, and it does not compile: its points go on as from a candidate that failed.
        for (std::size_t k = lead; k < count; ++k) {
          PointRoad& road = roads[k];
          if (road.stage == stage && road.operation == operation) advance(road, stage);
        }
        continue;
      }
      for (std::size_t k = lead; k < count;) {
        std::size_t m = 0;
        for (; k < count && m < kBlockSize; ++k) {
          // Written whether or not the point joins, and kept only when it does: the points of several
          // candidates lie mixed, and a branch would be guessed wrong for many of them.
          const PointRoad& road = roads[k];
          const bool joins = (road.stage == stage) & ((stage == Stage::Own) | (road.operation == operation));
          gx[m] = inputs[k].x;
          gy[m] = inputs[k].y;
          gz[m] = inputs[k].z;
          gt[m] = inputs[k].t;
          gindex[m] = k;
          m += joins;
        }
        std::fill(gstate, gstate + m, PointState::Active);
        std::fill(gerror.begin(), gerror.begin() + static_cast<std::ptrdiff_t>(m), nullptr);
        if (m == 0) break;
        errors.clear();
        engine::CoordBlock b{gx, gy, gz, gt, gstate, m, 0, &errors};
        engine::apply_operation_block(*pj, direction, b);
        for (const auto& [g, error] : errors) gerror[g] = &error;
        for (std::size_t g = 0; g < m; ++g) {
          const std::size_t at = gindex[g];
          PointRoad& road = roads[at];
          const bool finite = finite_point(gx[g], gy[g], gz[g]);
          if (stage != Stage::Own && !(gstate[g] != PointState::Failed && finite)) {
            advance(road, stage);
            continue;
          }
          road.stage = Stage::Done;
          --pending;
          if (gstate[g] == PointState::Failed) {
            failures.emplace_back(i + at, FacadeError::projection(*gerror[g]));
            continue;
          }
          if (!finite && non_finite_fails_) {
            failures.emplace_back(i + at, FacadeError::projection(OpError(OpErrorKind::CoordTransfmGeneric)));
            continue;
          }
          if (stage != Stage::Own && (!last_good.has_value() || last_good->first < i + at)) {
            last_good = std::pair(i + at, operation);
          }
          double rx = gx[g], ry = gy[g], rz = gz[g];
          out_side.from_operation(rx, ry, rz);
          x[i + at] = rx;
          y[i + at] = ry;
          if (z != nullptr) z[i + at] = rz;
        }
      }
    }
  }
  if (last_good.has_value()) note_last_operation(last_good->second);
}

}  // namespace meridra::transformer
