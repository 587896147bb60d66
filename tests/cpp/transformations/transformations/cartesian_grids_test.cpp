// xyzgridshift and deformation: cartesian coordinates shifted by grids sampled at their geodetic position.
#include <cmath>

#include "grid_env.hpp"
#include "transformations/conversions/geocentric.hpp"
#include "transformations/transformations/deformation.hpp"

namespace meridra::transformations::testing {
namespace {

using engine::Coord3;
using engine::Coord4;

// Built on first use and kept for the rest of the run, so the returned reference stays valid.
const engine::Ellipsoid& grs80() {
  static const engine::Ellipsoid e = engine::Ellipsoid::named("GRS80").value();
  return e;
}

// Takes degrees and returns metres, so that test points can be written as longitude and latitude.
Coord3 cart(double lon_deg, double lat_deg, double h = 0) {
  return geodetic_to_cartesian(lon_deg * kDegToRad, lat_deg * kDegToRad, h, grs80());
}

// A global grid (latitudes -90..90, longitudes -180..180, 10-degree cells) of constant bands.
test::GeoTiffSpec global_tiff(std::vector<double> values, std::string metadata = "") {
  // Starts from the smaller constant grid and replaces its size and position. 37 columns at 10
  // degrees run from -180 to -180 + 36 * 10 = 180, and 19 rows from 90 down to 90 - 18 * 10 = -90.
  // The strip length follows the height, so one strip holds all the rows.
  test::GeoTiffSpec s = constant_tiff(std::move(values), std::move(metadata));
  s.width = 37;
  s.height = 19;
  s.rows_per_strip = 19;
  s.scale = {10, 10, 0};
  s.tie = {0, 0, 0, -180, 90, 0};
  return s;
}

using XyzGridShiftTest = GridDir;

TEST_F(XyzGridShiftTest, ShiftsBothWaysWithEitherReference) {
  // Bands of 1 with a multiplier of 0.5 shift each axis by 0.5 m. As the grid is constant, the
  // shift is the same whichever end of the transformation the sampling position is taken from, so
  // the three reference settings share their expected values.
  write("xyz.tif", test::make_geotiff(constant_tiff({1, 1, 1})));
  const Coord3 p = cart(5, 5, 10);
  for (const char* ref : {"", " +grid_ref=input_crs", " +grid_ref=output_crs"}) {
    // The this-> is needed because the new variable op hides the fixture's method of the same
    // name, even inside its own initialiser.
    auto op = this->op("xyzgridshift", std::string("+grids=xyz.tif +multiplier=0.5") + ref);
    ASSERT_TRUE(op) << ref;
    const Coord3 out = *op->fwd3d(p);
    EXPECT_NEAR(out.x - p.x, 0.5, 1e-9) << ref;
    EXPECT_NEAR(out.y - p.y, 0.5, 1e-9) << ref;
    EXPECT_NEAR(out.z - p.z, 0.5, 1e-9) << ref;
    const Coord3 back = *op->inv3d(out);
    EXPECT_NEAR(back.x, p.x, 1e-5) << ref;
    EXPECT_NEAR(back.z, p.z, 1e-5) << ref;
    const Coord4 four = *op->fwd4d({p.x, p.y, p.z, 2020});
    EXPECT_EQ(four.t, 2020);
    EXPECT_NEAR(four.x - p.x, 0.5, 1e-9);
    // Longitude 50 lies outside the grid, so both directions must answer 11 instead of passing the
    // point on unshifted.
    const Coord3 far = cart(50, 5);
    EXPECT_EQ(op->fwd3d(far).error().code(), 11) << ref;
    EXPECT_EQ(op->inv3d(far).error().code(), 11) << ref;
    EXPECT_EQ(op->fwd({p.x, p.y}).error().code(), 0);
  }
}

TEST_F(XyzGridShiftTest, ConstructionErrors) {
  write("xyz.tif", test::make_geotiff(constant_tiff({1, 1, 1})));
  write("two.tif", test::make_geotiff(constant_tiff({1, 1})));
  // The unit of band 0 decides: degree there is refused with 3, while m.tif, with metre in band 0
  // and degree in band 1, is accepted.
  write("deg.tif", test::make_geotiff(constant_tiff({1, 1, 1}, band_item("UNITTYPE", 0, "degree"))));
  write("m.tif", test::make_geotiff(constant_tiff({1, 1, 1}, band_item("UNITTYPE", 0, "metre") +
                                                                band_item("UNITTYPE", 1, "degree"))));
  write("n.gsb", constant_ntv2(1, 1));
  write("a,b.tif", test::make_geotiff(constant_tiff({1, 1, 1})));
  struct Case {
    const char* params;
    int kind;
  };
  // A kind of -1 stands for a successful build. The value of +grids is taken as one file name,
  // with no splitting at commas and no special meaning for a leading @, so xyz.tif,xyz.tif names
  // no existing file while a,b.tif is found. The value of +grid_ref must match in case and may not
  // be empty.
  const Case cases[] = {
      {"", 2},
      {"+grids=xyz.tif +grid_ref=INPUT_CRS", 3},
      {"+grids=xyz.tif +grid_ref=", 3},
      {"+grids=two.tif", 3},
      {"+grids=deg.tif", 3},
      {"+grids=m.tif", -1},
      {"+grids=n.gsb", 5},                // GeoTIFF only
      {"+grids=xyz.tif,xyz.tif", 5},      // one name, comma and all
      {"+grids=@xyz.tif", 5},
      {"+grids=a,b.tif", -1},             // found under its whole name
  };
  for (const Case& c : cases) EXPECT_EQ(kind("xyzgridshift", c.params), c.kind) << c.params;
}

using DeformationTest = GridDir;

// Describes the three bands and, if a unit is given, attaches it to the band described as east
// velocity; with no match in the first two, band 2 is taken. The std::string wrappers make ==
// compare the text and not the pointers.
std::string velocity_meta(const char* b0, const char* b1, const char* b2, const char* east_unit = nullptr) {
  std::string m = band_item("DESCRIPTION", 0, b0) + band_item("DESCRIPTION", 1, b1) + band_item("DESCRIPTION", 2, b2);
  if (east_unit) {
    const int east = std::string(b0) == "east_velocity" ? 0 : std::string(b1) == "east_velocity" ? 1 : 2;
    m += band_item("UNITTYPE", east, east_unit);
  }
  return m;
}

TEST_F(DeformationTest, VelocitiesBecomeCartesianDisplacements) {
  write("east.tif", test::make_geotiff(global_tiff({10, 0, 0})));
  write("up.tif", test::make_geotiff(global_tiff({0, 0, 1})));
  struct Case {
    const char* params;
    Coord3 at;
    Coord3 moved;
  };
  // Grid values are millimetres per year and, without descriptions, the bands are read as east,
  // north, up. 10 mm per year over 10 years is 0.1 m: east points along +y at longitude 0 and
  // along -x at longitude 90. At the north pole up is +z, so 1 mm per year over one year gives
  // 0.001 m. The span may come from +dt or from +t_obs minus +t_epoch.
  const Case cases[] = {
      {"+grids=east.tif +dt=10", cart(0, 0), {0, 0.1, 0}},
      {"+grids=east.tif +dt=10", cart(90, 0), {-0.1, 0, 0}},
      {"+grids=east.tif +t_epoch=2010 +t_obs=2020", cart(0, 0), {0, 0.1, 0}},
      {"+grids=up.tif +dt=1", cart(0, 90), {0, 0, 0.001}},
  };
  for (const Case& c : cases) {
    auto op = this->op("deformation", c.params);
    ASSERT_TRUE(op) << c.params;
    const Coord3 out = *op->fwd3d(c.at);
    EXPECT_NEAR(out.x - c.at.x, c.moved.x, 1e-9) << c.params;
    EXPECT_NEAR(out.y - c.at.y, c.moved.y, 1e-9) << c.params;
    EXPECT_NEAR(out.z - c.at.z, c.moved.z, 1e-9) << c.params;
    const Coord3 back = *op->inv3d(out);
    EXPECT_NEAR(back.x, c.at.x, 1e-8) << c.params;
    EXPECT_NEAR(back.y, c.at.y, 1e-8) << c.params;
    const Coord4 four = *op->fwd4d({c.at.x, c.at.y, c.at.z, std::nan("")});  // fixed span: t unused
    EXPECT_NEAR(four.y - c.at.y, c.moved.y, 1e-9) << c.params;
  }
}

TEST_F(DeformationTest, SpanFromCoordinateTimes) {
  write("east.tif", test::make_geotiff(global_tiff({10, 0, 0})));
  auto op = this->op("deformation", "+grids=east.tif +t_epoch=2010");
  ASSERT_TRUE(op);
  const Coord3 p = cart(0, 0);
  // With an epoch alone, the span is the coordinate's own time minus 2010. A 3-D call has no time,
  // and NaN or infinity gives no usable span, so these four calls answer 14. A time of 2020 gives
  // 10 years and thus 0.1 m.
  EXPECT_EQ(op->fwd3d(p).error().code(), 14);
  EXPECT_EQ(op->inv3d(p).error().code(), 14);
  EXPECT_EQ(op->fwd4d({p.x, p.y, p.z, std::nan("")}).error().code(), 14);
  EXPECT_EQ(op->inv4d({p.x, p.y, p.z, INFINITY}).error().code(), 14);
  const Coord4 out = *op->fwd4d({p.x, p.y, p.z, 2020});
  EXPECT_NEAR(out.y - p.y, 0.1, 1e-9);
  EXPECT_EQ(out.t, 2020);
  const Coord4 back = *op->inv4d(out);
  EXPECT_NEAR(back.y, p.y, 1e-8);
}

TEST_F(DeformationTest, BandDescriptionsAndUnits) {
  // Bands described up, east, north: east is band 1 (10 mm/yr), up band 0 (0).
  write("order.tif",
        test::make_geotiff(global_tiff({0, 10, 0}, velocity_meta("up_velocity", "east_velocity", "north_velocity"))));
  auto op = this->op("deformation", "+grids=order.tif +dt=10");
  ASSERT_TRUE(op);
  // Casting to a reference throws if the operation has another type, so the fields cannot be read
  // from a wrong object.
  const auto& st = dynamic_cast<const Deformation&>(*op);
  EXPECT_EQ(st.sample_e, 1u);
  EXPECT_EQ(st.sample_n, 2u);
  EXPECT_EQ(st.sample_u, 0u);
  const Coord3 p = cart(0, 0);
  // Had the bands been read in file order as east, north, up, the 10 would have moved the point
  // north, along z, and left y alone.
  EXPECT_NEAR(op->fwd3d(p)->y - p.y, 0.1, 1e-9);

  // This file and the next differ in the unit text of the east band alone: millimetres per year is
  // accepted, metres per year is refused with 3.
  write("mmyr.tif", test::make_geotiff(global_tiff({1, 1, 1}, velocity_meta("east_velocity", "north_velocity",
                                                                            "up_velocity", "millimetres per year"))));
  write("myr.tif", test::make_geotiff(global_tiff(
                       {1, 1, 1}, velocity_meta("east_velocity", "north_velocity", "up_velocity", "metres per year"))));
  write("two.tif", test::make_geotiff(global_tiff({1, 1})));
  write("part.tif", test::make_geotiff(constant_tiff({1, 1, 1})));
  struct Case {
    const char* params;
    int kind;
  };
  // A missing +grids or a missing time span gives 2. A fixed +dt excludes an epoch, so naming both
  // gives 4, with or without +t_obs. A file with two bands gives 3, as three velocities are
  // needed.
  const Case cases[] = {
      {"+dt=1", 2},
      {"+grids=mmyr.tif", 2},
      {"+grids=mmyr.tif +dt=1 +t_epoch=2000", 4},
      {"+grids=mmyr.tif +dt=1 +t_epoch=2000 +t_obs=2001", 4},
      {"+grids=mmyr.tif +dt=1", -1},
      {"+grids=myr.tif +dt=1", 3},
      {"+grids=two.tif +dt=1", 3},
      {"+grids=missing.tif +dt=1", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(kind("deformation", c.params), c.kind) << c.params;
  // part.tif does not cover longitude 50, latitude 50, and the build still succeeds: coverage is
  // checked when a point is transformed, and both directions then answer 11.
  auto part = this->op("deformation", "+grids=part.tif +dt=1");
  EXPECT_EQ(part->fwd3d(cart(50, 50)).error().code(), 11);
  EXPECT_EQ(part->inv3d(cart(50, 50)).error().code(), 11);
}

}  // namespace
}  // namespace meridra::transformations::testing
