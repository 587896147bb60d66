/*
 * Turns the stored differences of a decoded chunk back into sample values, row by row in the
 * caller's buffer. The geometry is checked first, so the row loops index without further tests.
 * Integer rows are summed sample by sample through the two byte-order helpers; floating-point rows
 * are summed as bytes, then regrouped through a scratch row.
 */
#include "grids/geotiff/predictor.hpp"

#include <vector>

namespace meridra::grids {

namespace {

std::uint64_t load_uint(const std::uint8_t* p, std::uint64_t size, bool big) {
  std::uint64_t v = 0;
  for (std::uint64_t i = 0; i < size; ++i) {
    const std::uint64_t b = p[big ? i : size - 1 - i];
    v = (v << 8) | b;
  }
  return v;
}

void store_uint(std::uint8_t* p, std::uint64_t size, bool big, std::uint64_t v) {
  for (std::uint64_t i = 0; i < size; ++i) {
    p[big ? size - 1 - i : i] = static_cast<std::uint8_t>(v & 0xFF);
    v >>= 8;
  }
}

}  // namespace

engine::OpStatus apply_predictor(std::span<std::uint8_t> buffer, std::uint64_t length, std::uint16_t predictor,
                                 std::uint64_t row_length, std::uint64_t spp, std::uint64_t size, bool big) {
  using common::Err;
  using engine::OpErrorKind;
  if (predictor == 1) return common::Unit{};
  if (predictor != 2 && predictor != 3) return Err{engine::OpError(OpErrorKind::NotSupported)};
  const engine::OpError invalid(OpErrorKind::FileNotFoundOrInvalid);
  if (row_length == 0 || size == 0 || row_length % size != 0 || length % row_length != 0) return Err{invalid};
  if (length > buffer.size()) return Err{invalid};
  const std::uint64_t n = row_length / size;
  if (predictor == 2) {
    if (spp < 1 || spp > n) return Err{invalid};
    // Sums wrap at the sample's width: for 16 bits, 0xFFFF plus 2 gives 0x10001, stored as 1.
    // Eight bytes are a separate case because shifting a 64-bit value by 64 is undefined.
    const std::uint64_t mask = size >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * size)) - 1;
    for (std::uint64_t row = 0; row < length; row += row_length) {
      std::uint8_t* r = buffer.data() + row;
      // Runs left to right, since sample j - spp must already be restored when j is summed.
      for (std::uint64_t j = spp; j < n; ++j) {
        const std::uint64_t sum = load_uint(r + j * size, size, big) + load_uint(r + (j - spp) * size, size, big);
        store_uint(r + j * size, size, big, sum & mask);
      }
    }
    return common::Unit{};
  }
  if (spp < 1 || spp > row_length) return Err{invalid};
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(row_length));
  for (std::uint64_t row = 0; row < length; row += row_length) {
    std::uint8_t* r = buffer.data() + row;
    for (std::uint64_t j = spp; j < row_length; ++j) r[j] = static_cast<std::uint8_t>(r[j] + r[j - spp]);
    // Plane p holds byte p (most significant first) of every sample.
    for (std::uint64_t k = 0; k < n; ++k) {
      for (std::uint64_t p = 0; p < size; ++p) {
        // For two little-endian 4-byte samples, byte 0 of sample 0 is the least significant, so it
        // comes from plane 3, at r[6].
        const std::uint64_t plane = big ? p : size - 1 - p;
        scratch[k * size + p] = r[plane * n + k];
      }
    }
    std::copy(scratch.begin(), scratch.end(), r);
  }
  return common::Unit{};
}

}  // namespace meridra::grids
