// Grid files opened in this process, kept so that the builds after the first that name the same file
// share what was read of it rather than read it again: a program that builds a transformer per file or
// per request pays for its grids once. An entry is found by the file's path, the name it was asked for
// (which its messages give), how it is read, and the file's stamp (size, modification time, device,
// inode), so a file replaced on disk is read again. A file modified so recently that a further change
// could keep its modification time (within the settling time below) is read but not kept.
// Bounded: at most kMaxCachedFiles entries and about kMaxCachedBytes of values held for them; the least
// recently used leave first (the grids stay with the transformers that hold them). Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/op_error.hpp"
#include "grids/file_source.hpp"
#include "grids/geotiff/metadata.hpp"
#include "grids/grid_model.hpp"

namespace meridra::grids {

inline constexpr std::size_t kMaxCachedFiles = 16;
inline constexpr std::uint64_t kMaxCachedBytes = std::uint64_t{512} << 20;
// Modification times are kept in ticks of the clock the file system reads, which may be coarse (2 s on
// some): a file changed within this time of being opened may change again with the same stamp.
inline constexpr std::int64_t kSettleNanoseconds = 2'000'000'000;

enum class GridReading : std::uint8_t {
  Heights,        // a GTX or NGS binary grid of heights: one set (open_vertical_grid)
  Ntv2,           // every subgrid of an NTv2 file (open_ntv2)
  GeoTiffImages,  // every image of a GeoTIFF, nested subgrids first (read_geotiff_subgrids)
  GeoTiffFirst,   // the first image of a GeoTIFF and its metadata (read_geotiff, read_geotiff_metadata)
};

// What one reading of a file gave: its grid sets or the reader's error, and for GeoTiffFirst the first
// image's metadata (or its error).
struct CachedGrid {
  engine::OpResult<std::vector<GridSet>> sets;
  engine::OpResult<std::optional<std::vector<GdalMetadataItem>>> metadata = std::nullopt;
  // Bytes of values held in memory for the sets so far.
  std::uint64_t resident_bytes() const noexcept;
};

// The reading of `file` (asked for as `name`), from the cache or read now and kept.
std::shared_ptr<const CachedGrid> read_grid_file(std::shared_ptr<const FileSource> file, const std::string& name,
                                                 GridReading how);

struct GridCacheStats {
  std::size_t files = 0;        // entries kept
  std::uint64_t bytes = 0;      // values held in memory for them
  std::uint64_t reads = 0;      // readings made since the process started (not served from the cache)
};
GridCacheStats grid_cache_stats();

}  // namespace meridra::grids
