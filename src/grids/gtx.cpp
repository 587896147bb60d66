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

std::optional<std::string> gtx_misfit(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderSize + 4) return too_short_text(bytes.size(), kHeaderSize);
  return lattice_misfit(read_lattice_header(bytes, true, kHeaderSize), bytes.size());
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

}  // namespace meridra::grids
