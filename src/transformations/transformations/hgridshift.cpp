/*
 * Moves longitude and latitude by offsets sampled from loaded grids, within an optional time
 * window. make_hgridshift fills the grid sets, the band plan and the window once; fwd4d and inv4d
 * then only read them. Both directions look a point up in degrees, latitude first, and turn the
 * sampled values into radians through shift_of. Height and time come out as they went in.
 */
#include "transformations/transformations/hgridshift.hpp"

#include <cmath>

#include "engine/core/debug_text.hpp"
#include "grids/geotiff/geotiff.hpp"
#include "grids/ntv2.hpp"

namespace meridra::transformations {

using engine::Coord2;
using engine::Coord3;
using engine::Coord4;
using engine::OpErrorKind;

std::string HGridShift::fmt() const {
  return engine::DebugText("HGridShift")
      .raw("grids", grid_sets_debug(grids))
      .raw("hplan", hplan ? hplan->debug() : "None")
      .field("t_epoch", window.t_epoch)
      .field("t_final", window.t_final)
      .str();
}

Coord2 HGridShift::shift_of(const std::vector<double>& v) const noexcept { return planned_shift(hplan, v); }

engine::OpResult<Coord4> HGridShift::fwd4d(Coord4 c) const {
  // Without grids, or at a time the window excludes, the point passes through unchanged instead of
  // failing.
  if (grids.empty() || !window.applies(c.t)) return c;
  auto hit = find_grid_sample(grids, c.y * kRadToDeg, c.x * kRadToDeg);
  if (!hit) return common::Err{engine::OpError{OpErrorKind::OutsideGrid}};
  const Coord2 d = shift_of(hit->values);
  c.x += d.x;
  c.y += d.y;
  return c;
}

engine::OpResult<Coord4> HGridShift::inv4d(Coord4 c) const {
  if (grids.empty() || !window.applies(c.t)) return c;
  auto hit = find_grid_sample(grids, c.y * kRadToDeg, c.x * kRadToDeg);
  if (!hit) return common::Err{engine::OpError{OpErrorKind::OutsideGrid}};
  const grids::GridSet& set = *hit->set;
  Coord2 est{c.x, c.y};
  // Solves source = input - shift(source), taking the shift at the last estimate and starting from
  // the input. With a constant shift of 0.001 the first pass gives input - 0.001 and the second
  // repeats it, which ends the loop. After ten passes the last estimate is returned without an
  // error.
  for (int i = 0; i < 10; ++i) {
    auto v = set.sample(est.y * kRadToDeg, est.x * kRadToDeg);
    if (!v) break;  // the estimate left the grid set: keep the last one
    const Coord2 d = shift_of(*v);
    const Coord2 next{c.x - d.x, c.y - d.y};
    const bool done = std::fabs(next.x - est.x) < 1e-12 && std::fabs(next.y - est.y) < 1e-12;
    est = next;
    if (done) break;
  }
  c.x = est.x;
  c.y = est.y;
  return c;
}

SetupResult make_hgridshift(const engine::TransformationContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  if (!p.has("grids")) return op_error(OpErrorKind::MissingParam);
  HGridShift op;
  op.window = read_time_window(p);
  MERIDRA_TRY(auto files, load_grid_list(&ctx.files, p.get_str("grids").value_or("")));
  // The first file alone decides how the whole list is read.
  if (!files.empty() && is_geotiff(files.front())) {
    MERIDRA_TRY(auto sets, load_geotiff_grid_sets(files, GeoTiffStep::Identity));
    if (sets.empty()) return op_error(OpErrorKind::NotSupported);
    op.hplan = horizontal_shift_plan(sets.front());
    if (!op.hplan) return common::Err{horizontal_plan_refusal(sets.front(), files.front().name)};
    op.grids = std::move(sets);
  } else {
    for (const GridFile& f : files) {
      MERIDRA_TRY(auto sets, grid_sets_of(f, grids::GridReading::Ntv2));
      if (sets.empty()) return op_error(OpErrorKind::FileNotFoundOrInvalid);
      for (grids::GridSet& s : sets) {
        // A shift needs a latitude and a longitude band, so a set with fewer than two cannot be
        // used.
        if (s.bands.size() < 2) return op_error(OpErrorKind::FileNotFoundOrInvalid);
        op.grids.push_back(std::move(s));
      }
    }
  }
  return make_setup(std::move(op), engine::IoUnits::Radians, engine::IoUnits::Radians);
}

}  // namespace meridra::transformations
