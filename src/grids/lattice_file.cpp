/*
 * Reads grids stored as a header and 4-byte values with the southern row first, and gives them as
 * a band with the northern row first. The order of calls matters: read_lattice_header takes the
 * fields unchecked, lattice_misfit checks them against the file's size, and only then may a band
 * be made. One band function decodes all values at once from memory, the other leaves them to
 * LazyRows, which asks LatticeRows for blocks. Both use decode_row, so missing values become NaN
 * either way.
 */
#include "grids/lattice_file.hpp"

#include <cmath>
#include <limits>

#include "grids/byte_order.hpp"
#include "grids/grid_file_error.hpp"
#include "grids/lazy_rows.hpp"

namespace meridra::grids {

// The casts come before the product, so it is formed in 64 bits. A negative count would turn into
// a huge one here.
std::uint64_t LatticeHeader::nodes() const noexcept {
  return static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(cols);
}

// Both counts are below 2^31, so neither the product nor the size overflows.
std::uint64_t LatticeHeader::file_size() const noexcept { return header_bytes + 4 * nodes(); }

// n nodes have n - 1 spacings between them: south 40, dlat 0.5 and 5 rows put the northern edge at
// 42.
GridExtent LatticeHeader::extent() const noexcept {
  return GridExtent{south, west, south + dlat * (rows - 1), west + dlon * (cols - 1), dlat, dlon};
}

LatticeHeader read_lattice_header(std::span<const std::uint8_t> bytes, bool big, std::size_t header_bytes) {
  const std::uint8_t* b = bytes.data();
  LatticeHeader h;
  h.south = load_f64(b, big);
  h.west = load_f64(b + 8, big);
  h.dlat = load_f64(b + 16, big);
  h.dlon = load_f64(b + 24, big);
  // Read as signed: a count with its top bit set becomes negative, and lattice_misfit refuses it.
  h.rows = static_cast<std::int32_t>(load_u32(b + 32, big));
  h.cols = static_cast<std::int32_t>(load_u32(b + 36, big));
  h.big_endian = big;
  h.header_bytes = header_bytes;
  return h;
}

std::optional<std::string> lattice_misfit(const LatticeHeader& h, std::uint64_t size) {
  // Comes before the range tests, which an infinite spacing or a NaN latitude would pass.
  for (double v : {h.south, h.west, h.dlat, h.dlon}) {
    if (!std::isfinite(v)) {
      return "its south latitude, west longitude and spacings (bytes 0 to 31) are not all finite numbers";
    }
  }
  // Has to stand before the size test, as file_size() needs both counts positive.
  if (h.rows <= 0 || h.cols <= 0 || !(h.dlat > 0) || !(h.dlon > 0) || std::fabs(h.south) > 90 ||
      std::fabs(h.west) > 360) {
    return "its header (south latitude " + header_number_text(h.south) + ", west longitude " +
           header_number_text(h.west) + ", spacings " + header_number_text(h.dlat) + " and " +
           header_number_text(h.dlon) + " degrees, " + std::to_string(h.rows) + " rows, " + std::to_string(h.cols) +
           " columns) is not that of a grid of latitude and longitude";
  }
  // With a 40-byte header, 3 rows of 4 columns need 40 + 48 = 88 bytes; 87 and 89 are both
  // refused.
  if (size != h.file_size()) {
    return "it has " + std::to_string(size) + " bytes, where its header's " +
           node_count_text(static_cast<std::uint64_t>(h.rows), static_cast<std::uint64_t>(h.cols)) +
           " make exactly " + std::to_string(h.file_size()) + " (" + std::to_string(h.header_bytes) +
           " bytes of header and 4 per node)";
  }
  return extent_count_misfit(h.extent(), static_cast<std::uint64_t>(h.rows), static_cast<std::uint64_t>(h.cols));
}

std::string too_short_text(std::uint64_t size, std::size_t header_bytes) {
  return "it has " + std::to_string(size) + " bytes, fewer than the " + std::to_string(header_bytes) +
         "-byte header and one value";
}

namespace {

void decode_row(const std::uint8_t* p, std::size_t cols, bool big, bool (*no_data)(float), float* out) {
  for (std::size_t c = 0; c < cols; ++c, p += 4) {
    const float v = load_f32(p, big);
    out[c] = no_data(v) ? std::numeric_limits<float>::quiet_NaN() : v;
  }
}

// The file holds its rows from the south: the model's rows first .. first + count - 1 are the file's
// rows rows - first - count .. rows - first - 1, read at once and turned over.
class LatticeRows final : public BlockSource {
 public:
  LatticeRows(std::shared_ptr<const FileSource> file, const LatticeHeader& h, bool (*no_data)(float))
      : file_(std::move(file)), h_(h), no_data_(no_data) {}

  bool read_block(const NodeBlock& block, float* out) const override {
    const auto rows = static_cast<std::uint64_t>(h_.rows);
    const auto cols = static_cast<std::uint64_t>(h_.cols);
    const std::uint64_t first = block.first_row, count = block.rows;
    // One read covers one unbroken stretch of the file, so only blocks of full width can be
    // served.
    if (first + count > rows || block.first_col != 0 || block.cols != cols) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count * cols * 4));
    // Of 10 rows, the model's rows 0 to 2 are the file's rows 7 to 9. Model row 0 is file row 9,
    // the last in the buffer, so the loop below takes the buffer from its end.
    const std::uint64_t file_row = rows - first - count;
    if (!file_->read_at(h_.header_bytes + file_row * cols * 4, bytes)) return false;
    for (std::uint64_t i = 0; i < count; ++i) {
      decode_row(bytes.data() + (count - 1 - i) * cols * 4, static_cast<std::size_t>(cols), h_.big_endian,
                 no_data_, out + i * cols);
    }
    return true;
  }

 private:
  std::shared_ptr<const FileSource> file_;
  LatticeHeader h_;
  bool (*no_data_)(float);
};

}  // namespace

GridBand read_lattice_band(std::span<const std::uint8_t> bytes, const LatticeHeader& h,
                           bool (*no_data)(float)) {
  GridBand band;
  band.extent = h.extent();
  const auto cols = static_cast<std::size_t>(h.cols);
  band.values.resize(static_cast<std::size_t>(h.nodes()));
  const std::uint8_t* p = bytes.data() + h.header_bytes;
  for (std::int32_t r = 0; r < h.rows; ++r, p += 4 * cols) {
    // Of 3 rows, the file's rows 0, 1, 2 go to the model's rows 2, 1, 0.
    decode_row(p, cols, h.big_endian, no_data, band.values.data() + static_cast<std::size_t>(h.rows - 1 - r) * cols);
  }
  return band;
}

GridBand lazy_lattice_band(std::shared_ptr<const FileSource> file, const LatticeHeader& h, bool (*no_data)(float)) {
  GridBand band;
  band.extent = h.extent();
  // No shape is passed, so LazyRows cuts blocks of whole rows, the only ones LatticeRows accepts.
  // The 1 is the number of bands.
  band.lazy = std::make_shared<const LazyRows>(static_cast<std::uint64_t>(h.rows), static_cast<std::uint64_t>(h.cols),
                                               1, std::make_unique<LatticeRows>(std::move(file), h, no_data));
  return band;
}

}  // namespace meridra::grids
