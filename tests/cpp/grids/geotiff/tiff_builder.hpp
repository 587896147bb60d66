// Builds small classic TIFF / GeoTIFF files for the reader tests: any tags, strips or tiles, chunky or
// planar layout, every sample type, LZW or zlib compression and both predictors.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../compression/test_encoders.hpp"

namespace meridra::test {

struct TiffTag {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  Bytes payload;  // in file byte order
};

class TiffWriter {
 public:
  explicit TiffWriter(bool big) : big_(big) { out_.resize(8); }

  Bytes u16(std::initializer_list<std::uint32_t> v) const { Bytes b; for (auto x : v) put(b, x, 2); return b; }
  Bytes u32(std::initializer_list<std::uint32_t> v) const { Bytes b; for (auto x : v) put(b, x, 4); return b; }
  Bytes u32v(const std::vector<std::uint32_t>& v) const { Bytes b; for (auto x : v) put(b, x, 4); return b; }
  Bytes f64(std::initializer_list<double> v) const {
    Bytes b;
    for (double x : v) put(b, std::bit_cast<std::uint64_t>(x), 8);
    return b;
  }
  void put(Bytes& b, std::uint64_t v, int n) const {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * (big_ ? n - 1 - i : i))));
  }
  static TiffTag ascii(std::uint16_t tag, const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return {tag, 2, static_cast<std::uint32_t>(b.size()), b};
  }

  // Appends raw data (strip, tile) and returns its offset.
  std::uint32_t blob(const Bytes& data) {
    const auto at = static_cast<std::uint32_t>(out_.size());
    out_.insert(out_.end(), data.begin(), data.end());
    if (out_.size() % 2 != 0) out_.push_back(0);
    return at;
  }

  // Appends an IFD (tags sorted as given) and links it into the chain.
  std::uint32_t ifd(const std::vector<TiffTag>& tags) {
    // Out-of-line values first.
    std::vector<Bytes> values;
    for (const TiffTag& t : tags) {
      Bytes v = t.payload;
      if (v.size() > 4) {
        const std::uint32_t at = blob(v);
        v.clear();
        put(v, at, 4);
      } else {
        v.resize(4, 0);
      }
      values.push_back(v);
    }
    const auto at = static_cast<std::uint32_t>(out_.size());
    put(out_, tags.size(), 2);
    for (std::size_t i = 0; i < tags.size(); ++i) {
      put(out_, tags[i].tag, 2);
      put(out_, tags[i].type, 2);
      put(out_, tags[i].count, 4);
      out_.insert(out_.end(), values[i].begin(), values[i].end());
    }
    const std::size_t next_slot = out_.size();
    put(out_, 0, 4);
    patch(link_slot_, at);
    link_slot_ = next_slot;
    return at;
  }

  Bytes finish() {
    out_[0] = out_[1] = big_ ? 'M' : 'I';
    Bytes magic;
    put(magic, 42, 2);
    out_[2] = magic[0];
    out_[3] = magic[1];
    return out_;
  }
  bool big() const { return big_; }
  std::size_t size() const { return out_.size(); }

 private:
  void patch(std::size_t slot, std::uint32_t v) {
    Bytes b;
    put(b, v, 4);
    std::memcpy(out_.data() + slot, b.data(), 4);
  }
  bool big_;
  Bytes out_;
  std::size_t link_slot_ = 4;
};

enum class Layout { Strips, Tiles };

struct GeoTiffSpec {
  std::uint32_t width = 4, height = 3, spp = 1;
  std::uint16_t format = 3, bits = 32;  // SampleFormat, BitsPerSample
  Layout layout = Layout::Strips;
  std::uint16_t planar = 1;
  std::uint32_t rows_per_strip = 2;
  std::uint32_t tile_width = 16, tile_length = 16;
  std::uint16_t compression = 1;  // 1, 5, 8
  bool huffman = false;           // deflate with fixed Huffman codes instead of stored blocks
  std::uint16_t predictor = 1;
  bool big = false;
  std::vector<double> scale = {0.5, 0.25, 0};
  std::vector<double> tie = {0, 0, 0, -10, 50, 0};
  std::string metadata;  // GDAL_METADATA text, empty for none
  std::string nodata;    // GDAL_NODATA text, empty for none
  std::vector<TiffTag> extra;
  // Called on each strip or tile as stored (after predictor and compression), with its index and its
  // bytes before compression, to damage it.
  std::function<void(std::size_t, const Bytes&, Bytes&)> alter;
  // Value of sample s of pixel (row, col).
  std::function<double(std::uint32_t, std::uint32_t, std::uint32_t)> value = [](std::uint32_t r, std::uint32_t c,
                                                                                std::uint32_t s) {
    return r * 100.0 + c + s * 0.5;
  };
};

inline std::uint32_t spec_sample_size(const GeoTiffSpec& s) { return s.bits / 8; }

inline void put_sample(const GeoTiffSpec& s, Bytes& b, double v) {
  std::uint64_t bits = 0;
  const int n = static_cast<int>(spec_sample_size(s));
  if (s.format == 3) {
    bits = s.bits == 32 ? std::bit_cast<std::uint32_t>(static_cast<float>(v)) : std::bit_cast<std::uint64_t>(v);
  } else if (s.format == 2) {
    bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
  } else {
    bits = static_cast<std::uint64_t>(v);
  }
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(bits >> (8 * (s.big ? n - 1 - i : i))));
}

// Applies the forward predictor to a chunk of rows.
inline void predict(const GeoTiffSpec& s, Bytes& chunk, std::size_t row_length, std::size_t spp) {
  const std::size_t size = spec_sample_size(s);
  if (row_length == 0 || s.predictor == 1) return;
  for (std::size_t row = 0; row + row_length <= chunk.size(); row += row_length) {
    std::uint8_t* r = chunk.data() + row;
    if (s.predictor == 2) {
      const std::size_t n = row_length / size;
      auto load = [&](std::size_t j) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < size; ++i) v = (v << 8) | r[j * size + (s.big ? i : size - 1 - i)];
        return v;
      };
      for (std::size_t j = n; j-- > spp;) {
        std::uint64_t v = load(j) - load(j - spp);
        for (std::size_t i = 0; i < size; ++i) {
          r[j * size + (s.big ? size - 1 - i : i)] = static_cast<std::uint8_t>(v);
          v >>= 8;
        }
      }
    } else if (s.predictor == 3) {
      const std::size_t n = row_length / size;
      Bytes planes(row_length);
      for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t p = 0; p < size; ++p) planes[(s.big ? p : size - 1 - p) * n + k] = r[k * size + p];
      }
      for (std::size_t j = row_length; j-- > spp;) planes[j] = static_cast<std::uint8_t>(planes[j] - planes[j - spp]);
      std::memcpy(r, planes.data(), row_length);
    }
  }
}

inline Bytes compress(const GeoTiffSpec& s, const Bytes& chunk) {
  if (s.compression == 5) return encode_lzw(chunk);
  if (s.compression == 8) return s.huffman ? encode_zlib_fixed(chunk) : encode_zlib_stored(chunk);
  return chunk;
}

// The strips or tiles of the image as stored, in file order.
inline std::vector<Bytes> geotiff_chunks(const GeoTiffSpec& s) {
  const std::uint32_t size = spec_sample_size(s);
  std::vector<Bytes> out;
  auto emit = [&](Bytes chunk, std::size_t row_length, std::size_t spp) {
    predict(s, chunk, row_length, spp);
    Bytes stored = compress(s, chunk);
    if (s.alter) s.alter(out.size(), chunk, stored);
    out.push_back(std::move(stored));
  };
  const std::uint32_t planes = s.planar == 2 ? s.spp : 1;
  const std::uint32_t chunk_spp = s.planar == 2 ? 1 : s.spp;
  for (std::uint32_t plane = 0; plane < planes; ++plane) {
    if (s.layout == Layout::Strips) {
      for (std::uint32_t first = 0; first < s.height; first += s.rows_per_strip) {
        Bytes chunk;
        for (std::uint32_t r = first; r < std::min(s.height, first + s.rows_per_strip); ++r) {
          for (std::uint32_t c = 0; c < s.width; ++c) {
            for (std::uint32_t k = 0; k < chunk_spp; ++k)
              put_sample(s, chunk, s.value(r, c, s.planar == 2 ? plane : k));
          }
        }
        emit(chunk, s.width * chunk_spp * size, chunk_spp);
      }
    } else {
      for (std::uint32_t ty = 0; ty * s.tile_length < s.height; ++ty) {
        for (std::uint32_t tx = 0; tx * s.tile_width < s.width; ++tx) {
          Bytes chunk;
          for (std::uint32_t y = 0; y < s.tile_length; ++y) {
            for (std::uint32_t x = 0; x < s.tile_width; ++x) {
              const std::uint32_t r = ty * s.tile_length + y, c = tx * s.tile_width + x;
              for (std::uint32_t k = 0; k < chunk_spp; ++k) {
                const bool in = r < s.height && c < s.width;
                put_sample(s, chunk, in ? s.value(r, c, s.planar == 2 ? plane : k) : -7);
              }
            }
          }
          emit(chunk, s.tile_width * chunk_spp * size, chunk_spp);
        }
      }
    }
  }
  return out;
}

// The image's directory, its strips or tiles at `offsets`.
inline std::vector<TiffTag> geotiff_tags(const TiffWriter& w, const GeoTiffSpec& s,
                                         const std::vector<std::uint32_t>& offsets,
                                         const std::vector<std::uint32_t>& counts) {
  std::vector<TiffTag> tags = {
      {256, 4, 1, w.u32({s.width})},
      {257, 4, 1, w.u32({s.height})},
      {258, 3, 1, w.u16({s.bits})},
      {259, 3, 1, w.u16({s.compression})},
      {277, 3, 1, w.u16({s.spp})},
      {284, 3, 1, w.u16({s.planar})},
      {317, 3, 1, w.u16({s.predictor})},
      {339, 3, 1, w.u16({s.format})},
  };
  if (s.layout == Layout::Strips) {
    tags.push_back({273, 4, static_cast<std::uint32_t>(offsets.size()), w.u32v(offsets)});
    tags.push_back({278, 4, 1, w.u32({s.rows_per_strip})});
    tags.push_back({279, 4, static_cast<std::uint32_t>(counts.size()), w.u32v(counts)});
  } else {
    tags.push_back({322, 4, 1, w.u32({s.tile_width})});
    tags.push_back({323, 4, 1, w.u32({s.tile_length})});
    tags.push_back({324, 4, static_cast<std::uint32_t>(offsets.size()), w.u32v(offsets)});
    tags.push_back({325, 4, static_cast<std::uint32_t>(counts.size()), w.u32v(counts)});
  }
  Bytes scale, tie;
  for (double v : s.scale) w.put(scale, std::bit_cast<std::uint64_t>(v), 8);
  for (double v : s.tie) w.put(tie, std::bit_cast<std::uint64_t>(v), 8);
  tags.push_back({33550, 12, static_cast<std::uint32_t>(s.scale.size()), scale});
  tags.push_back({33922, 12, static_cast<std::uint32_t>(s.tie.size()), tie});
  if (!s.metadata.empty()) tags.push_back(TiffWriter::ascii(42112, s.metadata));
  if (!s.nodata.empty()) tags.push_back(TiffWriter::ascii(42113, s.nodata));
  for (const TiffTag& t : s.extra) tags.push_back(t);
  return tags;
}

// Appends one GeoTIFF image to the writer: its strips or tiles, then its directory.
inline void add_geotiff_image(TiffWriter& w, const GeoTiffSpec& s) {
  std::vector<std::uint32_t> offsets, counts;
  for (const Bytes& stored : geotiff_chunks(s)) {
    offsets.push_back(w.blob(stored));
    counts.push_back(static_cast<std::uint32_t>(stored.size()));
  }
  w.ifd(geotiff_tags(w, s, offsets, counts));
}

// The images' directories first and all their strips and tiles after them, as most writers lay a file out:
// a file cut short loses data, not its directories. Images in the order given, in one byte order.
inline Bytes make_geotiff_data_last(const std::vector<GeoTiffSpec>& images) {
  std::vector<std::vector<Bytes>> chunks;
  for (const GeoTiffSpec& s : images) chunks.push_back(geotiff_chunks(s));
  // The directories take the same room whatever offsets they hold: lay them out once to learn where the
  // data begins, then again with the offsets the data will have.
  auto layout = [&](std::uint32_t data_at) {
    TiffWriter w(images.front().big);
    std::uint32_t at = data_at;
    for (std::size_t i = 0; i < images.size(); ++i) {
      std::vector<std::uint32_t> offsets, counts;
      for (const Bytes& c : chunks[i]) {
        offsets.push_back(at);
        counts.push_back(static_cast<std::uint32_t>(c.size()));
        at += static_cast<std::uint32_t>(c.size() + c.size() % 2);  // as blob() pads
      }
      w.ifd(geotiff_tags(w, images[i], offsets, counts));
    }
    return w;
  };
  TiffWriter w = layout(static_cast<std::uint32_t>(layout(0).size()));
  for (const auto& image : chunks) {
    for (const Bytes& c : image) w.blob(c);
  }
  return w.finish();
}

inline Bytes make_geotiff(const GeoTiffSpec& s) {
  TiffWriter w(s.big);
  add_geotiff_image(w, s);
  return w.finish();
}

}  // namespace meridra::test
