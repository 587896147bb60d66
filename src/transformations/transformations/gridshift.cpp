/*
 * Shifts geographic coordinates by offsets sampled from grids, in both directions. make_gridshift
 * reads the parameters and hands the files to one of two loaders, chosen by the format of the
 * first file; the loader fixes kind, hplan and idx_z from that file's first image and then
 * collects the sets of all files. After that, fwd4d and inv4d only read these fields: they find a
 * sample at the point and let shift_of turn its values into radians and metres according to kind.
 * Coordinates are in radians, while grid lookups take degrees with latitude first.
 */
#include "transformations/transformations/gridshift.hpp"

#include <cmath>

#include "engine/core/debug_text.hpp"
#include "grids/geotiff/geotiff.hpp"
#include "grids/geotiff/metadata.hpp"
#include "grids/ntv2.hpp"
#include "grids/vertical_grid.hpp"

namespace meridra::transformations {

using engine::Coord3;
using engine::Coord4;
using engine::OpErrorKind;
using grids::InterpolationMethod;

namespace {

common::Err<engine::OpError> fail(OpErrorKind k) { return common::Err{engine::OpError{k}}; }

// Matches the exact lower-case words, so "Bilinear" gives nullopt. It serves both the parameter
// and the metadata item, and both callers turn nullopt into IllegalArgValue.
std::optional<InterpolationMethod> method_of(const std::string& text) {
  if (text == "bilinear") return InterpolationMethod::Bilinear;
  if (text == "biquadratic") return InterpolationMethod::Biquadratic;
  return std::nullopt;
}

// The first file is not a GeoTIFF: NTv2 when it reads as such, else a grid of heights (GTX or NGS binary)
// for every file. A first file that reads as neither fails with the error of the format it begins like.
engine::OpStatus load_ntv2_or_vertical(GridShift& op, const std::vector<GridFile>& files) {
  auto first = grid_sets_of(files.front(), grids::GridReading::Ntv2);
  // A horizontal shift needs two offsets per node, so a file that reads as NTv2 but yields no set
  // or fewer than two bands is tried as heights instead.
  if (first.ok() && !first->empty() && first->front().bands.size() >= 2) {
    op.kind = GridShiftKind::HorizontalArcSec;
    op.grids = std::move(first.value());
    for (std::size_t i = 1; i < files.size(); ++i) {
      // Once the first file has settled the kind, the later ones must read the same way; one that
      // does not fails the whole construction.
      MERIDRA_TRY(auto sets, grid_sets_of(files[i], grids::GridReading::Ntv2));
      for (grids::GridSet& s : sets) op.grids.push_back(std::move(s));
    }
    return common::Unit{};
  }
  op.kind = GridShiftKind::Vertical;
  auto heights = grid_sets_of(files.front(), grids::GridReading::Heights);
  if (!heights.ok()) {
    const bool ntv2_like = !first.ok() && begins_like_ntv2(files.front());
    return common::Err{ntv2_like ? first.error() : heights.error()};
  }
  for (grids::GridSet& s : heights.value()) op.grids.push_back(std::move(s));
  for (std::size_t i = 1; i < files.size(); ++i) {
    MERIDRA_TRY(auto sets, grid_sets_of(files[i], grids::GridReading::Heights));
    for (grids::GridSet& s : sets) op.grids.push_back(std::move(s));
  }
  return common::Unit{};
}

engine::OpStatus load_geotiff(GridShift& op, const std::vector<GridFile>& files, bool method_given) {
  MERIDRA_TRY(const FirstImage image, first_geotiff_image(files.front()));
  const grids::GridSet& first = image.set;
  const auto& metadata = image.metadata;
  std::optional<std::string> type;
  if (metadata) type = grids::find_metadata_value(*metadata, "TYPE");
  // An explicit interpolation parameter wins over the file's own item. Without the parameter, a
  // missing or empty item means bilinear, and an unknown word is refused rather than replaced by a
  // default.
  if (!method_given && metadata) {
    const std::string m = grids::find_metadata_value(*metadata, "interpolation_method").value_or("");
    if (m.empty()) {
      op.interpolation = InterpolationMethod::Bilinear;
    } else if (auto parsed = method_of(m)) {
      op.interpolation = *parsed;
    } else {
      return fail(OpErrorKind::IllegalArgValue);
    }
  }
  GeoTiffStep step = GeoTiffStep::Identity;
  // Sets the kind together with its plan, because shift_of takes a missing plan to mean the NTv2
  // layout; an image for which no plan can be made is therefore refused here.
  auto horizontal = [&](GridShiftKind k) -> engine::OpStatus {
    op.kind = k;
    op.hplan = horizontal_shift_plan(first);
    if (!op.hplan) return common::Err{horizontal_plan_refusal(first, files.front().name)};
    return common::Unit{};
  };
  // Without a TYPE item the band count decides: one band is a height offset, two are horizontal
  // offsets, and any other count is taken as Xyz.
  if (!type) {
    if (first.bands.size() == 1) {
      op.kind = GridShiftKind::Vertical;
    } else if (first.bands.size() == 2) {
      MERIDRA_CHECK(horizontal(GridShiftKind::HorizontalGeoTiff));
    } else {
      op.kind = GridShiftKind::Xyz;
    }
  } else if (*type == "HORIZONTAL_OFFSET") {
    MERIDRA_CHECK(horizontal(GridShiftKind::HorizontalGeoTiff));
  } else if (*type == "GEOGRAPHIC_3D_OFFSET") {
    MERIDRA_CHECK(horizontal(GridShiftKind::Geographic3DOffset));
    op.idx_z = 0;
    for (std::size_t i = 0; i < first.bands.size(); ++i) {
      const grids::BandRole r = first.bands[i].semantics.role;
      // The first band with either height role wins, so the order of bands matters when a file has
      // both.
      if (r == grids::BandRole::GeoidUndulation || r == grids::BandRole::VerticalOffset) {
        op.idx_z = i;
        break;
      }
    }
  } else if (*type == "ELLIPSOIDAL_HEIGHT_OFFSET" || *type == "VERTICAL_OFFSET_GEOGRAPHIC_TO_VERTICAL" ||
             *type == "VERTICAL_OFFSET_VERTICAL_TO_VERTICAL") {
    op.kind = GridShiftKind::Vertical;
    step = GeoTiffStep::ReduceToVertical;
  } else {
    return fail(OpErrorKind::NotSupported);
  }
  // The kind comes from the first image alone, but step applies to the sets of every file.
  MERIDRA_TRY(auto sets, load_geotiff_grid_sets(files, step));
  op.grids = std::move(sets);
  return common::Unit{};
}

}  // namespace

const char* grid_shift_kind_name(GridShiftKind k) noexcept {
  switch (k) {
    case GridShiftKind::HorizontalArcSec: return "HorizontalArcSec";
    case GridShiftKind::Vertical: return "Vertical";
    case GridShiftKind::HorizontalGeoTiff: return "HorizontalGeoTiff";
    case GridShiftKind::Geographic3DOffset: return "Geographic3DOffset";
    case GridShiftKind::Xyz: return "Xyz";
  }
  return "?";
}

std::string GridShift::fmt() const {
  return engine::DebugText("GridShift")
      .raw("grids", grid_sets_debug(grids))
      .raw("kind", grid_shift_kind_name(kind))
      .raw("hplan", hplan ? hplan->debug() : "None")
      .raw("idx_z", idx_z ? std::to_string(*idx_z) : "None")
      .raw("interpolation", interpolation == InterpolationMethod::Bilinear ? "Bilinear" : "Biquadratic")
      .field("no_z_transform", no_z_transform)
      .str();
}

// Xyz values arrive in degrees, so 0.001 becomes about 1.745e-5 radians; its third value is
// already in metres.
Coord3 GridShift::shift_of(const std::vector<double>& v) const noexcept {
  Coord3 d;
  switch (kind) {
    case GridShiftKind::HorizontalArcSec:
    case GridShiftKind::HorizontalGeoTiff:
    case GridShiftKind::Geographic3DOffset: {
      // HorizontalArcSec has no plan: the NTv2 layout.
      const engine::Coord2 h = planned_shift(hplan, v);
      d = {h.x, h.y, idx_z ? value_or_zero(v, *idx_z) : 0.0};
      break;
    }
    case GridShiftKind::Vertical:
      d = {0, 0, value_or_zero(v, 0)};
      break;
    case GridShiftKind::Xyz:
      d = {value_or_zero(v, 0) * kDegToRad, value_or_zero(v, 1) * kDegToRad, value_or_zero(v, 2)};
      break;
  }
  // Clearing the height last covers every kind. A Vertical grid then changes nothing, yet points
  // outside it still fail in fwd4d and inv4d.
  if (no_z_transform) d.z = 0;
  return d;
}

engine::OpResult<Coord3> GridShift::checked_shift(const std::vector<double>& v) const {
  // Only the first image fixes the kind; a later one-band image cannot give both horizontal offsets.
  if (kind == GridShiftKind::Xyz && v.size() < 2) return fail(OpErrorKind::CoordTransfmGeneric);
  return shift_of(v);
}

engine::OpResult<Coord4> GridShift::fwd4d(Coord4 c) const {
  // With an empty file list there are no sets and points pass unchanged; OutsideGrid is reported
  // only when there is a grid to miss.
  if (grids.empty()) return c;
  auto hit = find_grid_sample(grids, c.y * kRadToDeg, c.x * kRadToDeg, interpolation);
  if (!hit) return fail(OpErrorKind::OutsideGrid);
  MERIDRA_TRY(const Coord3 d, checked_shift(hit->values));
  return Coord4{c.x + d.x, c.y + d.y, c.z + d.z, c.t};
}

engine::OpResult<Coord4> GridShift::inv4d(Coord4 c) const {
  if (grids.empty()) return c;
  auto hit = find_grid_sample(grids, c.y * kRadToDeg, c.x * kRadToDeg, interpolation);
  if (!hit) return fail(OpErrorKind::OutsideGrid);
  // A vertical shift leaves longitude and latitude alone, so the forward sampled at this same
  // position and one subtraction undoes it.
  if (kind == GridShiftKind::Vertical) {
    c.z -= shift_of(hit->values).z;
    return c;
  }
  // The iteration stays on the set of the first hit, so that successive estimates near a border do
  // not jump between grids with different offsets.
  const grids::GridSet& set = *hit->set;
  double lon = c.x, lat = c.y;
  // The offset belongs to the unknown source position, so that position is found by repeated
  // substitution: sample at the estimate, subtract from the input, repeat. With a uniform offset
  // of 1e-5 the first pass moves by 1e-5 and the second by nothing, which ends the loop. The
  // tolerance of 1e-12 radians is a few micrometres on the ground.
  for (int i = 0; i < 10; ++i) {
    auto v = set.sample_with(interpolation, lat * kRadToDeg, lon * kRadToDeg);
    if (!v) return fail(OpErrorKind::OutsideGrid);
    MERIDRA_TRY(const Coord3 d, checked_shift(*v));
    const double nlon = c.x - d.x, nlat = c.y - d.y;
    const bool done = std::fabs(nlon - lon) < 1e-12 && std::fabs(nlat - lat) < 1e-12;
    lon = nlon;
    lat = nlat;
    if (done) break;
  }
  // The height offset is sampled again at the final position, since the loop's last sample was
  // taken at the estimate before it.
  auto v = set.sample_with(interpolation, lat * kRadToDeg, lon * kRadToDeg);
  // Only the grid's own kinds carry a height offset; the horizontal ones give 0 here.
  const double dz = v ? shift_of(*v).z : 0.0;
  return Coord4{lon, lat, c.z - dz, c.t};
}

SetupResult make_gridshift(const engine::TransformationContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  if (!p.has("grids")) return op_error(OpErrorKind::MissingParam);
  GridShift op;
  bool method_given = false;
  if (p.has("interpolation")) {
    // A present but unreadable value becomes an empty string, which method_of rejects.
    auto m = method_of(p.get_str("interpolation").value_or(""));
    if (!m) return op_error(OpErrorKind::IllegalArgValue);
    op.interpolation = *m;
    method_given = true;
  }
  op.no_z_transform = p.get_bool("no_z_transform");
  MERIDRA_TRY(auto files, load_grid_list(&ctx.files, p.get_str("grids").value_or("")));
  if (!files.empty()) {
    if (is_geotiff(files.front())) {
      MERIDRA_CHECK(load_geotiff(op, files, method_given));
    } else {
      MERIDRA_CHECK(load_ntv2_or_vertical(op, files));
    }
  }
  return make_setup(std::move(op), engine::IoUnits::Radians, engine::IoUnits::Radians);
}

}  // namespace meridra::transformations
