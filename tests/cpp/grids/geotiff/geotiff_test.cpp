/*
 * Tests the GeoTIFF grid reader on files built in memory. A test either fills a GeoTiffSpec and
 * lets make_geotiff write the file, or drives a TiffWriter by hand when the directory has to
 * contradict itself; some then patch single bytes. The bytes go to read_geotiff for one grid or to
 * read_geotiff_subgrids for the whole chain of images, and the bands, extents or errors that come
 * back are checked. With a hand-driven writer, sample data is written first, because the directory
 * needs the offset that blob returns. The last test runs apply_predictor alone on small rows.
 */
#include "grids/geotiff/geotiff.hpp"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "grids/geotiff/predictor.hpp"
#include "tiff_builder.hpp"

namespace meridra::grids {
namespace {

using test::GeoTiffSpec;
using test::Layout;
using engine::OpErrorKind;
using Buf = std::vector<std::uint8_t>;

// The format is the TIFF SampleFormat value: 1 unsigned integer, 2 signed integer, 3 floating
// point. The predictor is the one tried for this type besides 1, which means no prediction.
struct TypeCase { std::uint16_t format, bits, predictor; };

TEST(GeoTiff, EveryLayoutCompressionPredictorAndSampleType) {
  // 32-bit floats appear twice, because they may be stored with the floating-point predictor 3 or
  // with the integer differencing of predictor 2.
  const TypeCase types[] = {{1, 16, 2}, {2, 16, 2}, {1, 32, 2}, {2, 32, 2}, {3, 32, 3}, {3, 64, 3}, {3, 32, 2}};
  int checked = 0;
  for (const TypeCase& t : types) {
    for (Layout layout : {Layout::Strips, Layout::Tiles}) {
      for (std::uint16_t planar : {1, 2}) {
        for (std::uint16_t compression : {1, 5, 8}) {
          for (std::uint16_t predictor : {std::uint16_t{1}, t.predictor}) {
            for (bool big : {false, true}) {
              GeoTiffSpec s;
              s.format = t.format;
              s.bits = t.bits;
              s.layout = layout;
              s.planar = planar;
              s.compression = compression;
              s.predictor = predictor;
              s.big = big;
              // The size is no multiple of the strip height: 19 rows in strips of 4 give five
              // strips, the last with only 3 rows.
              s.width = 21;
              s.height = 19;
              s.spp = 2;
              s.rows_per_strip = 4;
              const bool is_float = t.format == 3;
              // Signed types get negative values too; all values exact in a 32-bit float.
              s.value = [&](std::uint32_t r, std::uint32_t c, std::uint32_t k) {
                // Each row, column and band gets a different value, so a swapped index shows up.
                // The largest is 18 * 100 + 20 * 3 + 1000 = 2860 and the smallest signed one is
                // -1500, so 16-bit samples hold them all.
                double v = r * 100.0 + c * 3 + k * 1000;
                if (t.format == 2) v -= 1500;
                if (is_float) v += 0.25;
                return v;
              };
              auto g = read_geotiff(test::make_geotiff(s), "grid.tif");
              ASSERT_TRUE(g.ok()) << g.error().fmt() << " format " << t.format << " bits " << t.bits << " planar "
                                  << planar << " comp " << compression << " pred " << predictor;
              ASSERT_EQ(g->bands.size(), 2u);
              for (std::uint32_t k = 0; k < 2; ++k) {
                // Steps of 3 and 2 keep the test quick and still reach the last row (18) and the
                // last column (20), where partial strips and tiles end.
                for (std::uint32_t r = 0; r < s.height; r += 3) {
                  for (std::uint32_t c = 0; c < s.width; c += 2) {
                    ASSERT_EQ(g->bands[k].values[r * s.width + c], static_cast<float>(s.value(r, c, k)));
                  }
                }
              }
              ++checked;
            }
          }
        }
      }
    }
  }
  // Guards against a loop that silently runs too few times: 336 combinations are expected.
  EXPECT_EQ(checked, 7 * 2 * 2 * 3 * 2 * 2);
}

TEST(GeoTiff, ExtentFromTiePointAndScale) {
  GeoTiffSpec s;
  s.width = 21;
  s.height = 41;
  // Pixel (0, 0) lies at longitude -10, latitude 50. From there 20 steps of 0.5 lead east to 0 and
  // 40 steps of 0.25 lead south to 40. The scale lists longitude first, whereas the extent lists
  // latitude first.
  s.tie = {0, 0, 0, -10, 50, 0};
  s.scale = {0.5, 0.25, 0};
  auto g = read_geotiff(test::make_geotiff(s), "x.tif");
  ASSERT_TRUE(g.ok());
  EXPECT_EQ(g->bands[0].extent, (GridExtent{40, -10, 50, 0, 0.25, 0.5}));
  EXPECT_EQ(std::get<source::GeoTiff>(g->source).path, "x.tif");
  // Row 0 is the northern row.
  EXPECT_EQ(*g->bands[0].sample(50, -10), s.value(0, 0, 0));
}

TEST(GeoTiff, RasterTypeKeyShiftsAreaGridsByHalfACell) {
  // This writer only packs the key values into bytes; the file itself comes from make_geotiff.
  test::TiffWriter w(false);
  GeoTiffSpec s;
  s.width = 21;
  s.height = 41;
  for (std::uint32_t type : {1u, 2u}) {
    GeoTiffSpec k = s;
    // The key directory is a header of four shorts, the last being the number of keys, followed by
    // one key of four shorts. Key 1025 is the raster type: 1 means a pixel is an area, 2 means it
    // is a point.
    k.extra.push_back({34735, 3, 8, w.u16({1, 1, 0, 1, 1025, 0, 1, type})});
    auto g = read_geotiff(test::make_geotiff(k), "x.tif");
    ASSERT_TRUE(g.ok());
    const GridExtent& e = g->bands[0].extent;
    if (type == 1) {
      // For an area the tie point is the outer corner of the pixel, so the node at its centre lies
      // half a cell inwards: -10 + 0.5 / 2 = -9.75 and 50 - 0.25 / 2 = 49.875.
      EXPECT_EQ(e.ll_lon, -9.75);
      EXPECT_EQ(e.ur_lat, 49.875);
    } else {
      EXPECT_EQ(e.ll_lon, -10);
      EXPECT_EQ(e.ur_lat, 50);
    }
  }
}

TEST(GeoTiff, TinyChunksCannotClaimHugeImages) {
  // 20000 x 20000 float samples claimed by one compressed strip of a few bytes: refused before the
  // output is allocated.
  test::TiffWriter w(false);
  // The 16 bytes take 27 when stored in zlib form: 2 of header, 5 of block header, the data and 4
  // of checksum. That is the byte count given in tag 279, so the strip itself is consistent and
  // only the claimed 1.6 GB image is not.
  const std::uint32_t strip = w.blob(test::encode_zlib_stored(Buf(16, 0)));
  w.ifd({{256, 4, 1, w.u32({20000})}, {257, 4, 1, w.u32({20000})}, {259, 3, 1, w.u16({8})},
         {339, 3, 1, w.u16({3})}, {273, 4, 1, w.u32({strip})}, {279, 4, 1, w.u32({27})},
         {33550, 12, 3, w.f64({1, 1, 0})}, {33922, 12, 6, w.f64({0, 0, 0, 0, 0, 0})}});
  EXPECT_EQ(read_geotiff(w.finish(), "x").error().kind(), OpErrorKind::FileNotFoundOrInvalid);
}

// A count or an offset that claims more than the file holds is refused with what it claims, naming the file,
// before anything is read from there: the entries of an image directory, the values of a tag, a strip, the
// bytes of an uncompressed image; and so is a file that is no TIFF.
TEST(GeoTiff, ClaimsBeyondTheFileAreRefusedNamingIt) {
  const Buf good = test::make_geotiff(GeoTiffSpec{});
  const std::uint32_t ifd_at = read_tiff_header(good)->first_ifd;
  // Finds the byte position of a tag's entry. A classic TIFF directory is a 2-byte entry count
  // followed by 12-byte entries, in which the value count sits at offset 4 and the value, or the
  // offset of the values, at 8.
  auto entry_at = [&](std::uint16_t tag) {
    const std::vector<TiffEntry> entries = read_tiff_ifd(good, ifd_at, false)->entries;
    for (std::size_t k = 0; k < entries.size(); ++k) {
      if (entries[k].tag == tag) return ifd_at + 2 + 12 * k;
    }
    // ADD_FAILURE does not leave the function, so a value still has to be returned.
    ADD_FAILURE() << tag;
    return std::size_t{0};
  };
  // Writes the least significant byte first, matching the byte order of the file being patched.
  auto put32 = [](Buf& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  Buf entries = good;
  entries[ifd_at] = entries[ifd_at + 1] = 0xFF;
  Buf tie_count = good;
  put32(tie_count, entry_at(33922) + 4, 0x10000000);
  Buf strip_bytes = good;
  const std::size_t counts_entry = entry_at(279);
  // The byte counts of the strips do not fit into the entry, so its last four bytes hold the
  // offset of their array. The first element there belongs to the first strip.
  const std::uint32_t first_count_at = good[counts_entry + 8] | (good[counts_entry + 9] << 8) |
                                       (good[counts_entry + 10] << 16) | (good[counts_entry + 11] << 24);
  put32(strip_bytes, first_count_at, 0x00100000);  // the first strip's byte count
  Buf image = good;
  // Width and height are stored directly in their entries, so the patch goes to offset 8 and no
  // other place in the file changes.
  put32(image, entry_at(256) + 8, 1000);
  put32(image, entry_at(257) + 8, 1000);
  Buf far_ifd = good;
  // Byte 4 of a classic TIFF header holds the offset of the first directory; 0x7FFFFFF0 is the
  // 2147483632 expected in the message.
  put32(far_ifd, 4, 0x7FFFFFF0);
  const std::string text = "not a grid at all";
  struct Case { const char* what; Buf file; std::string reason; };
  const Case cases[] = {
      {"entries", entries, "its image directory at byte " + std::to_string(ifd_at) + " declares 65535 entries, "
                           "which run past the end of the file"},
      {"tag values", tie_count, "bytes of the values of its tag 33922 at byte"},
      {"strip", strip_bytes, "a strip or tile of 1048576 bytes at byte"},
      {"image", image, "its uncompressed image of 1000 x 1000 pixels needs more bytes than the file holds"},
      {"directory", far_ifd, "its image directory at byte 2147483632 lies beyond the end of the file"},
      {"text", Buf(text.begin(), text.end()), "it does not begin with a TIFF signature"},
  };
  for (const Case& c : cases) {
    for (bool all_images : {false, true}) {
      // The two readers return different result types. Reducing both to an optional error lets the
      // same checks run on each, with nullopt meaning that the file was wrongly accepted.
      const auto failure = [&]() -> std::optional<engine::OpError> {
        if (all_images) {
          auto r = read_geotiff_subgrids(c.file, "grid.tif");
          return r.ok() ? std::nullopt : std::optional(r.error());
        }
        auto r = read_geotiff(c.file, "grid.tif");
        return r.ok() ? std::nullopt : std::optional(r.error());
      }();
      ASSERT_TRUE(failure.has_value()) << c.what;
      EXPECT_EQ(failure->kind(), OpErrorKind::FileNotFoundOrInvalid) << c.what;
      const std::string message = failure->fmt();
      EXPECT_TRUE(message.starts_with("grid file \"grid.tif\" is not a GeoTIFF grid that can be read: ")) << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
    }
  }
}

TEST(GeoTiff, NodataScaleOffsetAndSemantics) {
  GeoTiffSpec s;
  s.width = 2;
  s.height = 2;
  s.spp = 2;
  // The spaces around the number must not keep it from being parsed.
  s.nodata = " -1 ";
  // Node (0, 1) holds the nodata value in both bands. The other nodes hold -1.5 in band 0 and -2.5
  // in band 1.
  s.value = [](std::uint32_t r, std::uint32_t c, std::uint32_t k) { return (r == 0 && c == 1) ? -1.0 : -1.5 - k; };
  s.metadata =
      "<GDALMetadata><Item name=\"DESCRIPTION\" sample=\"0\">longitude_offset</Item>"
      "<Item name=\"DESCRIPTION\" sample=\"1\">latitude_offset</Item>"
      "<Item name=\"UNITTYPE\" sample=\"1\" role=\"unittype\">arc-second</Item>"
      "<Item name=\"positive_value\" sample=\"0\">west</Item>"
      "<Item name=\"SCALE\" sample=\"1\" role=\"scale\">2</Item>"
      "<Item name=\"OFFSET\" sample=\"1\" role=\"offset\">0.5</Item></GDALMetadata>";
  auto g = read_geotiff(test::make_geotiff(s), "x.tif");
  ASSERT_TRUE(g.ok());
  EXPECT_TRUE(std::isnan(g->bands[0].values[1]));
  EXPECT_EQ(g->bands[0].values[0], -1.5f);
  // Scaled first, the stored -1 would become -1 * 2 + 0.5 = -1.5, would no longer match the nodata
  // value and would pass as a real offset.
  EXPECT_TRUE(std::isnan(g->bands[1].values[1]));    // nodata compared before scale and offset
  EXPECT_EQ(g->bands[1].values[0], -2.5f * 2 + 0.5f);
  // What the metadata leaves out stays Unknown: band 0 has no unit and band 1 no positive
  // direction.
  EXPECT_EQ(g->bands[0].semantics, (BandSemantics{BandRole::LongitudeOffset, BandUnit::Unknown, BandPositive::West}));
  EXPECT_EQ(g->bands[1].semantics,
            (BandSemantics{BandRole::LatitudeOffset, BandUnit::ArcSecond, BandPositive::Unknown}));
}

TEST(GeoTiff, TagStageErrors) {
  // Each case changes the default spec in one respect, so the kind of the error can be traced to
  // that change.
  struct Case { const char* what; std::function<void(GeoTiffSpec&)> change; OpErrorKind kind; };
  const Case cases[] = {
      {"transformation tag", [&](GeoTiffSpec& s) { s.extra.push_back({34264, 12, 16, Buf(128, 0)}); },
       OpErrorKind::NotSupported},
      {"8-bit samples", [](GeoTiffSpec& s) { s.bits = 8; s.format = 1; }, OpErrorKind::NotSupported},
      {"16-bit float", [](GeoTiffSpec& s) { s.bits = 16; s.format = 3; }, OpErrorKind::NotSupported},
      {"predictor 4", [](GeoTiffSpec& s) { s.predictor = 4; }, OpErrorKind::NotSupported},
      {"negative y scale", [](GeoTiffSpec& s) { s.scale = {0.25, -0.25, 0}; }, OpErrorKind::FileNotFoundOrInvalid},
      {"short tie point", [](GeoTiffSpec& s) { s.tie = {0, 0, 0, 1, 2}; }, OpErrorKind::FileNotFoundOrInvalid},
      {"planar 3", [](GeoTiffSpec& s) { s.planar = 3; }, OpErrorKind::FileNotFoundOrInvalid},
      {"samples per pixel 0", [](GeoTiffSpec& s) { s.spp = 0; }, OpErrorKind::FileNotFoundOrInvalid},
      {"compression 7", [](GeoTiffSpec& s) { s.compression = 7; }, OpErrorKind::FileNotFoundOrInvalid},
  };
  for (const Case& c : cases) {
    GeoTiffSpec s;
    c.change(s);
    auto g = read_geotiff(test::make_geotiff(s), "x");
    ASSERT_FALSE(g.ok()) << c.what;
    EXPECT_EQ(g.error().kind(), c.kind) << c.what;
  }
}

// A pixel scale so small that the pixels do not lie apart in degrees (2e-311 added to a longitude of -10 is
// -10) made an extent of one column where the image has four, and the nodes were read with rows of one value.
TEST(GeoTiff, APixelScaleTooSmallForItsImageIsRefused) {
  // With 3 rows and 4 columns, the corners lie two latitude steps and three longitude steps apart.
  // In the first case that is 0.5 and 0 degrees, because -10 + 3 * 2e-311 is still -10, so the
  // extent would hold 3 x 1 nodes. The second case is the same along latitude, where 50 absorbs
  // the step.
  struct Case { std::vector<double> scale; const char* why; };
  const Case cases[] = {
      {{2e-311, 0.25, 0}, "its spacings of 0.25 (latitude) and 2.000000e-311 (longitude) degrees are too small for "
                          "its 3 x 4 nodes: its corner nodes come out 0.5 and 0 degrees apart, which hold 3 x 1 nodes"},
      {{0.5, 2e-311, 0}, "its spacings of 2.000000e-311 (latitude) and 0.5 (longitude) degrees are too small for "
                         "its 3 x 4 nodes: its corner nodes come out 0 and 1.5 degrees apart, which hold 1 x 4 nodes"},
  };
  for (const Case& c : cases) {
    GeoTiffSpec s;
    s.scale = c.scale;
    auto g = read_geotiff(test::make_geotiff(s), "x.tif");
    ASSERT_FALSE(g.ok()) << c.why;
    EXPECT_EQ(g.error().kind(), OpErrorKind::FileNotFoundOrInvalid);
    EXPECT_NE(g.error().fmt().find(std::string("its pixel scale (tag 33550) does not fit its image: ") + c.why),
              std::string::npos)
        << g.error().fmt();
  }
}

TEST(GeoTiff, DefaultsAndSamplesPerPixel) {
  // Without BitsPerSample and SampleFormat the samples are 32-bit unsigned integers.
  test::TiffWriter w(false);
  const std::uint32_t strip = w.blob(w.u32({7, 8}));
  w.ifd({{256, 4, 1, w.u32({2})}, {257, 4, 1, w.u32({1})}, {273, 4, 1, w.u32({strip})}, {279, 4, 1, w.u32({8})},
         {33550, 12, 3, w.f64({1, 1, 0})}, {33922, 12, 6, w.f64({0, 0, 0, 0, 0, 0})}});
  auto g = read_geotiff(w.finish(), "x");
  ASSERT_TRUE(g.ok());
  // Taken as 32-bit floats, the same bits would be tiny numbers near 1e-44, so getting 7 and 8
  // shows that they were read as integers.
  EXPECT_EQ(g->bands[0].values, (std::vector<float>{7, 8}));

  test::TiffWriter z(false);
  // Tag 277, samples per pixel, is present but 0. That must be an error and must not fall back to
  // the default used when the tag is absent.
  z.ifd({{256, 4, 1, z.u32({2})}, {257, 4, 1, z.u32({1})}, {277, 3, 1, z.u16({0})}, {273, 4, 1, z.u32({8})},
         {279, 4, 1, z.u32({8})}, {33550, 12, 3, z.f64({1, 1, 0})}, {33922, 12, 6, z.f64({0, 0, 0, 0, 0, 0})}});
  EXPECT_EQ(read_geotiff(z.finish(), "x").error().kind(), OpErrorKind::FileNotFoundOrInvalid);
}

TEST(GeoTiff, StripAndTileGeometry) {
  GeoTiffSpec strips;
  strips.height = 5;
  strips.rows_per_strip = 3;  // the second strip holds 2 rows
  ASSERT_TRUE(read_geotiff(test::make_geotiff(strips), "x").ok());

  GeoTiffSpec tiles;
  tiles.layout = Layout::Tiles;
  // The image needs two tiles across and one down, both reaching beyond its edges. The last pixel
  // comes from column 299 - 256 = 43 of the second tile, so the padding must be skipped on both
  // axes.
  tiles.width = 300;
  tiles.height = 200;
  tiles.tile_width = 256;
  tiles.tile_length = 256;
  tiles.compression = 8;
  auto g = read_geotiff(test::make_geotiff(tiles), "x");
  ASSERT_TRUE(g.ok());
  EXPECT_EQ(g->bands[0].values[199 * 300 + 299], static_cast<float>(tiles.value(199, 299, 0)));

  // Planar tiles whose offset count is not tiles across x down x samples per pixel.
  GeoTiffSpec planar = tiles;
  planar.spp = 2;
  planar.planar = 2;
  Buf file = test::make_geotiff(planar);
  // The matching file is read first, so that planar tiles as such are known to work before the
  // tile count is made wrong.
  auto ok = read_geotiff(file, "x");
  ASSERT_TRUE(ok.ok());
  planar.extra.clear();
  test::TiffWriter w(false);
  // One zero-filled tile of 256 * 256 * 4 = 262144 bytes serves all offsets. Two tiles across, one
  // down and two samples need four offsets, but the directory below lists only three.
  const std::uint32_t t0 = w.blob(Buf(256 * 256 * 4, 0));
  w.ifd({{256, 4, 1, w.u32({300})}, {257, 4, 1, w.u32({200})}, {277, 3, 1, w.u16({2})}, {284, 3, 1, w.u16({2})},
         {339, 3, 1, w.u16({3})}, {322, 4, 1, w.u32({256})}, {323, 4, 1, w.u32({256})},
         {324, 4, 3, w.u32({t0, t0, t0})}, {325, 4, 3, w.u32({262144, 262144, 262144})},
         {33550, 12, 3, w.f64({1, 1, 0})}, {33922, 12, 6, w.f64({0, 0, 0, 0, 0, 0})}});
  EXPECT_FALSE(read_geotiff(w.finish(), "x").ok());
}

TEST(GeoTiff, SubgridsNestedFirstAndChainsEnd) {
  test::TiffWriter w(false);
  // Adds a square image of n x n nodes whose north-western node lies at the given position.
  auto image = [&](double west, double north, double step, std::uint32_t n) {
    GeoTiffSpec s;
    s.width = n;
    s.height = n;
    s.tie = {0, 0, 0, west, north, 0};
    s.scale = {step, step, 0};
    test::add_geotiff_image(w, s);
  };
  image(0, 10, 1, 11);      // A: 0..10
  image(2, 4, 0.5, 5);      // B: 2..4
  image(2.5, 3, 0.25, 3);   // C: 2.5..3
  image(0, 10, 1, 11);      // D equal to A
  // An 8-bit mask image in the chain is skipped.
  w.ifd({{256, 4, 1, w.u32({2})}, {257, 4, 1, w.u32({2})}, {258, 3, 1, w.u16({8})}});
  const Buf file = w.finish();
  auto subs = read_geotiff_subgrids(file, "s.tif");
  ASSERT_TRUE(subs.ok());
  ASSERT_EQ(subs->size(), 4u);
  // The innermost grid comes first: C, then B, then A and D. A search from the front therefore
  // meets the finest grid covering a point first. The two equal grids are both kept.
  EXPECT_EQ((*subs)[0].bands[0].extent.ll_lon, 2.5);
  EXPECT_EQ((*subs)[1].bands[0].extent.ll_lon, 2);
  EXPECT_EQ((*subs)[2].bands[0].extent.ur_lon, 10);
  EXPECT_EQ((*subs)[3].bands[0].extent.ur_lon, 10);

  // A mask first: read_geotiff fails, the subgrid reader still finds the grids after it.
  test::TiffWriter m(false);
  m.ifd({{256, 4, 1, m.u32({2})}, {257, 4, 1, m.u32({2})}, {258, 3, 1, m.u16({8})}});
  GeoTiffSpec s;
  test::add_geotiff_image(m, s);
  const Buf masked = m.finish();
  EXPECT_EQ(read_geotiff(masked, "x").error().kind(), OpErrorKind::NotSupported);
  EXPECT_EQ(read_geotiff_subgrids(masked, "x")->size(), 1u);

  // An IFD chain that points back to itself ends without error.
  Buf loop = test::make_geotiff(s);
  auto h = read_tiff_header(loop);
  auto ifd = read_tiff_ifd(loop, h->first_ifd, false);
  // The offset of the next directory follows the 2-byte count and the 12-byte entries. Overwriting
  // it with the directory's own position closes the loop.
  const std::size_t next_at = h->first_ifd + 2 + 12 * ifd->entries.size();
  for (int i = 0; i < 4; ++i) loop[next_at + i] = static_cast<std::uint8_t>(h->first_ifd >> (8 * i));
  // A directory already visited is not added again, so the single image is listed once.
  EXPECT_EQ(read_geotiff_ifds(loop, "x")->size(), 1u);
}

TEST(GeoTiff, MutatedFilesNeverCrash) {
  GeoTiffSpec s;
  s.width = 20;
  s.height = 10;
  s.spp = 2;
  s.compression = 5;
  s.predictor = 3;
  s.metadata = "<Item name=\"DESCRIPTION\" sample=\"0\">latitude_offset</Item>";
  const Buf good = test::make_geotiff(s);
  // The seed is fixed, and the standard defines the generator's output, so a failing mutation can
  // be reproduced.
  std::mt19937 rng(2024);
  for (int i = 0; i < 4000; ++i) {
    // Each round damages a fresh copy, overwriting one to six bytes, and about one copy in eight
    // is also cut short, possibly to nothing. The result is ignored: a grid or an error will do,
    // as long as the reader returns.
    Buf m = good;
    const int flips = 1 + static_cast<int>(rng() % 6);
    for (int k = 0; k < flips; ++k) m[rng() % m.size()] = static_cast<std::uint8_t>(rng());
    if (rng() % 8 == 0) m.resize(rng() % m.size());
    (void)read_geotiff_subgrids(m, "x");
  }
}

TEST(Predictor, RestoresRows) {
  // The little-endian samples 1, 1 and 65535 are differences from the sample to the left. Summing
  // gives 1, 2 and 2 + 65535, which wraps to 1 in 16 bits.
  Buf row = {0x01, 0x00, 0x01, 0x00, 0xFF, 0xFF};
  ASSERT_TRUE(apply_predictor(row, 6, 2, 6, 1, 2, false).ok());
  EXPECT_EQ(row, (Buf{0x01, 0x00, 0x02, 0x00, 0x01, 0x00}));

  Buf two = {1, 0, 10, 0, 1, 0, 1, 0, 1, 0, 1, 0};  // three pixels of two UInt16 samples
  ASSERT_TRUE(apply_predictor(two, 12, 2, 12, 2, 2, false).ok());
  // Each sample is added to the same band of the previous pixel and not to its direct neighbour:
  // 1, 2, 3 in the first band and 10, 11, 12 in the second.
  EXPECT_EQ(two, (Buf{1, 0, 10, 0, 2, 0, 11, 0, 3, 0, 12, 0}));

  // Predictor 3 is undone in two steps. Running byte sums give 3F 40 80 00 and then zeros. These
  // are byte planes, most significant first, so the first sample takes bytes 0, 2, 4 and 6: 3F 80
  // 00 00, which is 1.0. The second is 40 00 00 00, which is 2.0.
  const Buf fp = {0x3F, 0x01, 0x40, 0x80, 0x00, 0x00, 0x00, 0x00};
  Buf be = fp, le = fp;
  ASSERT_TRUE(apply_predictor(be, 8, 3, 8, 1, 4, true).ok());
  EXPECT_EQ(be, (Buf{0x3F, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00}));
  ASSERT_TRUE(apply_predictor(le, 8, 3, 8, 1, 4, false).ok());
  // The same two floats with the bytes of each reversed: the flag sets only the order of the
  // output, not that of the planes.
  EXPECT_EQ(le, (Buf{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40}));

  Buf any(10, 1);
  // The sizes 10 and 4 do not divide into whole rows, so predictors 2 and 3 refuse them. Predictor
  // 1 has nothing to undo and accepts them.
  EXPECT_EQ(apply_predictor(any, 10, 2, 4, 1, 2, false).error().kind(), OpErrorKind::FileNotFoundOrInvalid);
  EXPECT_EQ(apply_predictor(any, 10, 3, 4, 1, 2, false).error().kind(), OpErrorKind::FileNotFoundOrInvalid);
  EXPECT_TRUE(apply_predictor(any, 10, 1, 4, 1, 2, false).ok());
  EXPECT_EQ(apply_predictor(any, 8, 4, 4, 1, 2, false).error().kind(), OpErrorKind::NotSupported);
  // With one pixel per row there is nothing to the left to add, so the row stays as it is. Three
  // samples of 2 bytes would need 6 bytes and do not fit into a row of 4.
  Buf same = {1, 0, 2, 0};
  ASSERT_TRUE(apply_predictor(same, 4, 2, 4, 2, 2, false).ok());  // spp equal to the samples per row
  EXPECT_EQ(same, (Buf{1, 0, 2, 0}));
  EXPECT_FALSE(apply_predictor(same, 4, 2, 4, 3, 2, false).ok());
}

}  // namespace
}  // namespace meridra::grids
