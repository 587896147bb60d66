// What GTX grids and NGS binary geoid grids share: a header that begins with the latitude and longitude of
// the south-western node and the latitude and longitude spacings (degrees, 8-byte reals) and the numbers of
// rows and columns (4-byte integers), and after the whole header one 4-byte real per node, row by row from
// the south, each row from the west, with nothing after them. The formats differ in the length of the header
// and in byte order; each reader says which.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "grids/file_source.hpp"
#include "grids/grid_model.hpp"

namespace meridra::grids {

struct LatticeHeader {
  double south = 0, west = 0, dlat = 0, dlon = 0;
  std::int32_t rows = 0, cols = 0;
  bool big_endian = false;
  std::size_t header_bytes = 0;

  // rows x columns; requires both positive.
  std::uint64_t nodes() const noexcept;
  // header_bytes + 4 per node; requires both counts positive.
  std::uint64_t file_size() const noexcept;
  GridExtent extent() const noexcept;
};

// The fields at bytes 0 to 39 in the given byte order. Requires at least 40 bytes.
LatticeHeader read_lattice_header(std::span<const std::uint8_t> bytes, bool big_endian, std::size_t header_bytes);

// Why a file of `size` bytes is not this header and its values, or none: the four reals are finite, the
// counts and spacings positive, the south latitude within 90 degrees and the west longitude within 360
// (0 to 360 and -180 to 180 east are both read), the size is exactly the header and the values, and the
// extent the corner and spacings make holds the rows and columns (extent_count_misfit).
std::optional<std::string> lattice_misfit(const LatticeHeader& h, std::uint64_t size);

// "it has n bytes, fewer than the <header>-byte header and one value".
std::string too_short_text(std::uint64_t size, std::size_t header_bytes);

// The band of the values after the header, in the model's rows (from the north), each value for which
// `no_data` holds made NaN. Requires lattice_misfit to have found nothing.
GridBand read_lattice_band(std::span<const std::uint8_t> bytes, const LatticeHeader& h,
                           bool (*no_data)(float));

// The same band with its values left in `file` and read when first sampled. Requires lattice_misfit to
// have found nothing for the file's size.
GridBand lazy_lattice_band(std::shared_ptr<const FileSource> file, const LatticeHeader& h, bool (*no_data)(float));

}  // namespace meridra::grids
