/*
 * Samples a height offset at a point's horizontal position and applies it to z alone. Setup
 * gathers the grid sets of the listed files into one vector, in list order, and both directions
 * read it through offset_at, differing only in sign. Since x and y stay as they are, the inverse
 * finds the same offset and needs no iteration.
 */
#include "transformations/transformations/vgridshift.hpp"

#include "engine/core/debug_text.hpp"
#include "transformations/transformations/grid_loading.hpp"

namespace meridra::transformations {

using engine::Coord4;
using engine::OpErrorKind;

std::string VGridShift::fmt() const {
  return engine::DebugText("VGridShift")
      .raw("grids", grid_sets_debug(grids))
      .field("multiplier", multiplier)
      .field("t_epoch", window.t_epoch)
      .field("t_final", window.t_final)
      .str();
}

engine::OpResult<double> VGridShift::offset_at(double lat, double lon) const {
  auto hit = find_grid_sample(grids, lat, lon);
  // A hit without values counts as a miss, so values[0] below can be read.
  if (!hit || hit->values.empty()) return common::Err{engine::OpError{OpErrorKind::OutsideGrid}};
  return hit->values[0] * multiplier;
}

engine::OpResult<Coord4> VGridShift::fwd4d(Coord4 c) const {
  // Without grids, or at a time the window does not take, the point comes back unchanged as a
  // success.
  if (grids.empty() || !window.applies(c.t)) return c;
  MERIDRA_TRY(const double dz, offset_at(c.y * kRadToDeg, c.x * kRadToDeg));
  // With multiplier -1, a sampled 30 makes dz -30: z 100 becomes 70, and the inverse gives 100
  // again.
  c.z += dz;
  return c;
}

engine::OpResult<Coord4> VGridShift::inv4d(Coord4 c) const {
  if (grids.empty() || !window.applies(c.t)) return c;
  MERIDRA_TRY(const double dz, offset_at(c.y * kRadToDeg, c.x * kRadToDeg));
  c.z -= dz;
  return c;
}

SetupResult make_vgridshift(const engine::TransformationContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  if (!p.has("grids")) return op_error(OpErrorKind::MissingParam);
  VGridShift op;
  op.multiplier = p.get_f64("multiplier").value_or(-1.0);
  op.window = read_time_window(p);
  const std::string list = p.get_str("grids").value_or("");
  MERIDRA_TRY(auto files, load_grid_list(&ctx.files, list));
  bool first_tiff = false;
  for (const GridFile& f : files) {
    const bool tiff = is_geotiff(f);
    if (&f == &files.front()) first_tiff = tiff;
    if (tiff) {
      MERIDRA_TRY(auto sets, load_geotiff_grid_sets(std::span<const GridFile>(&f, 1), GeoTiffStep::ReduceToVertical));
      for (grids::GridSet& s : sets) op.grids.push_back(std::move(s));
    } else {
      MERIDRA_TRY(auto sets, grid_sets_of(f, grids::GridReading::Heights));
      for (grids::GridSet& s : sets) op.grids.push_back(std::move(s));
    }
  }
  // The NOAA VERTCON grids in GeoTIFF form already hold metres where their GTX originals held millimetres,
  // so the 0.001 that older definitions carry for them would shrink the offset a thousandfold.
  if (first_tiff && op.multiplier == 0.001 &&
      (list == "vertconw.gtx" || list == "vertconc.gtx" || list == "vertcone.gtx")) {
    // The list is compared whole, so one that names a further file keeps its 0.001.
    op.multiplier = 1.0;
  }
  return make_setup(std::move(op), engine::IoUnits::Radians, engine::IoUnits::Radians);
}

}  // namespace meridra::transformations
