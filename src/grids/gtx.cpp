/*
 * Reads GTX height grids into sets of one band, from bytes in memory or lazily from a file. Both
 * routes first check the header against the total size, then build the band with the shared
 * lattice code, handing it the no-data test. A misfit becomes an error that names the path.
 */
#include "grids/gtx.hpp"

#include <cmath>

#include "grids/grid_file_error.hpp"
#include "grids/lattice_file.hpp"

namespace meridra::grids {

namespace {

constexpr std::size_t kHeaderSize = 40;

// No-data markers: magnitudes beyond 1000 and the customary -88.8888, tested in single precision.
bool no_data(float v) { return std::fabs(v) > 1000.0f || std::fabs(v + 88.8888f) < 0.0001f; }

}  // namespace

std::optional<std::string> gtx_misfit(std::span<const std::uint8_t> bytes) { return gtx_misfit(bytes, bytes.size()); }

std::optional<std::string> gtx_misfit(std::span<const std::uint8_t> head, std::uint64_t size) {
  // The 4 bytes past the header are room for one 32-bit value: 43 bytes are refused, 44 go on to
  // the lattice test. The head must itself hold all 40 header bytes, since they are decoded next.
  if (size < kHeaderSize + 4 || head.size() < kHeaderSize) return too_short_text(size, kHeaderSize);
  return lattice_misfit(read_lattice_header(head, true, kHeaderSize), size);
}

engine::OpResult<GridSet> read_gtx(std::span<const std::uint8_t> bytes, const std::string& path) {
  if (std::optional<std::string> why = gtx_misfit(bytes)) {
    return common::Err{grid_file_error(path, "is not a GTX grid: " + *why)};
  }
  GridSet set;
  set.bands.push_back(read_lattice_band(bytes, read_lattice_header(bytes, true, kHeaderSize), no_data));
  set.source = source::Gtx{path};
  return set;
}

engine::OpResult<GridSet> open_gtx(std::shared_ptr<const FileSource> file, std::span<const std::uint8_t> head,
                                   const std::string& path) {
  // The size is the whole file's, as head may hold only its start.
  if (std::optional<std::string> why = gtx_misfit(head, file->size())) {
    return common::Err{grid_file_error(path, "is not a GTX grid: " + *why)};
  }
  GridSet set;
  // The file pointer is moved away here, so its size must be read before this point.
  set.bands.push_back(lazy_lattice_band(std::move(file), read_lattice_header(head, true, kHeaderSize), no_data));
  set.source = source::Gtx{path};
  return set;
}

}  // namespace meridra::grids
