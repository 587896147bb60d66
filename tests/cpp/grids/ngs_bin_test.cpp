// The NGS binary geoid grids (GEOID99 to GEOID18 ".bin" files) and how a grid of heights is told by its
// content: the header and byte order of the published layout, both ways of giving the western longitude,
// values against bilinear interpolation done by hand, and the files of the layouts around it refused with
// a message that names them.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grids/gtx.hpp"
#include "grids/ngs_bin.hpp"
#include "grids/vertical_grid.hpp"
#include "grid_file_builders.hpp"

namespace meridra::grids {
namespace {

using test::Bytes;
using test::gtx_file;
using test::ngs_bin_file;

// 3 rows from 24 N every 0.5 degrees, 4 columns from 100 W every 0.25 degrees. Node values are multiples of
// 1/8 m, exact in 32-bit reals, different from node to node.
constexpr double kSouth = 24, kDlat = 0.5, kDlon = 0.25;
constexpr int kRows = 3, kCols = 4;

double node(int row_from_south, int col_from_west) {
  return -30.0 + ((row_from_south * 7 + col_from_west * 13) % 23) / 8.0;
}

std::vector<float> file_values() {
  std::vector<float> v;
  for (int i = 0; i < kRows; ++i) {
    for (int j = 0; j < kCols; ++j) v.push_back(static_cast<float>(node(i, j)));
  }
  return v;
}

// Bilinear interpolation written out: (i + a, j + b) nodes from the south-western one.
double by_hand(int i, double a, int j, double b) {
  return (1 - a) * (1 - b) * node(i, j) + (1 - a) * b * node(i, j + 1) + a * (1 - b) * node(i + 1, j) +
         a * b * node(i + 1, j + 1);
}

TEST(NgsBin, ReadsBothByteOrdersAndBothLongitudeConventions) {
  const double lat = kSouth + 1.3 * kDlat, lon = -100 + 2.6 * kDlon;  // 24.65 N, 99.35 W
  const double expected = by_hand(1, 0.3, 2, 0.6);
  for (bool big : {false, true}) {
    for (double west : {260.0, -100.0}) {
      SCOPED_TRACE(std::string(big ? "big-endian" : "little-endian") + " west " + std::to_string(west));
      const Bytes file = ngs_bin_file(kSouth, west, kDlat, kDlon, kRows, kCols, file_values(), big);
      ASSERT_EQ(file.size(), 44u + 4 * kRows * kCols);
      auto header = ngs_bin_header(file);
      ASSERT_TRUE(header.ok()) << header.error();
      EXPECT_EQ(header->big_endian, big);
      auto grid = read_vertical_grid(file, "g2018u0.bin");
      ASSERT_TRUE(grid.ok()) << grid.error().fmt();
      EXPECT_EQ(std::get<source::NgsBin>(grid->source).path, "g2018u0.bin");
      EXPECT_EQ(grid->bands[0].semantics.role, BandRole::GeoidUndulation);
      for (double at : {lon, lon + 360}) {
        auto v = grid->sample(lat, at);
        ASSERT_TRUE(v.has_value()) << at;
        EXPECT_NEAR((*v)[0], expected, 1e-12) << at;
      }
      // The corner nodes as stored: the first value of the file is the south-western node.
      EXPECT_NEAR((*grid->sample(kSouth, -100))[0], node(0, 0), 0);
      EXPECT_NEAR((*grid->sample(kSouth + 2 * kDlat, -100 + 3 * kDlon))[0], node(2, 3), 0);
      EXPECT_FALSE(grid->sample(kSouth - 0.01, lon).has_value());
    }
  }
}

// The published kind is 1, 4-byte reals; no geoid height comes near 999 m, so such values mark nodes
// without a model value.
TEST(NgsBin, KindAndNoDataValues) {
  const Bytes two = ngs_bin_file(kSouth, 260, kDlat, kDlon, kRows, kCols, file_values(), false, 2);
  auto r = read_ngs_bin(two, "g.bin");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().fmt(), "grid file \"g.bin\" is not an NGS binary geoid grid: its kind (bytes 40 to 43) is 2, "
                             "where only kind 1, 4-byte reals, is published");
  const Bytes marked = ngs_bin_file(kSouth, 260, kDlat, kDlon, 1, 4, {-999.0f, 9999.0f, -106.5f, 85.25f}, true);
  auto g = read_ngs_bin(marked, "g.bin");
  ASSERT_TRUE(g.ok());
  EXPECT_TRUE(std::isnan(g->bands[0].values[0]));
  EXPECT_TRUE(std::isnan(g->bands[0].values[1]));
  EXPECT_EQ(g->bands[0].values[2], -106.5f);
  EXPECT_EQ(g->bands[0].values[3], 85.25f);
}

// A grid of heights is told by its content, never by its name: the same nodes in the NGS layout (either
// byte order) and in the GTX layout read alike, whatever each file is called; a file that fits neither,
// under any name, is refused with the reasons for both.
TEST(VerticalGrid, ToldApartByContent) {
  const Bytes gtx = gtx_file(kSouth, -100, kDlat, kDlon, kRows, kCols, file_values());
  const Bytes little = ngs_bin_file(kSouth, -100, kDlat, kDlon, kRows, kCols, file_values(), false);
  const Bytes big = ngs_bin_file(kSouth, -100, kDlat, kDlon, kRows, kCols, file_values(), true);
  auto from_gtx = read_vertical_grid(gtx, "geoid.bin");
  ASSERT_TRUE(from_gtx.ok());
  EXPECT_TRUE(std::holds_alternative<source::Gtx>(from_gtx->source));
  for (const Bytes* ngs : {&little, &big}) {
    auto from_ngs = read_vertical_grid(*ngs, "geoid.gtx");
    ASSERT_TRUE(from_ngs.ok());
    EXPECT_TRUE(std::holds_alternative<source::NgsBin>(from_ngs->source));
    EXPECT_EQ(from_ngs->bands[0].extent, from_gtx->bands[0].extent);
    EXPECT_EQ(from_ngs->bands[0].values, from_gtx->bands[0].values);
    EXPECT_FALSE(read_gtx(*ngs, "geoid.bin").ok());
  }
  EXPECT_FALSE(ngs_bin_header(gtx).ok());

  Bytes damaged = big;
  damaged.push_back(0);
  auto r = read_vertical_grid(damaged, "g2012bu0.bin");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), engine::OpErrorKind::FileNotFoundOrInvalid);
  EXPECT_EQ(r.error().fmt(),
            "grid file \"g2012bu0.bin\" is no grid of heights that can be read (GeoTIFF, GTX or NGS binary): it has "
            "no TIFF signature; as GTX, it has 93 bytes, where its header's 3 x 4 nodes make exactly 88 (40 bytes "
            "of header and 4 per node); as NGS binary, it has 93 bytes, where its header's 3 x 4 nodes make exactly "
            "92 (44 bytes of header and 4 per node)");
  auto ntv2 = read_vertical_grid(test::ntv2_file({{"A", "NONE", 0, 3600, 0, 3600, 3600, 3600}}), "AGQG.gsb");
  ASSERT_FALSE(ntv2.ok());
  EXPECT_EQ(ntv2.error().fmt(), "grid file \"AGQG.gsb\" is in the NTv2 layout, which is not read as a grid of heights "
                                "(GeoTIFF, GTX or NGS binary)");
  // Text, as most geoid models of other agencies are published, fits neither layout by its size alone.
  const std::string text = "-90.000000 90.000000 .000000 360.000000 .250000 .250000\n 13.606 13.606 13.606\n";
  auto t = read_vertical_grid(Bytes(text.begin(), text.end()), "WW15MGH.GRD");
  ASSERT_FALSE(t.ok());
  EXPECT_TRUE(t.error().fmt().starts_with("grid file \"WW15MGH.GRD\" is no grid of heights")) << t.error().fmt();
}

}  // namespace
}  // namespace meridra::grids
