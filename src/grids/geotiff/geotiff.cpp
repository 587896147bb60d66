/*
 * Turns the images of a TIFF into grid sets. The readers at the end parse the header and walk the
 * directories, and read_geotiff_body turns one directory into a set: tags are checked, the extent
 * is worked out, the layout of strips or tiles is read, and then the nodes are either left in the
 * file behind a shared LazyRows or decoded at once. Errors inside carry a reason without the
 * file's name, which named adds on the way out. For subgrids the sets are then ordered by how
 * deeply their extents nest.
 */
#include "grids/geotiff/geotiff.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "common/numbers.hpp"
#include "common/unicode.hpp"
#include "grids/geotiff/geotiff_nodes.hpp"
#include "grids/geotiff/tiff_error.hpp"
#include "grids/grid_file_error.hpp"
#include "grids/subgrid_order.hpp"

namespace meridra::grids {

namespace {

using common::Err;
using engine::OpError;
using engine::OpErrorKind;


// The error as a caller of the reader sees it: the file named, with the reason the reader gave.
OpError named(const std::string& path, const OpError& e) {
  // An error without a message gets a general reason, and its kind is passed on unchanged.
  const std::string why = e.message().empty() ? "its TIFF structure or GeoTIFF tags are damaged" : e.message();
  return grid_file_error(path, "is not a GeoTIFF grid that can be read: " + why, e.kind());
}

// The fallback stands for an absent tag alone. A tag that is present but cannot be read is an
// error, so damage is not mistaken for a default.
engine::OpResult<std::uint32_t> tag_u32_or(const GridInput& file, const std::vector<TiffEntry>& entries,
                                           std::uint16_t tag, std::uint32_t fallback, bool big) {
  const TiffEntry* e = find_tiff_entry(entries, tag);
  if (e == nullptr) return fallback;
  return read_tag_u32(file, *e, big);
}

engine::OpResult<std::uint16_t> tag_u16_or(const GridInput& file, const std::vector<TiffEntry>& entries,
                                           std::uint16_t tag, std::uint16_t fallback, bool big) {
  const TiffEntry* e = find_tiff_entry(entries, tag);
  if (e == nullptr) return fallback;
  return read_tag_u16(file, *e, big);
}

constexpr std::uint16_t kPixelIsArea = 1;

// GTRasterTypeGeoKey (1025) from the GeoKey directory (tag 34735), 0 when absent or unreadable.
std::uint16_t raster_type(const GridInput& file, const std::vector<TiffEntry>& entries, bool big) {
  const TiffEntry* e = find_tiff_entry(entries, 34735);
  if (e == nullptr) return 0;
  auto keys = read_tag_u32_array(file, *e, big);
  if (!keys || keys->size() < 4) return 0;
  // The directory starts with four values, the last of them the number of keys, and each key then
  // takes four more. The loop is also bounded by the values really read: with 8 values, k = 0 uses
  // values 4 to 7 and k = 1 would need value 11, so a count that is too large ends there.
  const std::uint64_t n = (*keys)[3];
  for (std::uint64_t k = 0; k < n && 4 + 4 * k + 3 < keys->size(); ++k) {
    const std::uint32_t* key = keys->data() + 4 + 4 * k;
    // A second value of 0 means that the key's value stands in the entry itself and not in another
    // tag.
    if (key[0] == 1025 && key[1] == 0 && key[2] == 1) return static_cast<std::uint16_t>(key[3]);
  }
  return 0;
}

// Extents may share edges and still nest, but two equal extents do not contain each other, so
// duplicates add nothing to each other's depth.
bool strictly_contains(const GridExtent& k, const GridExtent& i) {
  const bool contains = k.ll_lat <= i.ll_lat && k.ll_lon <= i.ll_lon && i.ur_lat <= k.ur_lat && i.ur_lon <= k.ur_lon;
  const bool differs = k.ll_lat != i.ll_lat || k.ll_lon != i.ll_lon || k.ur_lat != i.ur_lat || k.ur_lon != i.ur_lon;
  return contains && differs;
}

}  // namespace

// The text is parsed as a double and then narrowed, because samples are compared as floats: "0.1"
// must equal a stored float 0.1, which the double 0.1 does not. A tag that is absent, not ASCII or
// not a number means that the image has no nodata value.
std::optional<float> read_gdal_nodata(const GridInput& file, const std::vector<TiffEntry>& entries, bool big) {
  const TiffEntry* e = find_tiff_entry(entries, 42113);
  if (e == nullptr || e->field_type != kTiffAscii) return std::nullopt;
  auto text = read_tag_ascii(file, *e, big);
  if (!text) return std::nullopt;
  auto v = common::parse_double(common::trim_unicode_whitespace(*text));
  if (!v) return std::nullopt;
  return static_cast<float>(*v);
}

// The sizes and features are checked before the nodes are allocated or decoded, so an image that
// claims too much is refused early. The entries and the byte order must come from the same file as
// the input.
engine::OpResult<GridSet> read_geotiff_body(const GridInput& file, const std::vector<TiffEntry>& entries, bool big,
                                            const std::string& path) {
  if (find_tiff_entry(entries, 34264) != nullptr) {
    return Err{tiff_unsupported("it is georeferenced by a model transformation (tag 34264), which is not read")};
  }
  const TiffEntry* we = find_tiff_entry(entries, 256);
  const TiffEntry* he = find_tiff_entry(entries, 257);
  if (we == nullptr || he == nullptr) return Err{tiff_invalid("its image lacks its width or height (tag 256, 257)")};
  MERIDRA_TRY(std::uint32_t width, read_tag_u32(file, *we, big));
  MERIDRA_TRY(std::uint32_t height, read_tag_u32(file, *he, big));
  if (width == 0 || height == 0) return Err{tiff_invalid()};
  // Absent tags from here on count as 32 bits, no compression, one sample per pixel, format 1
  // (unsigned integer), no predictor and chunky layout.
  MERIDRA_TRY(std::uint32_t bits, tag_u32_or(file, entries, 258, 32, big));
  MERIDRA_TRY(std::uint16_t compression, tag_u16_or(file, entries, 259, 1, big));
  MERIDRA_TRY(std::uint32_t spp, tag_u32_or(file, entries, 277, 1, big));
  if (spp < 1 || spp > 65536) return Err{tiff_invalid()};
  MERIDRA_TRY(std::uint32_t format, tag_u32_or(file, entries, 339, 1, big));
  MERIDRA_TRY(TiffSampleType type, sample_type_from_format(format, bits));
  MERIDRA_TRY(std::uint16_t predictor, tag_u16_or(file, entries, 317, 1, big));
  MERIDRA_TRY(std::uint16_t planar, tag_u16_or(file, entries, 284, 1, big));
  // 1 is chunky, the samples of a pixel side by side, and 2 is planar, each sample in a plane of
  // its own.
  if (planar != 1 && planar != 2) return Err{tiff_invalid()};

  const TiffEntry* scale_e = find_tiff_entry(entries, 33550);
  if (scale_e == nullptr) return Err{tiff_invalid("its image lacks the pixel scale (tag 33550)")};
  MERIDRA_TRY(std::vector<double> scale, read_tag_f64_array(file, *scale_e, big));
  // Ordered comparisons: a NaN scale is not refused here, but with the extent it makes below.
  if (scale.size() < 2 || scale[0] <= 0 || scale[1] <= 0) return Err{tiff_invalid()};
  const TiffEntry* tie_e = find_tiff_entry(entries, 33922);
  if (tie_e == nullptr) return Err{tiff_invalid("its image lacks the tie point (tag 33922)")};
  MERIDRA_TRY(std::vector<double> tie, read_tag_f64_array(file, *tie_e, big));
  // One tie point is six numbers, raster I, J, K and then model X, Y, Z. Further tie points are
  // ignored.
  if (tie.size() < 6) return Err{tiff_invalid()};

  // The tie point maps raster position (I, J) to the model. A grid that declares PixelIsArea ties the
  // corner of its first cell, while the model's nodes are cell centres: shift by half a cell. Without the
  // raster-type key the tie point is taken as the node itself.
  const double sx = scale[0], sy = scale[1];
  const double half = raster_type(file, entries, big) == kPixelIsArea ? 0.5 : 0.0;
  // With the tie (0, 0) at longitude 10, latitude 50 and a scale of 0.5, a PixelIsArea grid has
  // its first node at latitude 50 - 0.25 = 49.75 and longitude 10 + 0.25 = 10.25. Rows run south,
  // so J is added to the latitude to get back to row 0.
  const double north = tie[4] + (tie[1] - half) * sy;
  const double west = tie[3] - (tie[0] - half) * sx;
  GridExtent extent;
  extent.ur_lat = north;
  extent.ll_lon = west;
  // The extent runs from node to node, so n rows span n - 1 steps: 3 rows of 0.5 from 49.75 end at
  // 48.75.
  extent.ll_lat = north - sy * (static_cast<double>(height) - 1);
  extent.ur_lon = west + sx * (static_cast<double>(width) - 1);
  extent.lat_inc = sy;
  extent.lon_inc = sx;
  if (std::optional<std::string> why = extent_count_misfit(extent, height, width)) {
    return Err{tiff_invalid("its pixel scale (tag 33550) does not fit its image: " + *why)};
  }

  // The product of two 32-bit numbers fits in 64 bits, so only the multiplication by the samples
  // can overflow. This bound must stay ahead of the byte count below and of the buffers sized by
  // width and height.
  std::uint64_t total = 0;
  if (__builtin_mul_overflow(std::uint64_t{width} * height, std::uint64_t{spp}, &total) || total > kMaxSamples) {
    return Err{tiff_invalid("its image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels of " +
                       std::to_string(spp) + " samples is larger than a grid can be")};
  }
  // Only uncompressed samples have a known size in the file: 100 x 100 pixels of one 4-byte sample
  // need 40000 bytes. A compressed image may rightly hold more than the file's size.
  if (compression == 1 && total * sample_size(type) > file.size()) {
    return Err{tiff_invalid("its uncompressed image of " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels needs more bytes than the file holds")};
  }
  // 1 is no compression, 5 is LZW and 8 is deflate.
  if (compression != 1 && compression != 5 && compression != 8) {
    return Err{tiff_invalid("its compression " + std::to_string(compression) + " is not read")};
  }
  // 1 is no predictor, 2 is horizontal differencing and 3 is the floating-point predictor.
  if (predictor != 1 && predictor != 2 && predictor != 3) {
    return Err{tiff_unsupported("its predictor " + std::to_string(predictor) + " is not read")};
  }
  TiffRaster raster;
  raster.width = width;
  raster.height = height;
  raster.samples_per_pixel = spp;
  raster.compression = compression;
  raster.predictor = predictor;
  raster.planar_configuration = planar;
  raster.sample_type = type;
  raster.big_endian = big;
  // The fields set above go in with the raster, and it comes back with the strip or tile layout
  // that the block shape and the decoder use.
  MERIDRA_TRY(raster, read_tiff_chunks(file, entries, std::move(raster)));

  const std::optional<float> nodata = read_gdal_nodata(file, entries, big);
  const std::vector<GdalMetadataItem> items = read_gdal_metadata_tag(file, entries, big);
  GridSet set;
  set.source = source::GeoTiff{path};
  std::vector<SampleTransform> transforms;
  for (std::uint32_t b = 0; b < spp; ++b) {
    const BandMetadata meta = band_metadata(items, static_cast<std::int32_t>(b));
    // The nodata value belongs to the whole image, while scale and offset are looked up for each
    // band. Entry b of transforms must match band b.
    transforms.push_back(SampleTransform{nodata, meta.scale, meta.offset});
    GridBand band;
    band.extent = extent;
    band.semantics = band_semantics(meta);
    set.bands.push_back(std::move(band));
  }
  if (file.file() != nullptr) {
    // Taken before the raster is moved into GeoTiffNodes below.
    const BlockShape shape = geotiff_block_shape(raster);
    auto nodes = std::make_shared<const LazyRows>(
        height, width, spp, std::make_unique<GeoTiffNodes>(file, std::move(raster), std::move(transforms)), shape);
    // The bands share one LazyRows and differ only in lazy_band, since reading a block yields the
    // nodes of every band together.
    for (std::uint32_t b = 0; b < spp; ++b) {
      set.bands[b].lazy = nodes;
      set.bands[b].lazy_band = b;
    }
    return set;
  }
  // The decoder writes through raw pointers, so each band gets its full size first. Node (row,
  // column) lies at row * width + column.
  std::vector<float*> values;
  for (GridBand& band : set.bands) {
    band.values.resize(std::uint64_t{width} * height);
    values.push_back(band.values.data());
  }
  // The block is the whole image, so one strip or tile that cannot be decoded fails the image,
  // while a lazy grid loses only that block.
  MERIDRA_CHECK(decode_geotiff_nodes(file, raster, transforms, NodeBlock{0, height, 0, width}, values, width));
  return set;
}

// The number 42 must be stored in the byte order that the first two letters declare. BigTIFF,
// which has 43 there, does not match.
bool has_tiff_signature(std::span<const std::uint8_t> b) noexcept {
  return b.size() >= 4 && ((b[0] == 0x49 && b[1] == 0x49 && b[2] == 0x2A && b[3] == 0x00) ||
                           (b[0] == 0x4D && b[1] == 0x4D && b[2] == 0x00 && b[3] == 0x2A));
}

engine::OpResult<GridSet> read_geotiff(const GridInput& file, const std::string& path) {
  auto h = read_tiff_header(file);
  if (!h) return Err{named(path, h.error())};
  auto ifd = read_tiff_ifd(file, h->first_ifd, h->big_endian);
  if (!ifd) return Err{named(path, ifd.error())};
  auto body = read_geotiff_body(file, ifd->entries, h->big_endian, path);
  if (!body) return Err{named(path, body.error())};
  return body;
}

// An image whose tags or samples are refused is skipped and the chain goes on. The call fails only
// if no image is left.
engine::OpResult<std::vector<GridSet>> read_geotiff_ifds(const GridInput& file, const std::string& path) {
  auto h = read_tiff_header(file);
  if (!h) return Err{named(path, h.error())};
  std::vector<GridSet> out;
  std::optional<OpError> first_error;
  std::set<std::uint32_t> visited;
  std::uint32_t offset = h->first_ifd;
  // Each offset is read once, so a chain that points back ends: 8, 200, 8 reads two images. An
  // offset of 0 is the normal end.
  while (offset != 0 && visited.insert(offset).second) {
    auto ifd = read_tiff_ifd(file, offset, h->big_endian);
    if (!ifd) {
      if (!first_error) first_error = ifd.error();
      // Without a readable directory the offset of the next one is unknown, so the walk stops but
      // keeps the images read so far.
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
    // If the chain held no directory there is no error to quote, and the empty reason makes named
    // use its general one.
    const std::string why = first_error ? first_error->message() : "";
    return Err{named(path, OpError(OpErrorKind::FileNotFoundOrInvalid, why))};
  }
  return out;
}

// Compares each pair of sets by their first band, which is enough because read_geotiff_body gives
// the bands of an image one extent. A set without bands has depth 0 and counts as no one's
// container. If A contains B and B contains C, the depths are 0, 1 and 2.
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

engine::OpResult<std::vector<GridSet>> read_geotiff_subgrids(const GridInput& file, const std::string& path) {
  MERIDRA_TRY(std::vector<GridSet> sets, read_geotiff_ifds(file, path));
  // The depths refer to sets by index, so they are computed before the sets are moved and
  // reordered.
  const std::vector<std::size_t> depth = subgrid_nesting_depths(sets);
  return deepest_first(std::move(sets), depth);
}

}  // namespace meridra::grids
