#include "grids/ngs_bin.hpp"

#include <cmath>

#include "grids/byte_order.hpp"
#include "grids/grid_file_error.hpp"

namespace meridra::grids {

namespace {

using common::Err;

constexpr std::size_t kHeaderSize = 44;
constexpr std::int32_t kFourByteReals = 1;

std::int32_t kind_of(std::span<const std::uint8_t> bytes, bool big) {
  return static_cast<std::int32_t>(load_u32(bytes.data() + 40, big));
}

// A geoid height lies within about -107 and +86 m everywhere on Earth: a value of 999 m or more in
// magnitude can only mark a node without a model value (-999, 9999), as an infinity or a NaN does.
bool no_data(float v) { return !std::isfinite(v) || std::fabs(v) >= 999.0f; }

}  // namespace

common::Result<LatticeHeader, std::string> ngs_bin_header(std::span<const std::uint8_t> bytes) {
  return ngs_bin_header(bytes, bytes.size());
}

common::Result<LatticeHeader, std::string> ngs_bin_header(std::span<const std::uint8_t> head, std::uint64_t size) {
  if (size < kHeaderSize + 4 || head.size() < kHeaderSize) return Err{too_short_text(size, kHeaderSize)};
  std::optional<bool> big;
  for (bool order : {false, true}) {
    if (kind_of(head, order) == kFourByteReals) big = order;
  }
  if (!big) {
    // The byte order in which the counts fill the file tells what the kind was meant to say.
    for (bool order : {false, true}) {
      const LatticeHeader h = read_lattice_header(head, order, kHeaderSize);
      if (h.rows > 0 && h.cols > 0 && h.file_size() == size) {
        return Err{"its kind (bytes 40 to 43) is " + std::to_string(kind_of(head, order)) +
                   ", where only kind 1, 4-byte reals, is published"};
      }
    }
    return Err{std::string("its kind (bytes 40 to 43) reads 1 in neither byte order")};
  }
  const LatticeHeader h = read_lattice_header(head, *big, kHeaderSize);
  if (std::optional<std::string> why = lattice_misfit(h, size)) return Err{std::move(*why)};
  return h;
}

engine::OpResult<GridSet> read_ngs_bin(std::span<const std::uint8_t> bytes, const std::string& path) {
  auto header = ngs_bin_header(bytes);
  if (!header.ok()) return Err{grid_file_error(path, "is not an NGS binary geoid grid: " + header.error())};
  GridSet set;
  set.bands.push_back(read_lattice_band(bytes, *header, no_data));
  set.bands.front().semantics = BandSemantics{BandRole::GeoidUndulation, BandUnit::Metre, BandPositive::Up};
  set.source = source::NgsBin{path};
  return set;
}

engine::OpResult<GridSet> open_ngs_bin(std::shared_ptr<const FileSource> file, std::span<const std::uint8_t> head,
                                       const std::string& path) {
  auto header = ngs_bin_header(head, file->size());
  if (!header.ok()) return Err{grid_file_error(path, "is not an NGS binary geoid grid: " + header.error())};
  GridSet set;
  set.bands.push_back(lazy_lattice_band(std::move(file), *header, no_data));
  set.bands.front().semantics = BandSemantics{BandRole::GeoidUndulation, BandUnit::Metre, BandPositive::Up};
  set.source = source::NgsBin{path};
  return set;
}

}  // namespace meridra::grids
