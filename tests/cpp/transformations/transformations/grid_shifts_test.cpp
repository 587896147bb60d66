// hgridshift, vgridshift and gridshift over grid files built by the test.
#include <cmath>
#include <limits>

#include "compiler/compile.hpp"
#include "grid_env.hpp"
#include "transformations/transformations/gridshift.hpp"
#include "transformations/transformations/hgridshift.hpp"
#include "transformations/transformations/vgridshift.hpp"

namespace meridra::transformations::testing {
namespace {

using engine::Coord4;
using engine::OpErrorKind;

// One arc-second in radians, pi / 648000. Dividing a radian difference by it gives the shift in
// the seconds that the NTv2 nodes hold, so expected values can be compared with the node values
// directly.
constexpr double kSec = 4.84813681109536e-06;
// Longitude comes first, in radians, then latitude, height and time. The point lies strictly
// between whole-degree nodes, so serving it takes real interpolation and not a plain node lookup.
const Coord4 kIn{5.5 * kDegToRad, 4.25 * kDegToRad, 100, 2000};

// Success maps to -1 so that a single integer comparison covers both outcomes and a wrong result
// shows its code in the failure message.
int error_of(const engine::OpResult<Coord4>& r) { return r.ok() ? -1 : r.error().code(); }

using HGridShiftTest = GridDir;

TEST_F(HGridShiftTest, Ntv2ShiftsNorthAndEastAndInvertsWithinTolerance) {
  // The first argument is the latitude shift and the second the longitude shift, both in seconds.
  // 3600" is one degree, so (5.5 E, 4.25 N) has to land on (6.5 E, 5.25 N).
  write("one.gsb", constant_ntv2(3600, 3600));
  auto op = this->op("hgridshift", "+grids=one.gsb");
  ASSERT_TRUE(op);
  const Coord4 out = *op->fwd4d(kIn);
  EXPECT_NEAR(out.x, kIn.x + kDegToRad, 1e-12);
  EXPECT_NEAR(out.y, kIn.y + kDegToRad, 1e-12);
  EXPECT_EQ(out.z, kIn.z);
  const Coord4 back = *op->inv4d(out);
  EXPECT_NEAR(back.x, kIn.x, 1e-12);
  EXPECT_NEAR(back.y, kIn.y, 1e-12);
  // Horizontal grid shifts are driven through the 4D entry points here. The 3D forward and the 2D
  // inverse are refused, each with its own error kind, even for a point the grid covers.
  EXPECT_EQ(op->fwd3d({kIn.x, kIn.y, 0}).error().kind(), OpErrorKind::InvalidOp);
  EXPECT_EQ(op->inv({kIn.x, kIn.y}).error().kind(), OpErrorKind::NoInverseOp);

  // Outside every grid: kind 11 both ways.
  const Coord4 far{20 * kDegToRad, 4 * kDegToRad, 0, 0};
  EXPECT_EQ(error_of(op->fwd4d(far)), 11);
  EXPECT_EQ(error_of(op->inv4d(far)), 11);
}

TEST_F(HGridShiftTest, TimeWindowPassesCoordinatesOutsideIt) {
  write("one.gsb", constant_ntv2(1, 1));
  auto op = this->op("hgridshift", "+grids=one.gsb +t_epoch=2000 +t_final=2010");
  ASSERT_TRUE(op);
  struct Case {
    double t;
    bool shifted;
  };
  // With both ends of the window set, a point is shifted only when its time is before t_epoch:
  // 1999.5 moves, while 2000 itself already passes, so the comparison is strict. NaN passes too,
  // since an ordering comparison with NaN is false.
  for (const Case c : {Case{1999.5, true}, Case{2000, false}, Case{2005, false}, Case{std::nan(""), false}}) {
    Coord4 in{kIn.x, kIn.y, 0, c.t};
    const Coord4 out = *op->fwd4d(in);
    // Exact inequality is enough: a passed point keeps its latitude bit for bit, while a 1" shift
    // changes it by about 4.8e-6 radians, far above rounding.
    EXPECT_EQ(out.y != in.y, c.shifted) << c.t;
    // Outside the window even an uncovered point passes.
    Coord4 far{20 * kDegToRad, 4 * kDegToRad, 0, c.t};
    // The point at 20 E is off the grid, so success here shows that the time is tested before any
    // grid is looked up. Inside the shifting period the same point has to fail.
    EXPECT_EQ(op->fwd4d(far).ok(), !c.shifted) << c.t;
  }
}

TEST_F(HGridShiftTest, NestedSubgridsAndFilesServeInOrder) {
  // Outer grid 0..10 degrees holds 1"; inner 2..4 degrees holds 2" with one node without data at
  // (4 N, 4 E); a second file over 10..20 E holds 5".
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The callback receives only row and column, which do not tell the two subgrids apart, so a
  // counter shared across calls does. The outer grid has 11 x 11 = 121 nodes and the inner 3 x 3 =
  // 9.
  int calls = 0;
  // Limits are in seconds with west positive: -36000 to 0 is 10 E to 0, and 7200 to 14400 is 2 N
  // to 4 N. The inner subgrid names OUT as its parent, which is what makes it nested.
  write("inner.gsb", test::ntv2_file({{"OUT", "NONE", 0, 36000, -36000, 0, 3600, 3600},
                                      {"IN", "OUT", 7200, 14400, -14400, -7200, 3600, 3600}},
                                     false, "SECONDS", [&](int row, int col) {
                                       // The outer subgrid's 121 nodes come first.
                                       if (calls++ < 121) return std::pair<float, float>{1, 0};
                                       // Rows run north from the southern edge and columns run
                                       // west from the eastern edge. In the inner subgrid, row 2
                                       // is therefore 4 N and column 0 is 4 E.
                                       return std::pair<float, float>{row == 2 && col == 0 ? nan : 2.0f, 0};
                                     }));
  // In west-positive seconds -72000 to -36000 is 20 E to 10 E, so this grid meets the first file
  // only along the 10 E meridian and the value 5 identifies it without doubt.
  write("east.gsb", test::ntv2_file({{"E", "NONE", 0, 36000, -72000, -36000, 3600, 3600}}, false, "SECONDS",
                                    [](int, int) { return std::pair<float, float>{5, 0}; }));
  auto op = this->op("hgridshift", "+grids=inner.gsb,east.gsb");
  ASSERT_TRUE(op);
  // Returns the latitude shift in seconds for a position in degrees. As each grid holds its own
  // constant, the number tells which grid served the point.
  auto dlat = [&](double lon, double lat) {
    return (op->fwd4d({lon * kDegToRad, lat * kDegToRad, 0, 0})->y - lat * kDegToRad) / kSec;
  };
  EXPECT_NEAR(dlat(2.5, 2.5), 2, 1e-9);  // the inner subgrid serves first
  EXPECT_NEAR(dlat(3.5, 3.5), 1, 1e-9);  // its cell touches the node without data: the outer one serves
  EXPECT_NEAR(dlat(8, 8), 1, 1e-9);
  EXPECT_NEAR(dlat(15, 5), 5, 1e-9);     // the next file of the list
}

TEST_F(HGridShiftTest, GeoTiffGridsUseTheirBandPlan) {
  // UNITTYPE is given for band 0 only, yet the longitude offset is expected in degrees as well:
  // its stored 0.25 has to come out as 0.25 degree.
  const std::string meta = band_item("DESCRIPTION", 0, "latitude_offset") +
                           band_item("DESCRIPTION", 1, "longitude_offset") + band_item("positive_value", 1, "west") +
                           band_item("UNITTYPE", 0, "degree");
  write("h.tif", test::make_geotiff(constant_tiff({0.5, 0.25}, meta)));
  auto op = this->op("hgridshift", "+grids=h.tif");
  ASSERT_TRUE(op);
  const Coord4 out = *op->fwd4d(kIn);
  EXPECT_NEAR(out.y - kIn.y, 0.5 * kDegToRad, 1e-15);
  EXPECT_NEAR(out.x - kIn.x, -0.25 * kDegToRad, 1e-15);  // positive west moves the point west
  const Coord4 back = *op->inv4d(out);
  EXPECT_NEAR(back.x, kIn.x, 1e-12);
  EXPECT_NEAR(back.y, kIn.y, 1e-12);

  // A linear unit cannot be applied to an angular offset, and a single band cannot supply both
  // latitude and longitude. Both are refused when the operation is built, not when a point is
  // transformed.
  write("metre.tif", test::make_geotiff(constant_tiff({1, 1}, band_item("UNITTYPE", 0, "metre"))));
  EXPECT_EQ(kind("hgridshift", "+grids=metre.tif"), 18);
  write("one_band.tif", test::make_geotiff(constant_tiff({1})));
  EXPECT_EQ(kind("hgridshift", "+grids=one_band.tif"), 18);
}

TEST_F(HGridShiftTest, CompressedLayoutsGiveTheSameShifts) {
  // A varying grid stored plainly, then deflated (Huffman-coded, with repeats) and LZW-coded, with the
  // floating-point and horizontal predictors, in strips and tiles: every form must shift alike.
  auto varying = [](std::uint32_t r, std::uint32_t c, std::uint32_t k) { return 1.0 + r * 0.25 + c * 0.125 + k; };
  test::GeoTiffSpec plain = constant_tiff({0, 0});
  // The values are multiples of 1/8, for instance 1 + 0.5 + 0.375 + 1 = 2.875 at row 2, column 3,
  // band 1. Binary floating point holds them exactly, and neighbouring nodes differ, so a
  // misplaced sample changes the result.
  plain.value = varying;
  write("plain.tif", test::make_geotiff(plain));
  auto reference = this->op("hgridshift", "+grids=plain.tif");
  ASSERT_TRUE(reference);
  struct Case {
    std::uint16_t compression, predictor;
    bool huffman;
    test::Layout layout;
  };
  // In TIFF terms compression 8 is deflate and 5 is LZW, while predictor 1 means none and 3 the
  // floating-point one. The combinations also alternate between strips and tiles, as a predictor
  // restarts with each row of a block.
  const Case cases[] = {
      {8, 1, true, test::Layout::Strips},
      {8, 3, true, test::Layout::Tiles},
      {8, 3, false, test::Layout::Strips},
      {5, 3, false, test::Layout::Tiles},
  };
  for (const Case& c : cases) {
    test::GeoTiffSpec s = plain;
    s.compression = c.compression;
    s.predictor = c.predictor;
    s.huffman = c.huffman;
    s.layout = c.layout;
    write("c.tif", test::make_geotiff(s));
    auto op = this->op("hgridshift", "+grids=c.tif");
    ASSERT_TRUE(op);
    for (double lon : {0.5, 3.3, 9.9}) {
      // The three points run down the grid's diagonal: (0.5 E, 9.5 N), (3.3 E, 6.7 N) and (9.9 E,
      // 0.1 N). They reach opposite corners, so different parts of the stored data are read.
      const Coord4 in{lon * kDegToRad, (10 - lon) * kDegToRad, 0, 0};
      // Equality is exact on purpose. Decoding is lossless, so both operations interpolate
      // identical node values and a tolerance would only hide a decoding error.
      EXPECT_EQ(*op->fwd4d(in), *reference->fwd4d(in)) << c.compression << " " << c.predictor << " " << lon;
    }
  }
  test::GeoTiffSpec big = plain;
  big.width = big.height = 64;
  big.rows_per_strip = 64;
  // The columns repeat 0, 1, 2, 3, which gives the encoder long matches to find. On such data a
  // fourfold gain is a low bar, and falling short of it would mean that the Huffman cases above
  // hardly exercise the decoder.
  big.value = [](std::uint32_t, std::uint32_t c, std::uint32_t) { return c % 4; };
  big.compression = 8;
  const std::size_t stored = test::make_geotiff(big).size();
  big.huffman = true;
  EXPECT_LT(test::make_geotiff(big).size() * 4, stored);  // the encoder really compresses
}

TEST_F(HGridShiftTest, ConstructionErrors) {
  write("one.gsb", constant_ntv2(1, 1));
  write("h.tif", test::make_geotiff(constant_tiff({1, 1})));
  write("text.gsb", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
  struct Case {
    const char* params;
    int kind;
  };
  // A missing +grids gives 2, and a file that cannot be found or read gives 5. The value -1 stands
  // for a successful construction.
  const Case cases[] = {
      {"", 2},
      {"+grids=missing.gsb", 5},
      {"+grids=text.gsb", 5},
      {"+grids=one.gsb,h.tif", 5},          // the first file decides: NTv2 reader rejects the GeoTIFF
      {"+grids=h.tif,one.gsb", 5},          // and the GeoTIFF reader rejects NTv2
      {"+grids=@text.gsb", 5},              // found but invalid: optional does not forgive it
      {"+grids=@missing.gsb,@other", -1},   // nothing found: a pass-through operation
      {"+grids=one.gsb,@missing.gsb", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(kind("hgridshift", c.params), c.kind) << c.params;
  auto empty = this->op("hgridshift", "+grids=@missing.gsb");
  ASSERT_TRUE(empty);
  // With no grid loaded, both directions return the input exactly and do not report the point as
  // outside every grid.
  EXPECT_EQ(*empty->fwd4d(kIn), kIn);
  EXPECT_EQ(*empty->inv4d(kIn), kIn);
}

TEST_F(HGridShiftTest, ProviderBytesWinOverTheSearchPath) {
  // Both sources use the same name but hold different shifts, 1" on disk and 10" in memory, so the
  // measured latitude shift tells which one was read.
  write("g.gsb", constant_ntv2(1, 0));
  engine::FileMap files;
  files.add("g.gsb", constant_ntv2(10, 0));
  auto op = this->op("hgridshift", "+grids=g.gsb", files);
  ASSERT_TRUE(op);
  EXPECT_NEAR((op->fwd4d(kIn)->y - kIn.y) / kSec, 10, 1e-9);
}

using VGridShiftTest = GridDir;

TEST_F(VGridShiftTest, GtxAndGeoTiffOffsets) {
  // GTX over 0..10 N, 0..10 E holding 30 m; a GeoTIFF to the east holding a vertical band 7 m.
  write("g.gtx", test::gtx_file(0, 0, 1, 1, 11, 11, std::vector<float>(121, 30.0f)));
  const std::string meta =
      band_item("DESCRIPTION", 0, "latitude_offset") + band_item("DESCRIPTION", 1, "geoid_undulation");
  // Band 0 holds 1 and is labelled as a latitude offset; band 1 holds the 7 m undulation. Only a
  // choice by description yields 7, whereas taking the first band would yield 1.
  test::GeoTiffSpec east = constant_tiff({1, 7}, meta);
  // The tie point puts the raster's upper-left corner at 20 E, 10 N. That leaves a gap between the
  // two files, where the 15 E point below is covered by neither.
  east.tie = {0, 0, 0, 20, 10, 0};
  write("e.tif", test::make_geotiff(east));
  struct Case {
    const char* params;
    double lon;
    double dz;
  };
  // The forward height is z plus multiplier times offset, and the default multiplier is -1: 100 -
  // 30 = 70. With +multiplier=2 it is 100 + 60 = 160. In the last row e.tif is listed first but
  // does not reach 5 E, so g.gtx serves the point.
  const Case cases[] = {
      {"+grids=g.gtx", 5, -30},
      {"+grids=g.gtx +multiplier=1", 5, 30},
      {"+grids=g.gtx,e.tif", 25, -7},
      {"+grids=e.tif,g.gtx +multiplier=2", 5, 60},
  };
  for (const Case& c : cases) {
    auto op = this->op("vgridshift", c.params);
    ASSERT_TRUE(op) << c.params;
    const Coord4 in{c.lon * kDegToRad, 5 * kDegToRad, 100, 0};
    EXPECT_NEAR(op->fwd4d(in)->z, 100 + c.dz, 1e-9) << c.params;
    // The inverse is applied to the original point, not to the forward result. The offset depends
    // only on the horizontal position, so the inverse just flips its sign: 100 + 30 = 130 in the
    // first row.
    EXPECT_NEAR(op->inv4d(in)->z, 100 - c.dz, 1e-9) << c.params;
    EXPECT_EQ(op->fwd4d(in)->x, in.x);
    EXPECT_EQ(error_of(op->fwd4d({15 * kDegToRad, 5 * kDegToRad, 0, 0})), 11);
    EXPECT_EQ(error_of(op->inv4d({15 * kDegToRad, 5 * kDegToRad, 0, 0})), 11);
  }
  EXPECT_EQ(kind("vgridshift", ""), 2);
  EXPECT_EQ(kind("vgridshift", "+grids=missing.gtx"), 5);
}

TEST_F(VGridShiftTest, VertconGeoTiffKeepsMetres) {
  const Bytes tif = test::make_geotiff(constant_tiff({2}));
  const Bytes gtx = test::gtx_file(0, 0, 1, 1, 11, 11, std::vector<float>(121, 2.0f));
  struct Case {
    const Bytes* bytes;
    const char* params;
    double multiplier;
  };
  // The multiplier becomes 1 only when three things hold together: the bytes are a GeoTIFF, +grids
  // is exactly this name, and the multiplier given is 0.001. The other rows break one condition
  // each and keep the multiplier they were given. The format follows from the content, since the
  // TIFF bytes are served under a .gtx name.
  const Case cases[] = {
      {&tif, "+grids=vertconw.gtx +multiplier=0.001", 1.0},
      {&gtx, "+grids=vertconw.gtx +multiplier=0.001", 0.001},
      {&tif, "+grids=vertconw.gtx +multiplier=0.002", 0.002},
      {&tif, "+grids=@vertconw.gtx +multiplier=0.001", 0.001},  // the whole text must match
  };
  for (const Case& c : cases) {
    engine::FileMap files;
    files.add("vertconw.gtx", *c.bytes);
    auto op = this->op("vgridshift", c.params, files);
    ASSERT_TRUE(op);
    EXPECT_EQ(dynamic_cast<const VGridShift&>(*op).multiplier, c.multiplier) << c.params;
  }
}

using GridShiftTest = GridDir;

TEST_F(GridShiftTest, KindFollowsFormatTypeAndBands) {
  const std::string lat_lon =
      band_item("DESCRIPTION", 0, "latitude_offset") + band_item("DESCRIPTION", 1, "longitude_offset");
  struct Case {
    const char* name;
    Bytes file;
    GridShiftKind kind;
    double dlon_sec, dlat_sec, dz;
  };
  // Expected shifts are in seconds, longitude first, while NTv2 and horizontal GeoTIFF data hold
  // latitude first: (2, 3) gives dlon 3 and dlat 2. Xyz data is longitude first and in degrees, so
  // 0.001 and 0.002 become 3.6" and 7.2". In 3d0.tif no band is described as vertical, and the
  // height then comes from the first band, hence 2. Vertical offsets are added as stored, unlike
  // the default of vgridshift.
  const Case cases[] = {
      {"n.gsb", constant_ntv2(2, 3), GridShiftKind::HorizontalArcSec, 3, 2, 0},
      {"g.gtx", test::gtx_file(0, 0, 1, 1, 11, 11, std::vector<float>(121, 4.0f)), GridShiftKind::Vertical, 0, 0, 4},
      {"v.tif", test::make_geotiff(constant_tiff({4})), GridShiftKind::Vertical, 0, 0, 4},
      {"h.tif", test::make_geotiff(constant_tiff({2, 3})), GridShiftKind::HorizontalGeoTiff, 3, 2, 0},
      {"x.tif", test::make_geotiff(constant_tiff({0.001, 0.002, 4})), GridShiftKind::Xyz, 3.6, 7.2, 4},
      {"t.tif", test::make_geotiff(constant_tiff({2, 3}, item("TYPE", "HORIZONTAL_OFFSET") + lat_lon)),
       GridShiftKind::HorizontalGeoTiff, 3, 2, 0},
      {"3d.tif",
       test::make_geotiff(constant_tiff({2, 3, 4}, item("TYPE", "GEOGRAPHIC_3D_OFFSET") + lat_lon +
                                                       band_item("DESCRIPTION", 2, "vertical_offset"))),
       GridShiftKind::Geographic3DOffset, 3, 2, 4},
      {"3d0.tif", test::make_geotiff(constant_tiff({2, 3, 4}, item("TYPE", "GEOGRAPHIC_3D_OFFSET") + lat_lon)),
       GridShiftKind::Geographic3DOffset, 3, 2, 2},
      {"vv.tif",
       test::make_geotiff(constant_tiff({2, 4}, item("TYPE", "VERTICAL_OFFSET_VERTICAL_TO_VERTICAL") +
                                                    band_item("DESCRIPTION", 1, "vertical_offset"))),
       GridShiftKind::Vertical, 0, 0, 4},
  };
  for (const Case& c : cases) {
    write(c.name, c.file);
    auto op = this->op("gridshift", std::string("+grids=") + c.name);
    ASSERT_TRUE(op) << c.name;
    // Casting to a reference throws std::bad_cast if another operation type was built, so a wrong
    // type fails the test instead of being read through a null pointer.
    const auto& st = dynamic_cast<const GridShift&>(*op);
    EXPECT_EQ(st.kind, c.kind) << c.name;
    const Coord4 out = *op->fwd4d(kIn);
    EXPECT_NEAR((out.x - kIn.x) / kSec, c.dlon_sec, 1e-6) << c.name;
    EXPECT_NEAR((out.y - kIn.y) / kSec, c.dlat_sec, 1e-6) << c.name;
    EXPECT_NEAR(out.z - kIn.z, c.dz, 1e-9) << c.name;
    const Coord4 back = *op->inv4d(out);
    EXPECT_NEAR(back.x, kIn.x, 1e-12) << c.name;
    EXPECT_NEAR(back.y, kIn.y, 1e-12) << c.name;
    EXPECT_NEAR(back.z, kIn.z, 1e-9) << c.name;
    EXPECT_EQ(error_of(op->fwd4d({20 * kDegToRad, 5 * kDegToRad, 0, 0})), 11) << c.name;
    EXPECT_EQ(error_of(op->inv4d({20 * kDegToRad, 5 * kDegToRad, 0, 0})), 11) << c.name;
    // The file vv.tif carries two bands, but a vertical shift keeps just the one holding the
    // height offset.
    if (c.kind == GridShiftKind::Vertical) EXPECT_EQ(st.grids[0].bands.size(), 1u) << c.name;
    // Without height transformation the height never changes.
    auto flat = this->op("gridshift", std::string("+grids=") + c.name + " +no_z_transform");
    EXPECT_EQ(flat->fwd4d(kIn)->z, kIn.z) << c.name;
    EXPECT_EQ(flat->inv4d(kIn)->z, kIn.z) << c.name;
  }
}

TEST_F(GridShiftTest, InterpolationAndErrors) {
  write("n.gsb", constant_ntv2(2, 3));
  write("text.gsb", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'g', 'r', 'i', 'd'});
  write("bq.tif", test::make_geotiff(constant_tiff({4}, item("interpolation_method", "biquadratic"))));
  write("bad.tif", test::make_geotiff(constant_tiff({4}, item("interpolation_method", "cubic"))));
  write("type.tif", test::make_geotiff(constant_tiff({4}, item("TYPE", "VELOCITY"))));
  write("metre.tif", test::make_geotiff(constant_tiff({1, 1}, item("TYPE", "HORIZONTAL_OFFSET") +
                                                                    band_item("UNITTYPE", 0, "metre"))));
  struct Case {
    const char* params;
    int kind;
  };
  // An interpolation method given as a parameter overrides the one in the file: bad.tif alone
  // fails with 3 but builds with +interpolation=bilinear. An empty value is an error, not a
  // request for the default. Files after the first are opened at construction too, so a broken
  // second one gives 5.
  const Case cases[] = {
      {"", 2},
      {"+grids=n.gsb +interpolation=cubic", 3},
      {"+grids=n.gsb +interpolation=", 3},
      {"+grids=text.gsb", 5},
      {"+grids=n.gsb,text.gsb", 5},
      {"+grids=bad.tif", 3},
      {"+grids=bad.tif +interpolation=bilinear", -1},
      {"+grids=type.tif", 18},
      {"+grids=metre.tif", 18},
      {"+grids=@missing", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(kind("gridshift", c.params), c.kind) << c.params;
  auto bq = this->op("gridshift", "+grids=bq.tif");
  // No parameter names a method here, so it has to come from the file's metadata.
  EXPECT_EQ(dynamic_cast<const GridShift&>(*bq).interpolation, grids::InterpolationMethod::Biquadratic);
  // Interpolation weights add up to one, so a constant grid gives back its constant under either
  // method. This checks the biquadratic path without depending on its exact formula.
  EXPECT_NEAR(bq->fwd4d(kIn)->z - kIn.z, 4, 1e-9);
  auto nbq = this->op("gridshift", "+grids=n.gsb +interpolation=biquadratic");
  const Coord4 out = *nbq->fwd4d(kIn);
  EXPECT_NEAR((out.y - kIn.y) / kSec, 2, 1e-9);
  EXPECT_NEAR(nbq->inv4d(out)->x, kIn.x, 1e-12);
  // Far outside, however far, is outside like any other point off the grid.
  const int off_grid = error_of(nbq->fwd4d(Coord4{100 * kDegToRad, 60 * kDegToRad, 0, 0}));
  EXPECT_NE(off_grid, -1);
  // Converting a double this large, or an infinity, to an integer is undefined behaviour in C++.
  // The bounds therefore have to be tested on the floating-point value, before a node index is
  // formed.
  for (double far : {1e300, -1e300, std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(error_of(nbq->fwd4d(Coord4{far, kIn.y, 0, 0})), off_grid) << far;
    EXPECT_EQ(error_of(nbq->fwd4d(Coord4{kIn.x, far, 0, 0})), off_grid) << far;
  }
  EXPECT_EQ(*this->op("gridshift", "+grids=@missing")->fwd4d(kIn), kIn);
}

TEST_F(GridShiftTest, LaterImagesAreNotCheckedAgainstTheFirst) {
  // An Xyz first image and a one-band second image further east: the second cannot give both offsets.
  test::TiffWriter w(false);
  test::add_geotiff_image(w, constant_tiff({0.001, 0.002, 4}));
  test::GeoTiffSpec east = constant_tiff({0.5});
  east.tie = {0, 0, 0, 20, 10, 0};
  test::add_geotiff_image(w, east);
  write("two.tif", w.finish());
  // Building succeeds because the plan is taken from the first image alone. The mismatch in the
  // second one shows up only when a point falls on it.
  auto op = this->op("gridshift", "+grids=two.tif");
  ASSERT_TRUE(op);
  EXPECT_TRUE(op->fwd4d(kIn).ok());
  const Coord4 east_point{25 * kDegToRad, 5 * kDegToRad, 0, 0};
  // Error 7 and not 11: the point is covered, but the image serving it has too few bands for the
  // Xyz plan.
  EXPECT_EQ(error_of(op->fwd4d(east_point)), 7);
  EXPECT_EQ(error_of(op->inv4d(east_point)), 7);
}

TEST_F(GridShiftTest, DebugTextsNameTheStateAndItsFields) {
  write("n.gsb", constant_ntv2(2, 3));
  write("g.gtx", test::gtx_file(0, 0, 1, 1, 11, 11, std::vector<float>(121, 4.0f)));
  const std::string h = this->op("hgridshift", "+grids=n.gsb +t_epoch=2000")->fmt();
  // Searching backwards from position 0 can match only at the start of the text, which makes this
  // a prefix test.
  EXPECT_EQ(h.rfind("HGridShift { grids: [GridSet", 0), 0u) << h;
  EXPECT_NE(h.find("hplan: None, t_epoch: 2000.0, t_final: 0.0 }"), std::string::npos) << h;
  const std::string v = this->op("vgridshift", "+grids=g.gtx")->fmt();
  EXPECT_NE(v.find("multiplier: -1.0, t_epoch: 0.0, t_final: 0.0 }"), std::string::npos) << v;
  const std::string g = this->op("gridshift", "+grids=@none")->fmt();
  // When nothing is loaded there is no file to derive a kind from, so this text also pins the
  // defaults: Vertical, Bilinear and height transformation switched on.
  EXPECT_EQ(g, "GridShift { grids: [], kind: Vertical, hplan: None, idx_z: None, interpolation: Bilinear, "
               "no_z_transform: false }");
}

TEST_F(GridShiftTest, DamagedGridFilesFailCleanly) {
  // Random byte changes and truncations of valid files: construction either fails with an error or
  // builds an operation that transforms without crashing.
  const Bytes sources[] = {constant_ntv2(2, 3), test::gtx_file(0, 0, 1, 1, 11, 11, std::vector<float>(121, 4.0f)),
                           test::make_geotiff(constant_tiff({2, 3}, item("TYPE", "HORIZONTAL_OFFSET")))};
  // The fixed seed makes every run damage the same bytes, so a failure can be reproduced.
  std::uint64_t seed = 12345;
  auto next = [&] {
    // A linear congruential step that relies on unsigned wrap-around modulo 2^64. The low bits of
    // such a generator repeat quickly, which is why only the upper 31 bits are returned.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>(seed >> 33);
  };
  for (const Bytes& source : sources) {
    for (int round = 0; round < 150; ++round) {
      Bytes b = source;
      const int changes = 1 + static_cast<int>(next() % 4);
      for (int i = 0; i < changes; ++i) b[next() % b.size()] = static_cast<std::uint8_t>(next());
      // Every fifth round also cuts the file short. The new length runs from 0 to one less than
      // the old, so even an empty file can occur.
      if (round % 5 == 0) b.resize(next() % b.size());
      engine::FileMap files;
      files.add("f", b);
      // Each damaged file goes to all three operations, which also gives every reader input in
      // formats other than its own.
      for (const char* keyword : {"hgridshift", "vgridshift", "gridshift"}) {
        auto r = build(keyword, "+grids=f", files);
        if (!r.ok()) {
          EXPECT_GE(r.error().code(), 0);
          continue;
        }
        // The second point, about 57 W and 29 N, is off the undamaged grids, but a changed header
        // may move or stretch a grid over it. Results are discarded, as the damaged values cannot
        // be predicted.
        for (const Coord4 c : {kIn, Coord4{-1, 0.5, 0, 0}}) {
          (void)r.value().operation->fwd4d(c);
          (void)r.value().operation->inv4d(c);
        }
      }
    }
  }
}

using EngineGrids = GridDir;

TEST_F(EngineGrids, NadgridsAndGeoidgridsBecomeGridSteps) {
  write("one.gsb", constant_ntv2(3600, 0));
  write("g.gtx", test::gtx_file(0, 0, 1, 1, 11, 11, std::vector<float>(121, 30.0f)));
  auto h = engine::operation_from_proj_string("+proj=longlat +ellps=GRS80 +nadgrids=one.gsb");
  ASSERT_TRUE(h.ok()) << h.error().fmt();
  const Coord4 in{5.5 * kDegToRad, 4.25 * kDegToRad, 0, 0};
  const Coord4 out = *h->apply_fwd(in);
  // Only the size of the shift is checked, not its direction; the round trip below then shows that
  // forward and inverse agree. The longitude has to stay put because that shift is 0 in the file.
  EXPECT_NEAR(std::fabs(out.y - in.y), kDegToRad, 1e-9);
  EXPECT_NEAR(out.x, in.x, 1e-12);
  const Coord4 back = *h->apply_inv(out);
  EXPECT_NEAR(back.y, in.y, 1e-12);

  auto v = engine::operation_from_proj_string("+proj=longlat +ellps=GRS80 +geoidgrids=g.gtx");
  ASSERT_TRUE(v.ok()) << v.error().fmt();
  EXPECT_NEAR(std::fabs(v->apply_fwd(Coord4{in.x, in.y, 100, 0})->z - 100), 30, 1e-9);
  EXPECT_NEAR(v->apply_inv(*v->apply_fwd(Coord4{in.x, in.y, 100, 0}))->z, 100, 1e-9);

  auto outside = engine::operation_from_proj_string("+proj=longlat +ellps=GRS80 +nadgrids=one.gsb");
  // The grid step's error code has to come through the whole operation unchanged.
  EXPECT_EQ(error_of(outside->apply_fwd(Coord4{20 * kDegToRad, 5 * kDegToRad, 0, 0})), 11);
  EXPECT_EQ(engine::operation_from_proj_string("+proj=longlat +ellps=GRS80 +nadgrids=@none.gsb").ok(), true);
}

}  // namespace
}  // namespace meridra::transformations::testing
