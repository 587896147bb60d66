// Turns the `grids` parameter of the grid-based transformations into grid sets: the splitting of a grid
// list, where a named file's bytes come from (the context's file provider, then the grid search
// directories), which reader a file goes to, and the helpers several grid operations share (the band
// plan of horizontal offsets, the reduction to a vertical band, the first grid set with data at a point).
// Runs inside constructors only. A file found on the search path is read through the process's grid
// cache: its header when it is opened, the rest when sampled, once for all the builds that name it.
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
#include "grids/file_source.hpp"
#include "grids/geotiff/metadata.hpp"
#include "grids/grid_cache.hpp"
#include "grids/grid_model.hpp"

namespace meridra::transformations {

// One arc-second and one degree in radians, and one radian in degrees.
using engine::kArcSecToRad;
using engine::kDegToRad;
using engine::kRadToDeg;

using grids::kMaxGridFileBytes;

struct GridFile {
  std::string name;  // the entry as written, trimmed, without its "@"
  engine::FileBytes bytes;  // the file provider's bytes, when it had the file
  std::shared_ptr<const grids::FileSource> file;  // else the file found on the search path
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

// The provider's bytes for the name as written, else the first readable regular file of that name along
// the grid search directories, opened (nothing of it read yet); the error of read_grid_bytes when neither
// has it.
engine::OpResult<GridFile> open_grid_file(const engine::FileProvider* provider, const std::string& name);

// Optional entries that cannot be found are dropped; a required one ends the call with its error.
engine::OpResult<std::vector<GridFile>> load_grid_list(const engine::FileProvider* provider, std::string_view list);

// The TIFF signature: "II*\0" or "MM\0*".
bool is_geotiff(const engine::FileBytes& bytes) noexcept;
bool is_geotiff(const GridFile& file);
// The file begins with the key of an NTv2 overview header.
bool begins_like_ntv2(const GridFile& file);

// The grid sets of the file read the given way (the readers' errors as they are): a provider's bytes are
// read at once, a file on the search path through the grid cache.
engine::OpResult<std::vector<grids::GridSet>> grid_sets_of(const GridFile& file, grids::GridReading how);
// The GeoTIFF's first image, and the metadata of its first IFD.
struct FirstImage {
  grids::GridSet set;
  std::optional<std::vector<grids::GdalMetadataItem>> metadata;
};
engine::OpResult<FirstImage> first_geotiff_image(const GridFile& file);

enum class GeoTiffStep : std::uint8_t { Identity, ReduceToVertical };

// Every image of every file (nested subgrids first), each passed through the step.
engine::OpResult<std::vector<grids::GridSet>> load_geotiff_grid_sets(std::span<const GridFile> files,
                                                                     GeoTiffStep step);

std::optional<HShiftPlan> horizontal_shift_plan(const grids::GridSet& set);
// Why the GeoTIFF grid `name` gives no horizontal shift plan (its offsets in metres, its bands no latitude
// and longitude offsets): kind NotSupported, naming the file, as the readers name a file they cannot read.
engine::OpError horizontal_plan_refusal(const grids::GridSet& set, const std::string& name);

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
