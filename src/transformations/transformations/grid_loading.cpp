/*
 * Resolves grid names to bytes or open files, reads them into grid sets, and interprets their
 * bands. open_grid_file leaves either a provider's bytes or a file handle in a GridFile, and the
 * functions that take one branch on whether the handle is null: bytes are parsed on the spot, a
 * handle goes through the grid cache. For horizontal shifts, horizontal_shift_plan works out the
 * bands, unit and sign once, and planned_shift applies them to each sample. For vertical ones,
 * reduce_to_vertical_band leaves a single band at index 0.
 */
#include "transformations/transformations/grid_loading.hpp"

#include <algorithm>
#include <filesystem>

#include "common/quoted.hpp"
#include "common/unicode.hpp"
#include "engine/core/debug_text.hpp"
#include "grids/geotiff/geotiff.hpp"
#include "grids/grid_file_error.hpp"
#include "grids/ntv2.hpp"
#include "grids/search_path.hpp"
#include "grids/vertical_grid.hpp"

namespace meridra::transformations {

namespace {

using engine::OpErrorKind;
using grids::BandRole;
using grids::BandUnit;

}  // namespace

std::string HShiftPlan::debug() const {
  return engine::DebugText("HShiftPlan")
      .field("idx_lat", static_cast<long long>(idx_lat))
      .field("idx_long", static_cast<long long>(idx_long))
      .field("conv_factor_to_rad", conv_factor_to_rad)
      .field("positive_east", positive_east)
      .str();
}

std::vector<GridListEntry> split_grid_list(std::string_view list) {
  std::vector<GridListEntry> out;
  std::size_t start = 0;
  // "a, @b,," gives a as required and b as optional; blank entries and a lone "@" are dropped. The
  // bound includes list.size() so that a trailing comma yields one last empty entry, and start
  // then passes the end and stops the loop.
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view entry = common::trim_unicode_whitespace(list.substr(start, end - start));
    start = end + 1;
    if (entry.empty()) continue;
    bool optional = false;
    if (entry.front() == '@') {
      optional = true;
      entry = common::trim_unicode_whitespace(entry.substr(1));
      if (entry.empty()) continue;
    }
    out.push_back(GridListEntry{std::string(entry), optional});
  }
  return out;
}

std::optional<engine::FileBytes> read_regular_file(const std::string& path) {
  const std::shared_ptr<const grids::FileSource> file = grids::FileSource::open(path, kMaxGridFileBytes);
  if (file == nullptr) return std::nullopt;
  return file->read_all();
}

namespace {

// The name and where it was looked for, so that the user knows which file to put where.
engine::OpError not_found(const std::string& name, const std::vector<std::string>& directories) {
  std::string why = "was not found as a readable regular file on the grid search path (PROJ_DATA, PROJ_LIB)";
  // Tested before the absolute name, because without directories the search loop does not run and
  // even an absolute name is not tried.
  if (directories.empty()) {
    why = "was not looked for: no grid search directory is set (PROJ_DATA, PROJ_LIB)";
  } else if (std::filesystem::path(name).is_absolute()) {
    why = "is no readable regular file";
  }
  return engine::OpError{OpErrorKind::FileNotFoundOrInvalid, "grid file " + common::quoted(name) + " " + why};
}

}  // namespace

engine::OpResult<engine::FileBytes> read_grid_bytes(const engine::FileProvider* provider, const std::string& name) {
  MERIDRA_TRY(GridFile file, open_grid_file(provider, name));
  // A null handle means the provider had the file. A file that opens but then fails to read is
  // reported like one that was not found.
  if (file.file == nullptr) return std::move(file.bytes);
  if (auto bytes = file.file->read_all()) return std::move(*bytes);
  return common::Err{not_found(name, grids::grid_search_paths())};
}

engine::OpResult<GridFile> open_grid_file(const engine::FileProvider* provider, const std::string& name) {
  if (provider != nullptr) {
    // The provider comes first, so its copy hides a file of the same name on the search path.
    if (auto bytes = provider->get(name)) return GridFile{name, std::move(*bytes), nullptr};
  }
  const std::vector<std::string> directories = grids::grid_search_paths();
  // Joining an empty name would give the directory itself.
  if (!name.empty()) {
    for (const std::string& dir : directories) {
      const std::filesystem::path full = std::filesystem::path(dir) / name;  // an absolute name replaces dir
      if (auto file = grids::FileSource::open(full.string(), kMaxGridFileBytes)) return GridFile{name, {}, file};
    }
  }
  return common::Err{not_found(name, directories)};
}

engine::OpResult<std::vector<GridFile>> load_grid_list(const engine::FileProvider* provider, std::string_view list) {
  std::vector<GridFile> files;
  // Files keep the order of the list, which later decides the grid set that answers first. If
  // every entry is optional and absent, the result is an empty list and no error.
  for (GridListEntry& entry : split_grid_list(list)) {
    auto file = open_grid_file(provider, entry.name);
    if (!file.ok()) {
      if (entry.optional) continue;
      return common::Err{file.error()};
    }
    files.push_back(std::move(file).value());
  }
  return files;
}

bool is_geotiff(const engine::FileBytes& b) noexcept { return grids::has_tiff_signature(b); }

bool is_geotiff(const GridFile& f) {
  if (f.file == nullptr) return is_geotiff(f.bytes);
  // Four bytes hold the whole signature, so the check does not load the grid. A file too short or
  // unreadable counts as no GeoTIFF.
  const std::optional<engine::FileBytes> head = f.file->head(4);
  return head.has_value() && is_geotiff(*head);
}

bool begins_like_ntv2(const GridFile& f) {
  if (f.file == nullptr) return grids::begins_like_ntv2(f.bytes);
  // Eight bytes are enough for the header key.
  const std::optional<engine::FileBytes> head = f.file->head(8);
  return head.has_value() && grids::begins_like_ntv2(*head);
}

engine::OpResult<std::vector<grids::GridSet>> grid_sets_of(const GridFile& f, grids::GridReading how) {
  if (f.file != nullptr) {
    const std::shared_ptr<const grids::CachedGrid> cached = grids::read_grid_file(f.file, f.name, how);
    // The cached object is shared and const, so the caller gets a copy of the sets, or of the read
    // error stored in their place.
    return cached->sets;
  }
  switch (how) {
    case grids::GridReading::Heights: {
      MERIDRA_TRY(grids::GridSet set, grids::read_vertical_grid(f.bytes, f.name));
      // Heights and first-image reads yield one set, wrapped in a vector so that the four ways of
      // reading share a return type.
      std::vector<grids::GridSet> sets;
      sets.push_back(std::move(set));
      return sets;
    }
    case grids::GridReading::Ntv2:
      return grids::read_ntv2(f.bytes, f.name);
    case grids::GridReading::GeoTiffImages:
      return grids::read_geotiff_subgrids(f.bytes, f.name);
    case grids::GridReading::GeoTiffFirst:
      break;
  }
  MERIDRA_TRY(grids::GridSet first, grids::read_geotiff(f.bytes, f.name));
  std::vector<grids::GridSet> sets;
  sets.push_back(std::move(first));
  return sets;
}

engine::OpResult<FirstImage> first_geotiff_image(const GridFile& f) {
  if (f.file != nullptr) {
    const std::shared_ptr<const grids::CachedGrid> cached =
        grids::read_grid_file(f.file, f.name, grids::GridReading::GeoTiffFirst);
    // Sets and metadata carry separate errors, and both must be good before either is
    // dereferenced.
    if (!cached->sets.ok()) return common::Err{cached->sets.error()};
    if (!cached->metadata.ok()) return common::Err{cached->metadata.error()};
    return FirstImage{cached->sets->front(), *cached->metadata};
  }
  MERIDRA_TRY(grids::GridSet first, grids::read_geotiff(f.bytes, f.name));
  MERIDRA_TRY(auto metadata, grids::read_geotiff_metadata(f.bytes));
  return FirstImage{std::move(first), std::move(metadata)};
}

engine::OpResult<std::vector<grids::GridSet>> load_geotiff_grid_sets(std::span<const GridFile> files,
                                                                     GeoTiffStep step) {
  std::vector<grids::GridSet> out;
  for (const GridFile& f : files) {
    // One unreadable file, or one set that cannot be reduced, ends the whole load with its error.
    MERIDRA_TRY(auto sets, grid_sets_of(f, grids::GridReading::GeoTiffImages));
    for (grids::GridSet& s : sets) {
      if (step == GeoTiffStep::ReduceToVertical) {
        MERIDRA_TRY(auto reduced, reduce_to_vertical_band(std::move(s)));
        out.push_back(std::move(reduced));
      } else {
        out.push_back(std::move(s));
      }
    }
  }
  return out;
}

std::optional<HShiftPlan> horizontal_shift_plan(const grids::GridSet& set) {
  if (set.bands.size() < 2) return std::nullopt;
  HShiftPlan plan;
  bool lat_found = false, long_found = false, other_role = false;
  for (std::size_t i = 0; i < set.bands.size(); ++i) {
    switch (set.bands[i].semantics.role) {
      case BandRole::LatitudeOffset:
        plan.idx_lat = i;
        lat_found = true;
        break;
      case BandRole::LongitudeOffset:
        plan.idx_long = i;
        long_found = true;
        break;
      case BandRole::GeoidUndulation:
      case BandRole::VerticalOffset:
        other_role = true;
        break;
      case BandRole::Unknown:
        break;
    }
  }
  // Bands that name both offsets are used wherever they stand: longitude in band 0 and latitude in
  // band 1 give idx_lat = 1, idx_long = 0. With no role stated at all, the plan's default of
  // latitude in 0 and longitude in 1 applies. Just one of the two offsets, or a vertical role
  // without both, gives no plan.
  const bool both = lat_found && long_found;
  const bool neither_plain = !lat_found && !long_found && !other_role;
  if (!both && !neither_plain) return std::nullopt;
  // The latitude band's unit sets the factor for both offsets. An unstated unit is read as
  // arc-seconds; metres cannot be turned into an angle by a constant factor, so there is no plan.
  switch (set.bands[plan.idx_lat].semantics.unit) {
    case BandUnit::ArcSecond:
    case BandUnit::Unknown:
      plan.conv_factor_to_rad = kArcSecToRad;
      break;
    case BandUnit::Degree:
      plan.conv_factor_to_rad = kDegToRad;
      break;
    case BandUnit::Radian:
      plan.conv_factor_to_rad = 1.0;
      break;
    case BandUnit::Metre:
      return std::nullopt;
  }
  // Any direction but an explicit West counts as positive east.
  plan.positive_east = set.bands[plan.idx_long].semantics.positive != grids::BandPositive::West;
  return plan;
}

engine::OpError horizontal_plan_refusal(const grids::GridSet& set, const std::string& name) {
  std::string why;
  // True for either offset band in metres, so that this cause is named ahead of the general one
  // about missing bands.
  const auto metres = [](const grids::GridBand& b) {
    const BandRole r = b.semantics.role;
    return (r == BandRole::LatitudeOffset || r == BandRole::LongitudeOffset) && b.semantics.unit == BandUnit::Metre;
  };
  if (set.bands.size() < 2) {
    why = "holds " + std::to_string(set.bands.size()) + " band, where a horizontal shift reads a latitude and a "
          "longitude offset";
  } else if (std::any_of(set.bands.begin(), set.bands.end(), metres)) {
    // An offset in metres moves a point by an angle that depends on where it is: a horizontal grid shift adds
    // angles to the latitude and longitude.
    why = "states its latitude and longitude offsets in metres, where a horizontal shift reads them in "
          "arc-seconds, degrees or radians";
  } else {
    why = "holds no band of latitude offsets and one of longitude offsets for a horizontal shift to read";
  }
  return grids::grid_file_error(name, why, OpErrorKind::NotSupported);
}

engine::Coord2 planned_shift(const std::optional<HShiftPlan>& plan, const std::vector<double>& v) noexcept {
  // The result is longitude first, while the default layout stores latitude first: values {3.6,
  // 7.2} in arc-seconds become 0.002 degrees of longitude and 0.001 of latitude, in radians.
  if (!plan) return engine::Coord2{value_or_zero(v, 1) * kArcSecToRad, value_or_zero(v, 0) * kArcSecToRad};
  const double dlon = value_or_zero(v, plan->idx_long) * plan->conv_factor_to_rad;
  // Grids with positive-west longitudes have the sign turned here, so callers can add the result
  // as an eastward offset.
  return engine::Coord2{plan->positive_east ? dlon : -dlon, value_or_zero(v, plan->idx_lat) * plan->conv_factor_to_rad};
}

engine::OpResult<grids::GridSet> reduce_to_vertical_band(grids::GridSet set) {
  // Without this check the resize below would invent a default band for an empty set.
  if (set.bands.empty()) return common::Err{engine::OpError{OpErrorKind::FileNotFoundOrInvalid}};
  for (std::size_t i = 0; i < set.bands.size(); ++i) {
    const BandRole r = set.bands[i].semantics.role;
    if (r == BandRole::GeoidUndulation || r == BandRole::VerticalOffset) {
      // A swap is enough, since the order of the other bands no longer matters once the resize
      // drops them.
      if (i != 0) std::swap(set.bands[0], set.bands[i]);
      break;
    }
  }
  set.bands.resize(1);
  return set;
}

std::optional<GridHit> find_grid_sample(const std::vector<grids::GridSet>& sets, double lat, double lon,
                                        grids::InterpolationMethod method) {
  for (const grids::GridSet& s : sets) {
    // A set without values at the point is passed over and the next one is tried, so a finer grid
    // has to stand before the coarser one that surrounds it.
    auto v = method == grids::InterpolationMethod::Bilinear ? s.sample(lat, lon) : s.sample_with(method, lat, lon);
    // The hit points into the caller's vector and is valid as long as that vector lives and is not
    // changed.
    if (v) return GridHit{&s, std::move(*v)};
  }
  return std::nullopt;
}

std::string grid_sets_debug(const std::vector<grids::GridSet>& sets) {
  std::string out = "[";
  for (std::size_t i = 0; i < sets.size(); ++i) {
    if (i > 0) out += ", ";
    out += sets[i].debug();
  }
  return out + "]";
}

}  // namespace meridra::transformations
