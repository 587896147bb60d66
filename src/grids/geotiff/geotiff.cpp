#include "grids/geotiff/geotiff.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <set>

#include "common/numbers.hpp"
#include "common/unicode.hpp"
#include "compression/inflate.hpp"
#include "compression/lzw/decoder.hpp"
#include "grids/byte_order.hpp"
#include "grids/grid_file_error.hpp"
#include "grids/geotiff/predictor.hpp"
#include "grids/subgrid_order.hpp"

namespace meridra::grids {

namespace {

using common::Err;
using engine::OpError;
using engine::OpErrorKind;

OpError invalid() { return OpError(OpErrorKind::FileNotFoundOrInvalid); }
OpError invalid(std::string why) { return OpError(OpErrorKind::FileNotFoundOrInvalid, std::move(why)); }
OpError unsupported(std::string why) { return OpError(OpErrorKind::NotSupported, std::move(why)); }

std::string tag_text(std::uint16_t tag) { return "tag " + std::to_string(tag); }

// The error as a caller of the reader sees it: the file named, with the reason the reader gave.
OpError named(const std::string& path, const OpError& e) {
  const std::string why = e.message().empty() ? "its TIFF structure or GeoTIFF tags are damaged" : e.message();
  return grid_file_error(path, "is not a GeoTIFF grid that can be read: " + why, e.kind());
}

OpError chunk_beyond_file(std::uint32_t offset, std::uint32_t count) {
  return invalid("a strip or tile of " + std::to_string(count) + " bytes at byte " + std::to_string(offset) +
                 " runs past the end of the file");
}

// a * b, or none on overflow.
std::optional<std::uint64_t> mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}

std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

engine::OpResult<std::uint32_t> tag_u32_or(Bytes file, const std::vector<TiffEntry>& entries, std::uint16_t tag,
                                           std::uint32_t fallback, bool big) {
  const TiffEntry* e = find_tiff_entry(entries, tag);
  if (e == nullptr) return fallback;
  return read_tag_u32(file, *e, big);
}

engine::OpResult<std::uint16_t> tag_u16_or(Bytes file, const std::vector<TiffEntry>& entries, std::uint16_t tag,
                                           std::uint16_t fallback, bool big) {
  const TiffEntry* e = find_tiff_entry(entries, tag);
  if (e == nullptr) return fallback;
  return read_tag_u16(file, *e, big);
}

engine::OpResult<std::vector<std::uint32_t>> required_list(Bytes file, const std::vector<TiffEntry>& entries,
                                                           std::uint16_t tag, bool big) {
  const TiffEntry* e = find_tiff_entry(entries, tag);
  if (e == nullptr) return Err{invalid("its image lacks the required " + tag_text(tag))};
  return read_tag_u32_array(file, *e, big);
}

// The most bytes a stored chunk of `count` bytes can decode to: deflate cannot expand beyond about
// 1032:1, TIFF LZW emits at most 4096 bytes per code of at least 9 bits.
std::uint64_t max_decoded(std::uint64_t count, std::uint16_t compression) {
  switch (compression) {
    case 1: return count;
    case 5: return count * 3641 + 4096;
    case 8: return count * 1032 + 1032;
    default: return 0;
  }
}

// Checked before the output is allocated: the chunks that will be read lie inside the file and can
// produce at least the image's bytes, so a small damaged file never makes the reader reserve gigabytes.
engine::OpStatus check_chunks(Bytes file, const std::vector<std::uint32_t>& offsets,
                              const std::vector<std::uint32_t>& counts, std::uint64_t used,
                              const TiffRasterParams& p) {
  used = std::min<std::uint64_t>({used, offsets.size(), counts.size()});
  std::uint64_t producible = 0;
  for (std::uint64_t k = 0; k < used; ++k) {
    if (std::uint64_t{offsets[k]} + counts[k] > file.size()) return Err{chunk_beyond_file(offsets[k], counts[k])};
    producible += max_decoded(counts[k], p.compression);
  }
  if (producible < p.total_samples * sample_size(p.sample_type)) {
    return Err{invalid("its strips or tiles hold too few bytes for its " + std::to_string(p.width) + " x " +
                       std::to_string(p.height) + " pixels")};
  }
  return common::Unit{};
}

// Decodes one strip or tile at (offset, count) of the file to exactly `expected` bytes (or more) and
// undoes its predictor.
engine::OpResult<std::vector<std::uint8_t>> decode_chunk(Bytes file, std::uint32_t offset, std::uint32_t count,
                                                         std::uint64_t expected, std::uint64_t row_length,
                                                         std::uint64_t chunk_spp, const TiffRasterParams& p) {
  if (std::uint64_t{offset} + count > file.size()) return Err{chunk_beyond_file(offset, count)};
  MERIDRA_TRY(std::vector<std::uint8_t> data, decompress_chunk(file.subspan(offset, count), p.compression, expected));
  MERIDRA_CHECK(apply_predictor(data, expected, p.predictor, row_length, chunk_spp, sample_size(p.sample_type),
                                p.big_endian));
  return data;
}

engine::OpResult<std::vector<float>> read_strips(Bytes file, const std::vector<TiffEntry>& entries,
                                                 const TiffRasterParams& p) {
  const bool big = p.big_endian;
  const std::uint64_t size = sample_size(p.sample_type);
  MERIDRA_TRY(std::uint32_t rows_per_strip, tag_u32_or(file, entries, 278, static_cast<std::uint32_t>(p.height), big));
  if (rows_per_strip == 0) return Err{invalid()};
  MERIDRA_TRY(std::vector<std::uint32_t> offsets, required_list(file, entries, 273, big));
  MERIDRA_TRY(std::vector<std::uint32_t> counts, required_list(file, entries, 279, big));
  if (offsets.size() != counts.size()) return Err{invalid()};
  MERIDRA_CHECK(
      check_chunks(file, offsets, counts,
                   ceil_div(p.height, rows_per_strip) * (p.planar_configuration == 1 ? 1 : p.samples_per_pixel), p));

  if (p.planar_configuration == 1) {
    auto row_length = mul(p.width, p.samples_per_pixel);
    if (row_length) row_length = mul(*row_length, size);
    if (!row_length) return Err{invalid()};
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(p.total_samples));
    for (std::uint64_t k = 0; k < offsets.size() && k * rows_per_strip < p.height; ++k) {
      const std::uint64_t first = k * rows_per_strip;
      const std::uint64_t rows = std::min<std::uint64_t>(rows_per_strip, p.height - first);
      auto expected = mul(rows, *row_length);
      if (!expected) return Err{invalid()};
      MERIDRA_TRY(std::vector<std::uint8_t> data,
                  decode_chunk(file, offsets[k], counts[k], *expected, *row_length, p.samples_per_pixel, p));
      const std::uint64_t n = *expected / size;
      for (std::uint64_t i = 0; i < n && out.size() < p.total_samples; ++i) {
        MERIDRA_TRY(float v, read_sample_f32(data, i, p.sample_type, big));
        out.push_back(v);
      }
    }
    return out;
  }

  const std::uint64_t strips_per_plane = ceil_div(p.height, rows_per_strip);
  auto needed = mul(strips_per_plane, p.samples_per_pixel);
  if (!needed || *needed != offsets.size()) return Err{invalid()};
  auto row_length = mul(p.width, size);
  if (!row_length) return Err{invalid()};
  std::vector<float> out(static_cast<std::size_t>(p.total_samples), 0.0f);
  for (std::uint64_t k = 0; k < offsets.size(); ++k) {
    const std::uint64_t plane = k / strips_per_plane;
    const std::uint64_t first = (k % strips_per_plane) * rows_per_strip;
    const std::uint64_t rows = std::min<std::uint64_t>(rows_per_strip, p.height - first);
    auto expected = mul(rows, *row_length);
    if (!expected) return Err{invalid()};
    MERIDRA_TRY(std::vector<std::uint8_t> data,
                decode_chunk(file, offsets[k], counts[k], *expected, *row_length, 1, p));
    for (std::uint64_t r = 0; r < rows; ++r) {
      for (std::uint64_t c = 0; c < p.width; ++c) {
        MERIDRA_TRY(float v, read_sample_f32(data, r * p.width + c, p.sample_type, big));
        const std::uint64_t idx = ((first + r) * p.width + c) * p.samples_per_pixel + plane;
        if (idx >= out.size()) return Err{invalid()};
        out[static_cast<std::size_t>(idx)] = v;
      }
    }
  }
  return out;
}

engine::OpResult<std::vector<float>> read_tiles(Bytes file, const std::vector<TiffEntry>& entries,
                                                const TiffRasterParams& p) {
  const bool big = p.big_endian;
  const std::uint64_t size = sample_size(p.sample_type);
  const TiffEntry* tw = find_tiff_entry(entries, 322);
  const TiffEntry* tl = find_tiff_entry(entries, 323);
  if (tw == nullptr || tl == nullptr) return Err{invalid()};
  MERIDRA_TRY(std::uint32_t tile_width, read_tag_u32(file, *tw, big));
  MERIDRA_TRY(std::uint32_t tile_length, read_tag_u32(file, *tl, big));
  if (tile_width == 0 || tile_length == 0) return Err{invalid()};
  MERIDRA_TRY(std::vector<std::uint32_t> offsets, required_list(file, entries, 324, big));
  MERIDRA_TRY(std::vector<std::uint32_t> counts, required_list(file, entries, 325, big));
  const std::uint64_t across = ceil_div(p.width, tile_width);
  const std::uint64_t down = ceil_div(p.height, tile_length);
  const bool chunky = p.planar_configuration == 1;
  MERIDRA_CHECK(check_chunks(file, offsets, counts, across * down * (chunky ? 1 : p.samples_per_pixel), p));
  std::vector<float> out(static_cast<std::size_t>(p.total_samples), 0.0f);
  const std::uint64_t chunk_spp = chunky ? p.samples_per_pixel : 1;

  auto tile_row_length = mul(tile_width, chunk_spp);
  if (tile_row_length) tile_row_length = mul(*tile_row_length, size);
  std::optional<std::uint64_t> tile_bytes = tile_row_length ? mul(tile_length, *tile_row_length) : std::nullopt;
  if (!tile_bytes || *tile_bytes > kMaxChunkBytes) return Err{invalid()};

  std::uint64_t planes = 1;
  if (!chunky) {
    if (offsets.size() != counts.size()) return Err{invalid()};
    auto n = mul(across, down);
    if (n) n = mul(*n, p.samples_per_pixel);
    if (!n || *n != offsets.size()) return Err{invalid()};
    planes = p.samples_per_pixel;
  }
  for (std::uint64_t plane = 0; plane < planes; ++plane) {
    for (std::uint64_t ty = 0; ty < down; ++ty) {
      for (std::uint64_t tx = 0; tx < across; ++tx) {
        const std::uint64_t t = plane * across * down + ty * across + tx;
        if (t >= offsets.size() || t >= counts.size()) return Err{invalid()};
        MERIDRA_TRY(std::vector<std::uint8_t> data,
                    decode_chunk(file, offsets[t], counts[t], *tile_bytes, *tile_row_length, chunk_spp, p));
        for (std::uint64_t y = 0; y < tile_length && ty * tile_length + y < p.height; ++y) {
          for (std::uint64_t x = 0; x < tile_width && tx * tile_width + x < p.width; ++x) {
            const std::uint64_t pixel = (ty * tile_length + y) * p.width + tx * tile_width + x;
            for (std::uint64_t s = 0; s < chunk_spp; ++s) {
              const std::uint64_t src = (y * tile_width + x) * chunk_spp + s;
              const std::uint64_t dst = pixel * p.samples_per_pixel + (chunky ? s : plane);
              if (dst >= out.size()) return Err{invalid()};
              MERIDRA_TRY(float v, read_sample_f32(data, src, p.sample_type, big));
              out[static_cast<std::size_t>(dst)] = v;
            }
          }
        }
      }
    }
  }
  return out;
}

constexpr std::uint16_t kPixelIsArea = 1;

// GTRasterTypeGeoKey (1025) from the GeoKey directory (tag 34735), 0 when absent or unreadable.
std::uint16_t raster_type(Bytes file, const std::vector<TiffEntry>& entries, bool big) {
  const TiffEntry* e = find_tiff_entry(entries, 34735);
  if (e == nullptr) return 0;
  auto keys = read_tag_u32_array(file, *e, big);
  if (!keys || keys->size() < 4) return 0;
  const std::uint64_t n = (*keys)[3];
  for (std::uint64_t k = 0; k < n && 4 + 4 * k + 3 < keys->size(); ++k) {
    const std::uint32_t* key = keys->data() + 4 + 4 * k;
    if (key[0] == 1025 && key[1] == 0 && key[2] == 1) return static_cast<std::uint16_t>(key[3]);
  }
  return 0;
}

bool strictly_contains(const GridExtent& k, const GridExtent& i) {
  const bool contains = k.ll_lat <= i.ll_lat && k.ll_lon <= i.ll_lon && i.ur_lat <= k.ur_lat && i.ur_lon <= k.ur_lon;
  const bool differs = k.ll_lat != i.ll_lat || k.ll_lon != i.ll_lon || k.ur_lat != i.ur_lat || k.ur_lon != i.ur_lon;
  return contains && differs;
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

engine::OpResult<TiffSampleType> sample_type_from_format(std::uint32_t format, std::uint32_t bits) {
  if (format == 1 && bits == 16) return TiffSampleType::UInt16;
  if (format == 2 && bits == 16) return TiffSampleType::Int16;
  if (format == 1 && bits == 32) return TiffSampleType::UInt32;
  if (format == 2 && bits == 32) return TiffSampleType::Int32;
  if (format == 3 && bits == 32) return TiffSampleType::Float32;
  if (format == 3 && bits == 64) return TiffSampleType::Float64;
  return Err{unsupported("its samples are of " + std::to_string(bits) + " bits in sample format " +
                         std::to_string(format) + ", which is not read")};
}

engine::OpResult<float> read_sample_f32(std::span<const std::uint8_t> chunk, std::uint64_t index, TiffSampleType type,
                                        bool big) {
  const std::uint64_t size = sample_size(type);
  auto start = mul(index, size);
  if (!start || *start + size > chunk.size()) return Err{invalid()};
  const std::uint8_t* p = chunk.data() + *start;
  switch (type) {
    case TiffSampleType::Int16: return static_cast<float>(static_cast<std::int16_t>(load_u16(p, big)));
    case TiffSampleType::UInt16: return static_cast<float>(load_u16(p, big));
    case TiffSampleType::Int32: return static_cast<float>(static_cast<std::int32_t>(load_u32(p, big)));
    case TiffSampleType::UInt32: return static_cast<float>(load_u32(p, big));
    case TiffSampleType::Float32: return load_f32(p, big);
    case TiffSampleType::Float64: return static_cast<float>(load_f64(p, big));
  }
  return Err{invalid()};
}

engine::OpResult<std::vector<std::uint8_t>> decompress_chunk(Bytes chunk, std::uint16_t compression,
                                                             std::uint64_t expected) {
  if (expected > kMaxChunkBytes) return Err{invalid()};
  std::vector<std::uint8_t> out;
  switch (compression) {
    case 1:
      out.assign(chunk.begin(), chunk.end());
      break;
    case 5: {
      auto r = dunmarch::lzw_decode(chunk, expected);
      if (!r) return Err{invalid()};
      out = std::move(r).value();
      break;
    }
    case 8: {
      // A chunk may decode to a little more than it must, never to much more.
      auto r = dunmarch::zlib_decompress(chunk, expected + std::max<std::uint64_t>(expected, 65536));
      if (!r) return Err{invalid()};
      out = std::move(r).value();
      break;
    }
    default:
      return Err{invalid("its compression " + std::to_string(compression) + " is not read")};
  }
  if (out.size() < expected) return Err{invalid("a strip or tile decodes to fewer bytes than it must hold")};
  return out;
}

std::optional<float> read_gdal_nodata(Bytes file, const std::vector<TiffEntry>& entries, bool big) {
  const TiffEntry* e = find_tiff_entry(entries, 42113);
  if (e == nullptr || e->field_type != kTiffAscii) return std::nullopt;
  auto text = read_tag_ascii(file, *e, big);
  if (!text) return std::nullopt;
  auto v = common::parse_double(common::trim_unicode_whitespace(*text));
  if (!v) return std::nullopt;
  return static_cast<float>(*v);
}

engine::OpResult<std::vector<float>> read_tiff_raster(Bytes file, const std::vector<TiffEntry>& entries,
                                                      const TiffRasterParams& p) {
  if (find_tiff_entry(entries, 324) != nullptr) return read_tiles(file, entries, p);
  return read_strips(file, entries, p);
}

engine::OpResult<std::vector<GridBand>> build_grid_bands(const std::vector<float>& samples, std::uint64_t pixels,
                                                         std::uint64_t bands, const GridExtent& extent,
                                                         std::optional<float> nodata,
                                                         const std::vector<GdalMetadataItem>& items) {
  std::vector<GridBand> out;
  out.reserve(static_cast<std::size_t>(bands));
  const float nan = std::bit_cast<float>(0x7FC00000u);
  for (std::uint64_t b = 0; b < bands; ++b) {
    const BandMetadata meta = band_metadata(items, static_cast<std::int32_t>(b));
    GridBand band;
    band.extent = extent;
    band.semantics = band_semantics(meta);
    band.values.reserve(static_cast<std::size_t>(pixels));
    const bool transform = meta.scale.has_value() || meta.offset.has_value();
    const double scale = meta.scale.value_or(1.0);
    const double offset = meta.offset.value_or(0.0);
    for (std::uint64_t j = 0; j < pixels; ++j) {
      const std::uint64_t idx = b + bands * j;
      if (idx >= samples.size()) return Err{invalid()};
      const float raw = samples[static_cast<std::size_t>(idx)];
      if (nodata && raw == *nodata) {
        band.values.push_back(nan);
      } else if (transform) {
        band.values.push_back(static_cast<float>(static_cast<double>(raw) * scale + offset));
      } else {
        band.values.push_back(raw);
      }
    }
    out.push_back(std::move(band));
  }
  return out;
}

engine::OpResult<GridSet> read_geotiff_body(Bytes file, const std::vector<TiffEntry>& entries, bool big,
                                            const std::string& path) {
  if (find_tiff_entry(entries, 34264) != nullptr) {
    return Err{unsupported("it is georeferenced by a model transformation (tag 34264), which is not read")};
  }
  const TiffEntry* we = find_tiff_entry(entries, 256);
  const TiffEntry* he = find_tiff_entry(entries, 257);
  if (we == nullptr || he == nullptr) return Err{invalid("its image lacks its width or height (tag 256, 257)")};
  MERIDRA_TRY(std::uint32_t width, read_tag_u32(file, *we, big));
  MERIDRA_TRY(std::uint32_t height, read_tag_u32(file, *he, big));
  if (width == 0 || height == 0) return Err{invalid()};
  MERIDRA_TRY(std::uint32_t bits, tag_u32_or(file, entries, 258, 32, big));
  MERIDRA_TRY(std::uint16_t compression, tag_u16_or(file, entries, 259, 1, big));
  MERIDRA_TRY(std::uint32_t spp, tag_u32_or(file, entries, 277, 1, big));
  if (spp < 1 || spp > 65536) return Err{invalid()};
  MERIDRA_TRY(std::uint32_t format, tag_u32_or(file, entries, 339, 1, big));
  MERIDRA_TRY(TiffSampleType type, sample_type_from_format(format, bits));
  MERIDRA_TRY(std::uint16_t predictor, tag_u16_or(file, entries, 317, 1, big));
  MERIDRA_TRY(std::uint16_t planar, tag_u16_or(file, entries, 284, 1, big));
  if (planar != 1 && planar != 2) return Err{invalid()};

  const TiffEntry* scale_e = find_tiff_entry(entries, 33550);
  if (scale_e == nullptr) return Err{invalid("its image lacks the pixel scale (tag 33550)")};
  MERIDRA_TRY(std::vector<double> scale, read_tag_f64_array(file, *scale_e, big));
  // Ordered comparisons: a NaN scale is not refused here.
  if (scale.size() < 2 || scale[0] <= 0 || scale[1] <= 0) return Err{invalid()};
  const TiffEntry* tie_e = find_tiff_entry(entries, 33922);
  if (tie_e == nullptr) return Err{invalid("its image lacks the tie point (tag 33922)")};
  MERIDRA_TRY(std::vector<double> tie, read_tag_f64_array(file, *tie_e, big));
  if (tie.size() < 6) return Err{invalid()};

  // The tie point maps raster position (I, J) to the model. A grid that declares PixelIsArea ties the
  // corner of its first cell, while the model's nodes are cell centres: shift by half a cell. Without the
  // raster-type key the tie point is taken as the node itself.
  const double sx = scale[0], sy = scale[1];
  const double half = raster_type(file, entries, big) == kPixelIsArea ? 0.5 : 0.0;
  const double north = tie[4] + (tie[1] - half) * sy;
  const double west = tie[3] - (tie[0] - half) * sx;
  GridExtent extent;
  extent.ur_lat = north;
  extent.ll_lon = west;
  extent.ll_lat = north - sy * (static_cast<double>(height) - 1);
  extent.ur_lon = west + sx * (static_cast<double>(width) - 1);
  extent.lat_inc = sy;
  extent.lon_inc = sx;

  TiffRasterParams p;
  p.width = width;
  p.height = height;
  p.samples_per_pixel = spp;
  auto total = mul(std::uint64_t{width} * height, spp);
  if (!total || *total > kMaxSamples) {
    return Err{invalid("its image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels of " +
                       std::to_string(spp) + " samples is larger than a grid can be")};
  }
  p.total_samples = *total;
  p.compression = compression;
  p.predictor = predictor;
  p.planar_configuration = planar;
  p.sample_type = type;
  p.big_endian = big;
  if (compression == 1 && *total * sample_size(type) > file.size()) {
    return Err{invalid("its uncompressed image of " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels needs more bytes than the file holds")};
  }

  const std::optional<float> nodata = read_gdal_nodata(file, entries, big);
  const std::vector<GdalMetadataItem> items = read_gdal_metadata_tag(file, entries, big);
  MERIDRA_TRY(std::vector<float> samples, read_tiff_raster(file, entries, p));
  MERIDRA_TRY(std::vector<GridBand> bands,
              build_grid_bands(samples, std::uint64_t{width} * height, spp, extent, nodata, items));
  GridSet set;
  set.bands = std::move(bands);
  set.source = source::GeoTiff{path};
  return set;
}

bool has_tiff_signature(std::span<const std::uint8_t> b) noexcept {
  return b.size() >= 4 && ((b[0] == 0x49 && b[1] == 0x49 && b[2] == 0x2A && b[3] == 0x00) ||
                           (b[0] == 0x4D && b[1] == 0x4D && b[2] == 0x00 && b[3] == 0x2A));
}

engine::OpResult<GridSet> read_geotiff(Bytes file, const std::string& path) {
  auto h = read_tiff_header(file);
  if (!h) return Err{named(path, h.error())};
  auto ifd = read_tiff_ifd(file, h->first_ifd, h->big_endian);
  if (!ifd) return Err{named(path, ifd.error())};
  auto body = read_geotiff_body(file, ifd->entries, h->big_endian, path);
  if (!body) return Err{named(path, body.error())};
  return body;
}

engine::OpResult<std::vector<GridSet>> read_geotiff_ifds(Bytes file, const std::string& path) {
  auto h = read_tiff_header(file);
  if (!h) return Err{named(path, h.error())};
  std::vector<GridSet> out;
  std::optional<OpError> first_error;
  std::set<std::uint32_t> visited;
  std::uint32_t offset = h->first_ifd;
  while (offset != 0 && visited.insert(offset).second) {
    auto ifd = read_tiff_ifd(file, offset, h->big_endian);
    if (!ifd) {
      if (!first_error) first_error = ifd.error();
      break;
    }
    auto body = read_geotiff_body(file, ifd->entries, h->big_endian, path);
    if (body) {
      out.push_back(std::move(body).value());
    } else if (!first_error) {
      first_error = body.error();
    }
    offset = ifd->next_ifd_offset;
  }
  // No image reads: the reason of the first, as a file that is no grid.
  if (out.empty()) {
    const std::string why = first_error ? first_error->message() : "";
    return Err{named(path, OpError(OpErrorKind::FileNotFoundOrInvalid, why))};
  }
  return out;
}

std::vector<std::size_t> subgrid_nesting_depths(const std::vector<GridSet>& sets) {
  std::vector<std::size_t> depth(sets.size(), 0);
  for (std::size_t i = 0; i < sets.size(); ++i) {
    if (sets[i].bands.empty()) continue;
    for (std::size_t k = 0; k < sets.size(); ++k) {
      if (k == i || sets[k].bands.empty()) continue;
      if (strictly_contains(sets[k].bands[0].extent, sets[i].bands[0].extent)) ++depth[i];
    }
  }
  return depth;
}

engine::OpResult<std::vector<GridSet>> read_geotiff_subgrids(Bytes file, const std::string& path) {
  MERIDRA_TRY(std::vector<GridSet> sets, read_geotiff_ifds(file, path));
  const std::vector<std::size_t> depth = subgrid_nesting_depths(sets);
  return deepest_first(std::move(sets), depth);
}

}  // namespace meridra::grids
