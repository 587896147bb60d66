#include "crs/proj_string_writer.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "crs/proj_string_reader.hpp"
#include "crs_fixtures.hpp"

namespace meridra::crs {
namespace {

std::string rewrite(const std::string& text) {
  auto crs = parse_proj_string(text);
  if (!crs.ok()) return "read failed: " + crs.error().fmt();
  auto written = to_proj_string(*crs);
  if (!written.ok()) return "write failed: " + written.error().fmt();
  return *written;
}

TEST(ToProjString, ReadAndWrittenBack) {
  const std::pair<const char*, const char*> cases[] = {
      {"+proj=longlat +datum=WGS84 +no_defs +type=crs", "+proj=longlat +datum=WGS84 +no_defs +type=crs"},
      {"+proj=geocent +datum=WGS84 +units=m +no_defs +type=crs",
       "+proj=geocent +datum=WGS84 +units=m +no_defs +type=crs"},
      // The Mercator takes its scale from its latitude of true scale: "+k" means nothing to it and is not kept.
      {"+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m +no_defs +type=crs",
       "+proj=merc +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +units=m +a=6378137 +b=6378137 +no_defs +type=crs"},
      // Nor is any other key the projection does not read; a key with an empty value that it reads is the
      // bare key, which "+foo= +ellps=bessel" took for its value.
      {"+proj=tmerc +lon_0=9 +ellps=bessel +foo=", "+proj=tmerc +lon_0=9 +ellps=bessel +units=m +no_defs +type=crs"},
      {"+proj=utm +zone=32 +lonc=3 +wktext +ellps=GRS80 +south=",
       "+proj=utm +zone=32 +south +ellps=GRS80 +units=m +no_defs +type=crs"},
      {"+proj=longlat +ellps=GRS80 +towgs84=1,2,3", "+proj=longlat +ellps=GRS80 +towgs84=1,2,3 +no_defs +type=crs"},
      {"+proj=longlat +ellps=GRS80 +towgs84=1,0,0,0,0,0.5,0",
       "+proj=longlat +ellps=GRS80 +towgs84=1,0,0,0,0,0.5,0 +no_defs +type=crs"},
      // A null shift moves nothing on GRS 1980's figure, but says which operations the CRS takes.
      {"+proj=longlat +ellps=GRS80 +towgs84=0,0,0", "+proj=longlat +ellps=GRS80 +towgs84=0,0,0 +no_defs +type=crs"},
      {"+proj=longlat +ellps=GRS80 +towgs84=0,0,0,0,0,0,0",
       "+proj=longlat +ellps=GRS80 +towgs84=0,0,0,0,0,0,0 +no_defs +type=crs"},
      {"+proj=longlat +R=10", "+proj=longlat +a=10 +b=10 +no_defs +type=crs"},
      // A figure is written by the shape value it was defined by, as stated: derived from the eccentricity,
      // the inverse flattening 300 would be 300.00000000000307.
      {"+proj=longlat +a=6378137 +rf=300", "+proj=longlat +a=6378137 +rf=300 +no_defs +type=crs"},
      {"+proj=longlat +a=6378249.2 +b=6356515.0", "+proj=longlat +a=6378249.2 +b=6356515 +no_defs +type=crs"},
      {"+proj=longlat +a=6378137 +f=0.0033528106647474805",
       "+proj=longlat +a=6378137 +f=0.0033528106647474805 +no_defs +type=crs"},
      {"+proj=longlat +a=6378137 +f=0", "+proj=longlat +a=6378137 +b=6378137 +no_defs +type=crs"},
      {"+proj=utm +zone=31 +south +ellps=GRS80 +units=m +no_defs +type=crs",
       "+proj=utm +zone=31 +south +units=m +ellps=GRS80 +no_defs +type=crs"},
      {"+proj=tmerc +lon_0=9 +k=0.9996 +ellps=GRS80",
       "+proj=tmerc +lon_0=9 +k=0.9996 +ellps=GRS80 +units=m +no_defs +type=crs"},
      // The unit of heights is the third axis's, written after the datum and the map unit.
      {"+proj=tmerc +vunits=m +ellps=GRS80", "+proj=tmerc +ellps=GRS80 +units=m +vunits=m +no_defs +type=crs"},
      {"+proj=tmerc +units=ft +vunits=us-ft +ellps=GRS80",
       "+proj=tmerc +units=ft +ellps=GRS80 +vunits=us-ft +no_defs +type=crs"},
      {"+proj=tmerc +to_meter=0.3048 +x_0=500000.0 +datum=NAD27",
       "+proj=tmerc +to_meter=0.3048 +x_0=500000.0 +datum=NAD27 +no_defs +type=crs"},
      {"+proj=longlat +ellps=GRS80 +pm=paris", "+proj=longlat +ellps=GRS80 +pm=paris +no_defs +type=crs"},
      // Longitude first says so; latitude first is what a CRS string gives anyway.
      {"+proj=longlat +datum=WGS84 +axis=enu", "+proj=longlat +datum=WGS84 +axis=enu +no_defs +type=crs"},
      {"+proj=longlat +datum=WGS84 +axis=neu", "+proj=longlat +datum=WGS84 +no_defs +type=crs"},
      {"+proj=longlat +ellps=GRS80 +pm=-3.5", "+proj=longlat +ellps=GRS80 +pm=-3.5 +no_defs +type=crs"},
      {"+proj=longlat +ellps=GRS80 +pm=greenwich", "+proj=longlat +ellps=GRS80 +no_defs +type=crs"},
      // The shape key wins over the keyword it names, and the figure written is the one in use.
      {"+proj=longlat +R=10 +ellps=GRS80", "+proj=longlat +a=10 +b=10 +no_defs +type=crs"},
      // The datum's null shift stays where its figure does not: on another figure it changes the figure, and
      // on GRS 1980's it still says which operations the CRS takes.
      {"+proj=longlat +R=10 +datum=WGS84", "+proj=longlat +a=10 +b=10 +towgs84=0,0,0 +no_defs +type=crs"},
      {"+proj=longlat +ellps=GRS80 +datum=WGS84", "+proj=longlat +ellps=GRS80 +towgs84=0,0,0 +no_defs +type=crs"},
      {"+proj=longlat +ellps=bessel +datum=hermannskogel", "+proj=longlat +datum=hermannskogel +no_defs +type=crs"},
      {"+proj=longlat +R=7 +datum=hermannskogel",
       "+proj=longlat +a=7 +b=7 +towgs84=577.326,90.129,463.919,5.137,1.474,5.297,2.4232 +no_defs +type=crs"},
      // A shift that differs from the datum's built-in one is written after the datum keyword.
      {"+proj=longlat +datum=hermannskogel +towgs84=1,2,3",
       "+proj=longlat +datum=hermannskogel +towgs84=1,2,3 +no_defs +type=crs"},
      {"+proj=longlat +datum=hermannskogel +towgs84=0,0,0",
       "+proj=longlat +datum=hermannskogel +towgs84=0,0,0 +no_defs +type=crs"},
      {"+proj=longlat +datum=hermannskogel", "+proj=longlat +datum=hermannskogel +no_defs +type=crs"},
      {"+proj=longlat +datum=hermannskogel +towgs84=577.326,90.129,463.919,5.137,1.474,5.297,2.4232",
       "+proj=longlat +datum=hermannskogel +no_defs +type=crs"},
      {"+proj=longlat +datum=WGS84 +towgs84=0,0,0", "+proj=longlat +datum=WGS84 +no_defs +type=crs"},
      {"+proj=longlat +datum=NAD27 +towgs84=-8,160,176",
       "+proj=longlat +datum=NAD27 +towgs84=-8,160,176 +no_defs +type=crs"},
      {"+proj=longlat +datum=nosuch +towgs84=0,0,0 +ellps=GRS80",
       "+proj=longlat +datum=nosuch +ellps=GRS80 +towgs84=0,0,0 +no_defs +type=crs"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(rewrite(input), expected) << input;
  }
}

// A figure defined by its inverse flattening, semi-minor axis or flattening reads back from its written
// text as the same figure to the last bit, down to flattenings whose inverse overflows. (One given by its
// eccentricity is written with the inverse flattening derived from it, and may come back an ulp apart.)
TEST(ToProjString, FiguresReadBackExactly) {
  for (const char* shape : {"+rf=300", "+rf=298.257223563", "+b=6356515", "+b=6356752.314245", "+f=0.003352810664747",
                            "+f=1e-320", "+rf=1e308"}) {
    const std::string text = std::string("+proj=longlat +a=6378249.2 ") + shape;
    auto first = parse_proj_string(text);
    ASSERT_TRUE(first.ok()) << text;
    const std::string written = *to_proj_string(*first);
    auto second = parse_proj_string(written);
    ASSERT_TRUE(second.ok()) << written;
    const engine::Ellipsoid& a = first->geodetic_base()->datum.ellipsoid;
    const engine::Ellipsoid& b = second->geodetic_base()->datum.ellipsoid;
    EXPECT_EQ(a.a, b.a) << text << " -> " << written;
    EXPECT_EQ(a.es, b.es) << text << " -> " << written;
  }
}

// Writing and reading again keeps the meaning (the same datum) and soon a stable text.
TEST(ToProjString, WrittenTextsReadBackToTheSameDatum) {
  for (const char* text : {"+proj=longlat +R=10 +ellps=GRS80", "+proj=longlat +datum=hermannskogel +towgs84=1,2,3",
                           "+proj=longlat +datum=nosuch +towgs84=0,0,0 +ellps=GRS80",
                           "+proj=longlat +a=6378137 +rf=298.257223563 +towgs84=1,2,3,4,5,6,7 +pm=2.5",
                           "+proj=utm +zone=32 +datum=NAD27 +towgs84=-8,160,176 +pm=paris"}) {
    auto first = parse_proj_string(text);
    ASSERT_TRUE(first.ok()) << text;
    std::string written = *to_proj_string(*first);
    auto second = parse_proj_string(written);
    ASSERT_TRUE(second.ok()) << written;
    EXPECT_TRUE(GeodeticDatum::is_equivalent(first->geodetic_base()->datum, second->geodetic_base()->datum))
        << text << " -> " << written;
    // A projected text gains "+units=m" among its parameters on the first pass; after that it is stable.
    std::string rewritten = *to_proj_string(*second);
    EXPECT_EQ(*to_proj_string(*parse_proj_string(rewritten)), rewritten) << text;
  }
}

TEST(ProjStringParts, NumbersAndPrimeMeridians) {
  using namespace testing;
  GeodeticDatum d;
  d.ellipsoid = figure(6378137.5, 0.006, 300.25, 0);
  d.prime_meridian = PrimeMeridian{"Greenwich", 1e-7 / 57.29577951308232};
  d.towgs84 = Towgs84::seven(0.0000001, -0.0, 1e21, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0);
  EXPECT_EQ(projstr_datum_part(d), "+a=6378137.5 +rf=300.25");
  EXPECT_EQ(projstr_towgs84_part(d), "+towgs84=0.0000001,-0,1000000000000000000000,NaN,inf,-inf,0");
  EXPECT_EQ(projstr_pm_part(d), "+pm=0.0000001");

  d.ellipsoid.es = std::numeric_limits<double>::quiet_NaN();  // not exactly 0: not a sphere
  EXPECT_EQ(projstr_datum_part(d), "+a=6378137.5 +rf=300.25");
  d.ellipsoid.es = 0;
  EXPECT_EQ(projstr_datum_part(d), "+a=6378137.5 +b=6378137.5");

  d.prime_meridian = PrimeMeridian{"paris", 0.04079234433};
  EXPECT_EQ(projstr_pm_part(d), "+pm=paris");
  d.prime_meridian = PrimeMeridian{"Paris", 0.5 / 57.29577951308232};
  EXPECT_EQ(projstr_pm_part(d), "+pm=0.5");
  d.prime_meridian = PrimeMeridian{"lisbon", 1e-16};
  EXPECT_EQ(projstr_pm_part(d), "");
}

// A bound CRS to WGS 84 is its source carrying the bound shift; a shift to another target has no PROJ
// form and fails rather than being dropped.
TEST(ToProjString, BoundCrsWritesItsSourceWithTheShift) {
  using namespace testing;
  const std::pair<Crs, const char*> cases[] = {
      {bound(geographic(airy_datum())),
       "+proj=longlat +a=6377563.396 +rf=299.3249646 +towgs84=1,2,3 +no_defs +type=crs"},
      {bound(geographic(airy_datum()), Towgs84::seven(446.448, -125.157, 542.06, 0.15, 0.247, 0.842, -20.489)),
       "+proj=longlat +a=6377563.396 +rf=299.3249646 +towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489 "
       "+no_defs +type=crs"},
      {bound(geographic(airy_datum()), std::nullopt),
       "+proj=longlat +a=6377563.396 +rf=299.3249646 +no_defs +type=crs"},
      {bound(projected("utm")), "+proj=utm +datum=WGS84 +towgs84=1,2,3 +units=m +no_defs +type=crs"},
      // A bound CRS over a bound CRS: the outer shift is the one to WGS 84.
      {bound(bound(geographic(airy_datum())), Towgs84::three(4, 5, 6)),
       "+proj=longlat +a=6377563.396 +rf=299.3249646 +towgs84=4,5,6 +no_defs +type=crs"},
  };
  for (const auto& [crs, expected] : cases) {
    auto text = to_proj_string(crs);
    ASSERT_TRUE(text.ok()) << expected;
    EXPECT_EQ(*text, expected);
  }
  for (const Crs& crs :
       {Crs(BoundCrs{"b", std::nullopt, Towgs84::three(1, 2, 3), geographic(), geographic(airy_datum())}),
        bound(vertical("v"))}) {
    auto text = to_proj_string(crs);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().kind(), engine::OpErrorKind::InvalidCrs);
  }
}

// A PROJ string's heights are ellipsoidal: a compound CRS written as its horizontal CRS with the unit of its
// heights read back as that CRS with ellipsoidal heights, the gravity-related ones taken for them (tens of
// metres off). It has no PROJ string, in any unit of its heights, and the refusal says what states it.
TEST(ToProjString, CompoundCrsHasNoProjString) {
  using namespace testing;
  const Crs utm = parse_proj_string("+proj=utm +zone=31 +datum=WGS84 +type=crs").value();
  for (const UnitOfMeasure& unit : {unit_metre(), UnitOfMeasure{"foot", 0.3048, UnitKind::Linear}}) {
    Crs heights = vertical("Ordnance Datum Newlyn");
    std::get<VerticalCrs>(heights.payload()).coordinate_system = gravity_height_axis_list(unit);
    auto text = to_proj_string(Crs(CompoundCrs{"UTM + ODN", {utm, heights}, {}, {}}));
    ASSERT_FALSE(text.ok()) << unit.name;
    EXPECT_EQ(text.error().kind(), engine::OpErrorKind::Other);
    EXPECT_EQ(text.error().fmt(),
              "the compound CRS \"UTM + ODN\" has no PROJ string: a PROJ string's heights are ellipsoidal, and its "
              "gravity-related heights would read back as such, off by the geoid's height (tens of metres); write "
              "its WKT or its EPSG code, which state them");
  }
}

TEST(ToProjString, KindsWithoutAProjStringFail) {
  using namespace testing;
  for (const Crs& crs : {derived_projected(), vertical("v"), Crs(CompoundCrs{"c", {geographic()}, {}, {}}),
                         Crs(CompoundCrs{"c", {geographic(), geographic()}, {}, {}}), temporal("t"),
                         engineering("e")}) {
    auto text = to_proj_string(crs);
    ASSERT_FALSE(text.ok()) << crs.name();
    EXPECT_EQ(text.error().kind(), engine::OpErrorKind::Other);
  }
}

}  // namespace
}  // namespace meridra::crs
