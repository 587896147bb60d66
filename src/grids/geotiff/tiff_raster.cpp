/*
 * Finds the strips or tiles of an image from its tags, proves them plausible against the file, and
 * later decodes them one at a time. read_tiff_chunks fills in the chunk layout and must succeed
 * first, because decode_tiff_chunk indexes the offset and count lists and divides by the chunk
 * grid without checking again. Decoding goes from the stored bytes through decompression to the
 * predictor, and leaves samples in the file's byte order; load_tiff_sample then turns single ones
 * into floats.
 */
#include "grids/geotiff/tiff_raster.hpp"

#include <algorithm>
#include <string>

#include "compression/inflate.hpp"
#include "compression/lzw/decoder.hpp"
#include "grids/byte_order.hpp"
#include "grids/geotiff/predictor.hpp"
#include "grids/geotiff/tiff_error.hpp"

namespace meridra::grids {

namespace {

using common::Err;


// a * b, or none on overflow.
std::optional<std::uint64_t> mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  // The builtin returns true when the exact product does not fit in r, so a wrapped value is never
  // handed out.
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}

// Adds one for a remainder instead of computing a + b - 1, which could overflow. b must not be
// zero; read_tiff_chunks refuses empty chunks before this divides by their size.
std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

engine::OpResult<std::vector<std::uint32_t>> required_list(const GridInput& file,
                                                           const std::vector<TiffEntry>& entries, std::uint16_t tag,
                                                           bool big) {
  const TiffEntry* e = find_tiff_entry(entries, tag);
  if (e == nullptr) return Err{tiff_invalid("its image lacks the required tag " + std::to_string(tag))};
  // Only SHORT and LONG arrays pass this read; another field type fails even though the tag is
  // present.
  return read_tag_u32_array(file, *e, big);
}

engine::OpResult<std::uint32_t> required_u32(const GridInput& file, const std::vector<TiffEntry>& entries,
                                             std::uint16_t tag, bool big) {
  const TiffEntry* e = find_tiff_entry(entries, tag);
  if (e == nullptr) return Err{tiff_invalid("its image lacks the required tag " + std::to_string(tag))};
  return read_tag_u32(file, *e, big);
}

// The most bytes a stored chunk of `count` bytes can decode to: deflate cannot expand beyond about
// 1032:1, TIFF LZW emits at most 4096 bytes per code of at least 9 bits.
std::uint64_t max_decoded(std::uint64_t count, std::uint16_t compression) {
  switch (compression) {
    case 1: return count;
    // 4096 bytes per 9-bit code is 4096 * 8 / 9, just under 3641 bytes for each stored byte.
    // Counts come from 32-bit tags, so the product fits in 64 bits.
    case 5: return count * 3641 + 4096;
    case 8: return count * 1032 + 1032;
    // Zero makes check_chunks refuse an image whose compression is not listed here, since its
    // chunks must hold at least one byte.
    default: return 0;
  }
}

// Every chunk the image needs lies inside the file and can decode to the bytes it must hold, so that a
// truncated or damaged file is refused before anything is decoded, and a small file never makes the reader
// reserve gigabytes.
engine::OpStatus check_chunks(const GridInput& file, const TiffRaster& r) {
  const std::uint64_t needed = r.across() * r.down() * r.planes();
  const std::uint64_t listed = std::min(r.offsets.size(), r.counts.size());
  // A planar image must list exactly the chunks it needs. A chunky one may list more, and the
  // surplus is ignored.
  const bool exact = r.planar_configuration == 2;
  if (listed < needed || (exact && (r.offsets.size() != needed || r.counts.size() != needed))) {
    return Err{tiff_invalid("it lists " + std::to_string(r.offsets.size()) + " " + (r.tiled ? "tiles" : "strips") +
                       " where its " + std::to_string(r.width) + " x " + std::to_string(r.height) + " pixels need " +
                       std::to_string(needed))};
  }
  for (std::uint64_t k = 0; k < needed; ++k) {
    if (!file.holds(r.offsets[k], r.counts[k])) {
      return Err{tiff_invalid("a strip or tile of " + std::to_string(r.counts[k]) + " bytes at byte " +
                         std::to_string(r.offsets[k]) + " runs past the end of the file")};
    }
    // Dividing by across() leaves plane * down() + d, and the remainder removes the plane. With 3
    // across, 2 down and 2 planes, chunk 10 gives 10 / 3 = 3 and 3 % 2 = 1: the second row of the
    // second plane.
    const std::uint64_t down = (k / r.across()) % r.down();
    // stored_rows makes a short last strip need fewer bytes, while a tile at the bottom edge still
    // needs all its padded rows.
    if (max_decoded(r.counts[k], r.compression) < r.stored_rows(down) * r.chunk_row_bytes()) {
      return Err{tiff_invalid("its strips or tiles hold too few bytes for its " + std::to_string(r.width) + " x " +
                         std::to_string(r.height) + " pixels")};
    }
  }
  return common::Unit{};
}

}  // namespace

std::uint32_t sample_size(TiffSampleType t) noexcept {
  switch (t) {
    case TiffSampleType::Int16: case TiffSampleType::UInt16: return 2;
    case TiffSampleType::Int32: case TiffSampleType::UInt32: case TiffSampleType::Float32: return 4;
    case TiffSampleType::Float64: return 8;
  }
  return 4;
}

// Takes the TIFF sample format (1 unsigned, 2 signed, 3 floating point) together with the width,
// as neither decides alone: 32 bits may be any of three types. Other pairs, such as 8-bit integers
// or 16-bit floats, are refused as unsupported.
engine::OpResult<TiffSampleType> sample_type_from_format(std::uint32_t format, std::uint32_t bits) {
  if (format == 1 && bits == 16) return TiffSampleType::UInt16;
  if (format == 2 && bits == 16) return TiffSampleType::Int16;
  if (format == 1 && bits == 32) return TiffSampleType::UInt32;
  if (format == 2 && bits == 32) return TiffSampleType::Int32;
  if (format == 3 && bits == 32) return TiffSampleType::Float32;
  if (format == 3 && bits == 64) return TiffSampleType::Float64;
  return Err{tiff_unsupported("its samples are of " + std::to_string(bits) + " bits in sample format " +
                         std::to_string(format) + ", which is not read")};
}

std::uint64_t TiffRaster::across() const noexcept { return ceil_div(width, chunk_cols); }
std::uint64_t TiffRaster::down() const noexcept { return ceil_div(height, chunk_rows); }
std::uint64_t TiffRaster::planes() const noexcept { return planar_configuration == 2 ? samples_per_pixel : 1; }
std::uint64_t TiffRaster::chunk_samples_per_pixel() const noexcept {
  return planar_configuration == 2 ? 1 : samples_per_pixel;
}
std::uint64_t TiffRaster::chunk_index(std::uint64_t plane, std::uint64_t d, std::uint64_t a) const noexcept {
  // Inverse of the division in check_chunks and decode_tiff_chunk: with 3 across and 2 down, plane
  // 1, row 1, column 1 is (1 * 2 + 1) * 3 + 1 = 10.
  return (plane * down() + d) * across() + a;
}
std::uint64_t TiffRaster::stored_rows(std::uint64_t d) const noexcept {
  // Requires d below down(), or the unsigned subtraction wraps. For height 10 and strips of 4
  // rows, the rows are 4, 4 and 2; tiles would hold 4 each time.
  return tiled ? chunk_rows : std::min(chunk_rows, height - d * chunk_rows);
}
std::uint64_t TiffRaster::chunk_row_bytes() const noexcept {
  return chunk_cols * chunk_samples_per_pixel() * sample_size(sample_type);
}

engine::OpResult<TiffRaster> read_tiff_chunks(const GridInput& file, const std::vector<TiffEntry>& entries,
                                              TiffRaster r) {
  const bool big = r.big_endian;
  // The tile offsets tag alone decides the layout; when it is present, strip tags are not looked
  // at.
  r.tiled = find_tiff_entry(entries, 324) != nullptr;
  if (r.tiled) {
    MERIDRA_TRY(std::uint32_t tile_width, required_u32(file, entries, 322, big));
    MERIDRA_TRY(std::uint32_t tile_length, required_u32(file, entries, 323, big));
    if (tile_width == 0 || tile_length == 0) return Err{tiff_invalid("its tiles are empty (tag 322, 323)")};
    r.chunk_cols = tile_width;
    r.chunk_rows = tile_length;
    MERIDRA_TRY(r.offsets, required_list(file, entries, 324, big));
    MERIDRA_TRY(r.counts, required_list(file, entries, 325, big));
  } else {
    // Without tag 278 the whole image is one strip. A value above the height is accepted too,
    // since stored_rows cuts the strip to the rows that exist.
    std::uint32_t rows_per_strip = static_cast<std::uint32_t>(r.height);
    if (const TiffEntry* e = find_tiff_entry(entries, 278)) {
      MERIDRA_TRY(rows_per_strip, read_tag_u32(file, *e, big));
    }
    if (rows_per_strip == 0) return Err{tiff_invalid("its strips hold no rows (tag 278)")};
    r.chunk_cols = r.width;
    r.chunk_rows = rows_per_strip;
    MERIDRA_TRY(r.offsets, required_list(file, entries, 273, big));
    MERIDRA_TRY(r.counts, required_list(file, entries, 279, big));
    if (r.offsets.size() != r.counts.size()) return Err{tiff_invalid()};
  }
  // A chunk's row is at most 2^32 pixels of 65536 samples of 8 bytes (no overflow); the first chunk of a
  // plane is the largest.
  const std::optional<std::uint64_t> chunk_bytes = mul(r.chunk_row_bytes(), r.stored_rows(0));
  if (!chunk_bytes || *chunk_bytes > kMaxChunkBytes) {
    return Err{tiff_invalid("its strips or tiles are larger than a grid's can be")};
  }
  // Comes last because it needs the layout, both lists and the bounded chunk size set above.
  MERIDRA_CHECK(check_chunks(file, r));
  return r;
}

engine::OpResult<std::vector<std::uint8_t>> decompress_chunk(Bytes chunk, std::uint16_t compression,
                                                             std::uint64_t expected) {
  // Checked before any decoder runs, so it also bounds the limit computed for deflate.
  if (expected > kMaxChunkBytes) return Err{tiff_invalid()};
  std::vector<std::uint8_t> out;
  switch (compression) {
    case 1:
      out.assign(chunk.begin(), chunk.end());
      break;
    case 5: {
      auto r = dunmarch::lzw_decode(chunk, expected);
      if (!r) return Err{tiff_invalid()};
      out = std::move(r).value();
      break;
    }
    // For 1000 expected bytes the limit passed on is 1000 + 65536 = 66536; for 100000 it is
    // 200000.
    case 8: {
      // A chunk may decode to a little more than it must, never to much more.
      auto r = dunmarch::zlib_decompress(chunk, expected + std::max<std::uint64_t>(expected, 65536));
      if (!r) return Err{tiff_invalid()};
      out = std::move(r).value();
      break;
    }
    default:
      return Err{tiff_invalid("its compression " + std::to_string(compression) + " is not read")};
  }
  // Applies to all compressions. A longer result is kept whole, so callers must not take its size
  // for the chunk's exact size.
  if (out.size() < expected) return Err{tiff_invalid("a strip or tile decodes to fewer bytes than it must hold")};
  return out;
}

engine::OpResult<std::vector<std::uint8_t>> decode_tiff_chunk(const GridInput& file, const TiffRaster& r,
                                                              std::uint64_t index) {
  const std::uint64_t down = (index / r.across()) % r.down();
  const std::uint64_t expected = r.stored_rows(down) * r.chunk_row_bytes();
  // The view may point into this buffer, so it has to live until decompression is done.
  std::vector<std::uint8_t> buffer;
  const std::optional<Bytes> stored = file.view(r.offsets[index], r.counts[index], buffer);
  if (!stored) {
    return Err{tiff_invalid("a strip or tile at byte " + std::to_string(r.offsets[index]) + " could not be read")};
  }
  MERIDRA_TRY(std::vector<std::uint8_t> data, decompress_chunk(*stored, r.compression, expected));
  // Only the expected bytes are restored; surplus decoded bytes stay as they are. A planar chunk
  // passes one sample per pixel, so differences are taken between neighbouring pixels of the same
  // sample.
  MERIDRA_CHECK(apply_predictor(data, expected, r.predictor, r.chunk_row_bytes(), r.chunk_samples_per_pixel(),
                                sample_size(r.sample_type), r.big_endian));
  return data;
}

// Signed types are loaded unsigned and then reinterpreted, so 0xFFFF becomes -1. A float has 24
// significant bits, so larger 32-bit integers and doubles are rounded: 16777217 gives 16777216.
float load_tiff_sample(const std::uint8_t* p, TiffSampleType type, bool big) noexcept {
  switch (type) {
    case TiffSampleType::Int16: return static_cast<float>(static_cast<std::int16_t>(load_u16(p, big)));
    case TiffSampleType::UInt16: return static_cast<float>(load_u16(p, big));
    case TiffSampleType::Int32: return static_cast<float>(static_cast<std::int32_t>(load_u32(p, big)));
    case TiffSampleType::UInt32: return static_cast<float>(load_u32(p, big));
    case TiffSampleType::Float32: return load_f32(p, big);
    case TiffSampleType::Float64: return static_cast<float>(load_f64(p, big));
  }
  return 0;
}

}  // namespace meridra::grids
