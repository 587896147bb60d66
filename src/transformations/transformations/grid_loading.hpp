// Turns the `grids` parameter of the grid-based transformations into grid sets: the splitting of a grid
// list, where a named file's bytes come from (the context's file provider, then the grid search
// directories), which reader a file goes to, and the helpers several grid operations share (the band
// plan of horizontal offsets, the reduction to a vertical band, the first grid set with data at a point).
// Runs inside constructors only; nothing is cached.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/angles.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/file_provider.hpp"
#include "engine/core/op_error.hpp"
#include "grids/grid_model.hpp"

namespace meridra::transformations {

// One arc-second and one degree in radians, and one radian in degrees.
using engine::kArcSecToRad;
using engine::kDegToRad;
using engine::kRadToDeg;

// Files larger than this are refused before any byte is read.
inline constexpr std::uint64_t kMaxGridFileBytes = std::uint64_t{1} << 31;

struct GridFile {
  std::string name;  // the entry as written, trimmed, without its "@"
  engine::FileBytes bytes;
};

struct HShiftPlan {
  std::size_t idx_lat = 0;
  std::size_t idx_long = 1;
  double conv_factor_to_rad = kArcSecToRad;
  bool positive_east = true;
  std::string debug() const;
  bool operator==(const HShiftPlan&) const = default;
};

// One grid list entry after splitting.
struct GridListEntry {
  std::string name;
  bool optional = false;
  bool operator==(const GridListEntry&) const = default;
};

std::vector<GridListEntry> split_grid_list(std::string_view list);

// The whole content of a regular file (links followed) no larger than kMaxGridFileBytes; none for a
// missing file, a directory, a device, a FIFO or a read error.
std::optional<engine::FileBytes> read_regular_file(const std::string& path);

// The provider's bytes for the name as written, else the first readable regular file of that name along
// the grid search directories; kind FileNotFoundOrInvalid when neither has it.
engine::OpResult<engine::FileBytes> read_grid_bytes(const engine::FileProvider* provider, const std::string& name);

// Optional entries that cannot be read are dropped; a required one ends the call with its error.
engine::OpResult<std::vector<GridFile>> load_grid_list(const engine::FileProvider* provider, std::string_view list);

// The TIFF signature: "II*\0" or "MM\0*".
bool is_geotiff(const engine::FileBytes& bytes) noexcept;

enum class GeoTiffStep : std::uint8_t { Identity, ReduceToVertical };

// Every image of every file (nested subgrids first), each passed through the step.
engine::OpResult<std::vector<grids::GridSet>> load_geotiff_grid_sets(std::span<const GridFile> files,
                                                                     GeoTiffStep step);

std::optional<HShiftPlan> horizontal_shift_plan(const grids::GridSet& set);

// (longitude, latitude) offsets in radians of a sampled value list read through the plan; without a plan
// the NTv2 layout (band 0 latitude, band 1 longitude, arc-seconds, positive east). Missing values count 0.
engine::Coord2 planned_shift(const std::optional<HShiftPlan>& plan, const std::vector<double>& v) noexcept;

// Keeps the first geoid-undulation or vertical-offset band (else band 0) as the only band; kind FileNotFoundOrInvalid
// for a set without bands.
engine::OpResult<grids::GridSet> reduce_to_vertical_band(grids::GridSet set);

// The first grid set in order with values at (lat, lon) in degrees, and those values.
struct GridHit {
  const grids::GridSet* set = nullptr;
  std::vector<double> values;
};
std::optional<GridHit> find_grid_sample(const std::vector<grids::GridSet>& sets, double lat, double lon,
                                        grids::InterpolationMethod method = grids::InterpolationMethod::Bilinear);

// v[i], or 0 when the sample has fewer values.
inline double value_or_zero(const std::vector<double>& v, std::size_t i) noexcept { return i < v.size() ? v[i] : 0.0; }

std::string grid_sets_debug(const std::vector<grids::GridSet>& sets);

}  // namespace meridra::transformations
