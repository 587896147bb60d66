#include "crs/proj_string_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "compiler/tokenizer.hpp"
#include "crs/proj_string_writer.hpp"
#include "crs/wkt/wkt_writer.hpp"

namespace meridra::crs {
namespace {

using engine::OpErrorKind;

Crs read(const char* text) {
  auto crs = parse_proj_string(text);
  EXPECT_TRUE(crs.ok()) << text << ": " << (crs.ok() ? "" : crs.error().fmt());
  return crs.ok() ? std::move(crs).value() : Crs(EngineeringCrs{});
}

const GeodeticDatum& datum_of(const Crs& crs) { return crs.geodetic_base()->datum; }

TEST(ParseProjString, Wgs84Geographic) {
  Crs crs = read("+proj=longlat +datum=WGS84 +no_defs +type=crs");
  ASSERT_EQ(crs.kind(), CrsKind::Geographic);
  EXPECT_EQ(crs.name(), "unknown");
  const GeodeticDatum& d = datum_of(crs);
  EXPECT_EQ(d.name, "WGS84");
  EXPECT_EQ(d.datum_keyword, std::optional<std::string>("WGS84"));
  EXPECT_EQ(d.ellipsoid_keyword, std::optional<std::string>("WGS84"));
  ASSERT_TRUE(d.towgs84.has_value());
  EXPECT_EQ(d.towgs84->kind, Towgs84::Kind::NullShift);
  EXPECT_EQ(d.prime_meridian, PrimeMeridian::greenwich());
  EXPECT_EQ(d.ellipsoid.a, 6378137.0);
  EXPECT_EQ(d.ellipsoid.literal_rf, std::optional<double>(298.257223563));
  const auto& axes = crs.as_geodetic()->coordinate_system.axes;
  ASSERT_EQ(axes.size(), 2u);
  EXPECT_EQ(axes[0].name, "Latitude");
  EXPECT_EQ(axes[1].name, "Longitude");
  EXPECT_FALSE(crs.identifier().has_value());
  EXPECT_FALSE(crs.usage()->has_value());
}

// How the figure and its keyword are chosen. The keyword is only kept when the ellipsoid was built from
// it, so that no writer names a figure other than the one in use.
TEST(ParseProjString, EllipsoidAndKeyword) {
  struct Case {
    const char* text;
    double a;
    double es;
    std::optional<std::string> keyword;
    std::optional<std::string> datum_keyword;
  };
  const double wgs84_es = 0.0066943799901413165;
  const double grs80_es = 0.0066943800229007857;
  const Case cases[] = {
      {"+proj=latlong", 6378137, wgs84_es, "WGS84", std::nullopt},
      {"+proj=longlat +ellps=GRS80", 6378137, grs80_es, "GRS80", std::nullopt},
      {"+proj=latlong +a=6378137", 6378137, 0, std::nullopt, std::nullopt},
      {"+proj=longlat +R=10 +ellps=GRS80", 10, 0, std::nullopt, std::nullopt},
      // A built-in datum keyword is kept only while its figure is the one in use.
      {"+proj=longlat +R=10 +datum=WGS84", 10, 0, std::nullopt, std::nullopt},
      {"+proj=longlat +datum=NAD27", 6378206.4, 0.006768657997291094, "clrk66", "NAD27"},
      {"+proj=longlat +ellps=GRS80 +datum=WGS84", 6378137, grs80_es, "GRS80", std::nullopt},
      {"+proj=longlat +ellps=WGS84 +datum=WGS84", 6378137, wgs84_es, "WGS84", "WGS84"},
      {"+proj=longlat +datum=nosuch +towgs84=0,0,0 +ellps=GRS80", 6378137, grs80_es, "GRS80", "nosuch"},
  };
  for (const Case& c : cases) {
    Crs crs = read(c.text);
    const GeodeticDatum& d = datum_of(crs);
    EXPECT_EQ(d.ellipsoid.a, c.a) << c.text;
    EXPECT_NEAR(d.ellipsoid.es, c.es, 1e-15) << c.text;
    EXPECT_EQ(d.ellipsoid_keyword, c.keyword) << c.text;
    EXPECT_EQ(d.datum_keyword, c.datum_keyword) << c.text;
    EXPECT_EQ(d.name, c.datum_keyword.value_or("Unknown")) << c.text;
  }
}

TEST(ParseProjString, ShapeConstructors) {
  const Crs rf = read("+proj=longlat +a=6378137 +rf=298.257223563");
  EXPECT_EQ(datum_of(rf).ellipsoid.literal_rf, std::optional<double>(298.257223563));
  const Crs b = read("+proj=longlat +a=6378137 +b=6356752.314245179");
  EXPECT_FALSE(datum_of(b).ellipsoid.literal_rf.has_value());
  EXPECT_NEAR(datum_of(b).ellipsoid.es, 0.0066943799901413165, 1e-15);
  const Crs f = read("+proj=longlat +a=6378137 +f=0.0033528106647474805");
  EXPECT_NEAR(datum_of(f).ellipsoid.rf, 298.257223563, 1e-9);
  const Crs e = read("+proj=longlat +a=6378137 +e=0.1");
  EXPECT_NEAR(datum_of(e).ellipsoid.es, 0.01, 1e-17);
  // rf wins over the keys after it.
  const Crs both = read("+proj=longlat +a=6378137 +b=6000000 +rf=300");
  EXPECT_EQ(datum_of(both).ellipsoid.literal_rf, std::optional<double>(300));
}

TEST(ParseProjString, Towgs84) {
  struct Case {
    const char* text;
    std::optional<Towgs84> expected;
  };
  const Case cases[] = {
      {"+proj=longlat +ellps=GRS80", std::nullopt},
      {"+proj=longlat +datum=NAD27", std::nullopt},
      {"+proj=longlat +datum=hermannskogel +towgs84=1,2,3",
       Towgs84{1, 2, 3, 0, 0, 0, 0, Towgs84::Kind::ThreeParameter}},
      {"+proj=longlat +datum=hermannskogel", Towgs84::seven(577.326, 90.129, 463.919, 5.137, 1.474, 5.297, 2.4232)},
      {"+proj=longlat +datum=GGRS87", Towgs84{-199.87, 74.79, 246.62, 0, 0, 0, 0, Towgs84::Kind::ThreeParameter}},
      {"+proj=longlat +ellps=GRS80 +towgs84=0,0,0", Towgs84::three(0, 0, 0)},
      {"+proj=longlat +ellps=GRS80 +towgs84=1,2,3,4,5,6,7", Towgs84::seven(1, 2, 3, 4, 5, 6, 7)},
      {"+proj=longlat +ellps=GRS80 +towgs84=0,0,0,0,0,0,0", Towgs84::seven(0, 0, 0, 0, 0, 0, 0)},
      {"+proj=longlat +ellps=GRS80 +towgs84=+1.5,-2e1,3", Towgs84::three(1.5, -20, 3)},
  };
  for (const Case& c : cases) {
    auto crs = parse_proj_string(c.text);
    ASSERT_TRUE(crs.ok()) << c.text;
    EXPECT_EQ(datum_of(*crs).towgs84, c.expected) << c.text;
  }
  EXPECT_EQ(Towgs84::three(0, 0, 0).kind, Towgs84::Kind::NullShift);
}

TEST(ParseTowgs84, PiecesAreTrimmedAndEveryPieceMustRead) {
  using Values = std::optional<std::vector<double>>;
  EXPECT_EQ(parse_towgs84("1,2,3"), Values({1, 2, 3}));
  EXPECT_EQ(parse_towgs84(" 1 ,\t2,3 "), Values({1, 2, 3}));
  EXPECT_EQ(parse_towgs84("1,2,3,"), std::nullopt);
  EXPECT_EQ(parse_towgs84(""), std::nullopt);
  EXPECT_EQ(parse_towgs84("1,,3"), std::nullopt);
  EXPECT_EQ(parse_towgs84("1,2x,3"), std::nullopt);
  EXPECT_EQ(parse_towgs84("1"), Values(std::vector<double>{1}));
  // A shift that is not finite, written or overflowed, is no shift.
  EXPECT_EQ(parse_towgs84("NaN"), std::nullopt);
  EXPECT_EQ(parse_towgs84("1,2,inf"), std::nullopt);
  EXPECT_EQ(parse_towgs84("1,-1e999,3"), std::nullopt);

  Towgs84Cursor cursor{"4, x"};
  EXPECT_EQ(next_towgs84_value(cursor).kind, Towgs84Piece::Kind::Value);
  EXPECT_EQ(next_towgs84_value(cursor).kind, Towgs84Piece::Kind::NotANumber);
  EXPECT_EQ(next_towgs84_value(cursor).kind, Towgs84Piece::Kind::End);
}

TEST(ParseProjString, PrimeMeridian) {
  struct Case {
    const char* text;
    const char* name;
    double degrees;
  };
  const Case cases[] = {
      {"+proj=longlat +ellps=GRS80 +pm=paris", "paris", 2.337229166666667},
      {"+proj=longlat +ellps=GRS80 +pm=2.337229167", "2.337229167", 2.337229167},
      {"+proj=longlat +ellps=GRS80 +pm=-3d30W", "-3d30W", -3.5},
      {"+proj=longlat +ellps=GRS80 +pm", "Greenwich", 0},
      {"+proj=longlat +ellps=GRS80", "Greenwich", 0},
  };
  for (const Case& c : cases) {
    const Crs crs = read(c.text);  // kept alive: datum_of returns a reference into it
    const PrimeMeridian& pm = datum_of(crs).prime_meridian;
    EXPECT_EQ(pm.name, c.name) << c.text;
    EXPECT_NEAR(pm.longitude * 57.29577951308232, c.degrees, 1e-9) << c.text;
  }
}

TEST(ParseProjString, NumbersFollowedByOtherCharactersAreRefusedByName) {
  // The CRS would keep "5abc" and write it back; taken as 5 it computed with what no text of it says. The
  // projection's own keys ("+lat_1" of the conic, "+h" of the satellite views) are held to it too.
  const std::pair<const char*, const char*> refused[] = {
      {"+proj=tmerc +lon_0=5abc +ellps=GRS80", "+lon_0=5abc"},
      {"+proj=tmerc +x_0=100m +ellps=GRS80", "+x_0=100m"},
      {"+proj=somerc +lat_0=46.95x +ellps=bessel", "+lat_0=46.95x"},
      {"+proj=somerc +lat_0=46.9524055/555556 +ellps=bessel", "+lat_0=46.9524055/555556"},
      {"+proj=lcc +lat_1=20x +lat_2=50 +ellps=GRS80", "+lat_1=20x"},
      {"+proj=geos +h=35785831m +ellps=GRS80", "+h=35785831m"},
      {"+proj=tmerc +z_0=1x +ellps=GRS80", "+z_0=1x"},
      {"+proj=longlat +R=6371000m", "+R=6371000m"},
      {"+proj=longlat +a=6378137 +rf=298.3abc", "+rf=298.3abc"},
  };
  for (const auto& [text, written] : refused) {
    const engine::OpResult<Crs> crs = parse_proj_string(text);
    ASSERT_FALSE(crs.ok()) << text;
    EXPECT_EQ(crs.error().kind(), OpErrorKind::IllegalArgValue) << text;
    EXPECT_EQ(crs.error().message(), "PROJ string: \"" + std::string(written) +
                                         "\" is not a finite number: characters follow the number")
        << text;
  }
  // The angle forms the reader takes stay: degrees, minutes and seconds with a hemisphere, radians.
  const std::pair<const char*, double> angles[] = {
      {"46d30'N", 46.5}, {"46d30'S", -46.5}, {"-46d30", -46.5}, {"46d30'36\"", 46.51}, {"0.5r", 0.5 * kRadToDeg}};
  for (const auto& [value, degrees] : angles) {
    const std::string text = std::string("+proj=tmerc +ellps=GRS80 +lat_0=") + value;
    const Crs crs = read(text.c_str());
    const auto& params = crs.as_projected()->conversion.parameters;
    ASSERT_FALSE(params.empty()) << text;
    EXPECT_NEAR(params[0].value, degrees, 1e-12) << text;
  }
}

TEST(ParseProjString, ValuesTheProjectionIgnoresMustStillRead) {
  // The transverse Mercator computes with no standard parallel, azimuth or rectified grid angle, and the
  // Krovak with no gamma: their values are still numbers the text must hold. The first entry of a key
  // decides, and "+k" counts only where "+k_0" holds no number.
  const std::pair<const char*, const char*> refused[] = {
      {"+proj=tmerc +lat_1=20x +ellps=GRS80", "\"+lat_1=20x\" is not a finite number: characters follow the number"},
      {"+proj=tmerc +alpha=1e999 +ellps=GRS80", "\"+alpha=1e999\" is not a finite number"},
      {"+proj=krovak +gamma=5x +ellps=bessel", "\"+gamma=5x\" is not a finite number: characters follow the number"},
      {"+proj=tmerc +k_0 +k=5x +ellps=GRS80", "\"+k=5x\" is not a finite number: characters follow the number"},
      {"+proj=tmerc +lat_0=1 +lon_0=2 +lat_2=3 +lonc=1e999 +ellps=GRS80", "\"+lonc=1e999\" is not a finite number"},
  };
  for (const auto& [text, message] : refused) {
    const engine::OpResult<Crs> crs = parse_proj_string(text);
    ASSERT_FALSE(crs.ok()) << text;
    EXPECT_EQ(crs.error().message(), "PROJ string: " + std::string(message)) << text;
  }
  for (const char* text : {"+proj=tmerc +lat_1=20 +lat_1=20x +ellps=GRS80", "+proj=tmerc +k_0=1 +k=5x +ellps=GRS80",
                           "+proj=tmerc +lat_ts +ellps=GRS80", "+proj=tmerc +lat_1=20 +alpha=-3.5 +ellps=GRS80"}) {
    EXPECT_TRUE(parse_proj_string(text).ok()) << text;
  }
}

TEST(ParseProjString, ProjectedKeepsItsParametersInOrder) {
  Crs utm = read("+proj=utm +zone=31 +south +ellps=GRS80 +units=m +no_defs +type=crs");
  ASSERT_EQ(utm.kind(), CrsKind::Projected);
  const ProjectedCrs& p = *utm.as_projected();
  EXPECT_EQ(p.name, "utm");
  EXPECT_EQ(p.conversion.name, "Transverse Mercator");
  EXPECT_EQ(p.conversion.method, "utm");
  EXPECT_TRUE(p.conversion.parameters.empty());
  EXPECT_EQ(p.conversion.proj_params,
            (std::vector<ProjParam>{{"zone", "31"}, {"south", std::nullopt}, {"units", "m"}}));
  EXPECT_EQ(p.base.name, "unknown");
  EXPECT_EQ(p.base.coordinate_system, geographic_2d_axes());
  EXPECT_EQ(p.coordinate_system, easting_northing_metre_axes());

  Crs tmerc = read("+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +units=us-ft");
  const Conversion& c = tmerc.as_projected()->conversion;
  EXPECT_EQ(c.parameters, (std::vector<ConversionParameter>{
                              ConversionParameter::make("Latitude of natural origin", 0, unit_degree()),
                              ConversionParameter::make("Longitude of natural origin", 9, unit_degree()),
                              ConversionParameter::make("Scale factor at natural origin", 0.9996, unit_unity()),
                              ConversionParameter::make("False easting", 500000, unit_metre()),
                          }));
  // The linear unit stays a projection parameter, which the projection reads, and is the axes' unit: they
  // said metres while the values came in US survey feet.
  EXPECT_EQ(tmerc.as_projected()->coordinate_system, easting_northing_axes("US survey foot", 1200.0 / 3937));
  for (const auto& [text, name, size] : std::vector<std::tuple<std::string, std::string, double>>{
           {"+proj=tmerc +to_meter=0.3048", "foot", 0.3048},
           {"+proj=tmerc +to_meter=1200/3937", "US survey foot", 1200.0 / 3937},
           {"+proj=tmerc +to_meter=0.201166195164", "unknown", 0.201166195164},
           // "+to_meter=" comes first whatever the order, as the projection reads them.
           {"+proj=tmerc +units=ft +to_meter=2", "unknown", 2.0},
           {"+proj=tmerc +units=km", "kilometre", 1000.0}}) {
    const CoordinateSystem cs = read(text.c_str()).as_projected()->coordinate_system;
    EXPECT_EQ(cs, easting_northing_axes(name, size)) << text;
  }
  // A unit of heights is the third axis, an ellipsoidal height; the projection no longer holds it.
  Crs heights = read("+proj=tmerc +units=ft +vunits=us-ft");
  EXPECT_EQ(heights.as_projected()->coordinate_system,
            with_ellipsoidal_height(easting_northing_axes("foot", 0.3048),
                                    UnitOfMeasure{"US survey foot", 1200.0 / 3937, UnitKind::Linear}));
  EXPECT_EQ(heights.as_projected()->conversion.proj_params, (std::vector<ProjParam>{{"units", "ft"}}));

  Crs k0 = read("+proj=tmerc +k_0=0.5 +k=0.9 +y_0=-10 +lon_0=3d30'");
  const auto& params = k0.as_projected()->conversion.parameters;
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(params[0].name, "Longitude of natural origin");
  EXPECT_NEAR(params[0].value, 3.5, 1e-12);
  EXPECT_EQ(params[1].value, 0.5);
  EXPECT_EQ(params[2].name, "False northing");

  Crs foo = read("+proj=foo");
  EXPECT_EQ(foo.kind(), CrsKind::Projected);
  EXPECT_EQ(foo.as_projected()->conversion.name, "foo");

  Crs geocent = read("+proj=geocent +datum=WGS84 +units=m");
  EXPECT_EQ(geocent.kind(), CrsKind::Geocentric);
  EXPECT_EQ(geocent.name(), "WGS84");
  EXPECT_EQ(geocent.as_geodetic()->coordinate_system, geocentric_axes());
}

// Every key the name tables know becomes a typed parameter, after the origin, scale and false origin, under
// the name its method has for it (a Lambert 2SP's false origin, a Hotine's projection centre, as the dataset
// names them); a plain decimal angle keeps its exact value. The parameters say which method it is.
TEST(ParseProjString, ConversionParametersCoverEveryTableKey) {
  Crs lcc = read("+proj=lcc +lat_1=49 +lat_2=44 +lat_0=46.5 +lon_0=3 +x_0=700000 +y_0=6600000 +ellps=GRS80");
  const Conversion& c = lcc.as_projected()->conversion;
  EXPECT_EQ(c.name, "Lambert Conic Conformal (2SP)");
  EXPECT_EQ(c.parameters, (std::vector<ConversionParameter>{
                              ConversionParameter::make("Latitude of false origin", 46.5, unit_degree()),
                              ConversionParameter::make("Longitude of false origin", 3, unit_degree()),
                              ConversionParameter::make("Easting at false origin", 700000, unit_metre()),
                              ConversionParameter::make("Northing at false origin", 6600000, unit_metre()),
                              ConversionParameter::make("Latitude of 1st standard parallel", 49, unit_degree()),
                              ConversionParameter::make("Latitude of 2nd standard parallel", 44, unit_degree()),
                          }));
  const std::pair<const char*, const char*> methods[] = {
      {"+proj=lcc +lat_1=49 +lat_0=49 +k_0=0.9", "Lambert Conic Conformal (1SP)"},
      {"+proj=lcc +lat_1=44.4 +lat_0=45.2 +k_0=1", "Lambert Conic Conformal (1SP variant B)"},
      {"+proj=lcc +lat_1=44.2 +lat_2=45.7 +lat_0=43.3 +k_0=1.0000382", "Lambert Conic Conformal (2SP Michigan)"},
      {"+proj=merc +lat_ts=41", "Mercator (variant B)"},
      {"+proj=merc +k_0=0.99", "Mercator (variant A)"},
      {"+proj=ortho +lat_0=40 +lon_0=10 +alpha=30 +k=0.9", "Local Orthographic"},
      {"+proj=ortho +lat_0=40 +lon_0=10", "Orthographic"},
  };
  for (const auto& [text, method] : methods) EXPECT_EQ(read(text).as_projected()->conversion.name, method) << text;

  Crs omerc = read("+proj=omerc +lat_0=4 +lonc=102.25 +alpha=323.0257905 +gamma=323.1301023611111 +k=0.99984");
  std::vector<std::string> names;
  for (const ConversionParameter& p : omerc.as_projected()->conversion.parameters) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Latitude of projection centre", "Scale factor at projection centre",
                                             "Longitude of projection centre", "Azimuth at projection centre",
                                             "Angle from Rectified to Skew Grid"}));
  EXPECT_EQ(omerc.as_projected()->conversion.parameters[3].value, 323.0257905);

  Crs stere = read("+proj=stere +lat_0=90 +lat_ts=70 +lon_0=-45");
  EXPECT_EQ(stere.as_projected()->conversion.parameters.back(),
            ConversionParameter::make("Latitude of standard parallel", 70, unit_degree()));
}

// The conversion's parameters are those the projection computes with, under its method's own names for
// them, which read back as the same keys: none for keys it ignores ("+lonc" of a transverse Mercator,
// "+LAT_0", which no projection reads), the values UPS fixes itself, and the keys of the Laborde's azimuth,
// Colombia Urban's height and the oblique Mercator's two points; an oblique Mercator's rectified grid angle,
// which is its azimuth where the text states none. The method is the one the CRS is: UPS is the polar
// stereographic (variant A); "+proj=stere" about another point than a pole is the (oblique) Stereographic.
TEST(ParseProjString, ConversionHoldsWhatTheProjectionComputesWith) {
  using P = ConversionParameter;
  struct Case {
    const char* text;
    const char* method;
    std::vector<ConversionParameter> parameters;
  };
  const Case cases[] = {
      {"+proj=tmerc +lonc=115 +LAT_0=4 +lat_ts=3 +ellps=WGS84", "Transverse Mercator", {}},
      {"+proj=ups +south +lon_0=10 +ellps=WGS84", "Polar Stereographic (variant A)",
       {P::make("Latitude of natural origin", -90, unit_degree()),
        P::make("Longitude of natural origin", 0, unit_degree()),
        P::make("Scale factor at natural origin", 0.994, unit_unity()), P::make("False easting", 2e6, unit_metre()),
        P::make("False northing", 2e6, unit_metre())}},
      {"+proj=labrd +lat_0=-18.9 +lon_0=46.4 +azi=18.9 +k=0.9995 +ellps=intl", "Laborde Oblique Mercator",
       {P::make("Latitude of projection centre", -18.9, unit_degree()),
        P::make("Longitude of projection centre", 46.4, unit_degree()),
        P::make("Scale factor at projection centre", 0.9995, unit_unity()),
        P::make("Azimuth at projection centre", 18.9, unit_degree())}},
      {"+proj=col_urban +lat_0=4.68 +lon_0=-74.15 +h_0=2550 +ellps=GRS80", "Colombia Urban",
       {P::make("Latitude of natural origin", 4.68, unit_degree()),
        P::make("Longitude of natural origin", -74.15, unit_degree()),
        P::make("Projection plane origin height", 2550, unit_metre())}},
      {"+proj=omerc +lat_0=40 +lat_1=30 +lon_1=-10 +lat_2=55 +lon_2=20 +ellps=GRS80",
       "Hotine Oblique Mercator (variant B)",
       {P::make("Latitude of projection centre", 40, unit_degree()),
        P::make("Latitude of 1st point", 30, unit_degree()),
        P::make("Longitude of 1st point", -10, unit_degree()),
        P::make("Latitude of 2nd point", 55, unit_degree()),
        P::make("Longitude of 2nd point", 20, unit_degree())}},
      {"+proj=omerc +lat_0=4 +lonc=115 +alpha=53 +no_off +ellps=GRS80", "Hotine Oblique Mercator (variant A)",
       {P::make("Latitude of projection centre", 4, unit_degree()),
        P::make("Longitude of projection centre", 115, unit_degree()),
        P::make("Azimuth at projection centre", 53, unit_degree()),
        P::make("Angle from Rectified to Skew Grid", 53, unit_degree())}},
      {"+proj=stere +lat_0=52 +lon_0=10 +k_0=0.9999 +ellps=GRS80", "Stereographic",
       {P::make("Latitude of natural origin", 52, unit_degree()),
        P::make("Longitude of natural origin", 10, unit_degree()),
        P::make("Scale factor at natural origin", 0.9999, unit_unity())}},
      // The variant B's pole is the one on the side of its standard parallel, and the variant A's standard
      // parallel its pole: neither method has a parameter for them.
      {"+proj=stere +lat_0=-90 +lat_ts=-71 +k_0=1 +ellps=WGS84", "Polar Stereographic (variant B)",
       {P::make("Latitude of standard parallel", -71, unit_degree())}},
      {"+proj=stere +lat_0=90 +lat_ts=90 +k_0=0.994 +ellps=WGS84", "Polar Stereographic (variant A)",
       {P::make("Latitude of natural origin", 90, unit_degree()),
        P::make("Scale factor at natural origin", 0.994, unit_unity())}},
  };
  for (const Case& c : cases) {
    const Crs crs = read(c.text);
    ASSERT_EQ(crs.kind(), CrsKind::Projected) << c.text;
    EXPECT_EQ(crs.as_projected()->conversion.name, c.method) << c.text;
    EXPECT_EQ(crs.as_projected()->conversion.parameters, c.parameters) << c.text;
  }
}

TEST(ParseProjString, Failures) {
  const std::pair<const char*, OpErrorKind> cases[] = {
      {"+ellps=GRS80", OpErrorKind::MissingParam},
      {"", OpErrorKind::MissingParam},
      {"+ellps=GRS80 +proj=", OpErrorKind::MissingParam},
      {"+proj=\t", OpErrorKind::MissingParam},
      {"+proj +ellps=GRS80", OpErrorKind::MissingParam},
      {"+proj=longlat +datum=nosuch +ellps=GRS80", OpErrorKind::IllegalArgValue},
      {"+proj=longlat +datum=nosuch", OpErrorKind::IllegalArgValue},
      // An unknown datum stands only beside the "+ellps=" its figure is built from: written back beside a
      // figure of numbers it would come first and the text would not read.
      {"+proj=longlat +datum=nosuch +towgs84=1,2,3 +R=7", OpErrorKind::IllegalArgValue},
      {"+proj=longlat +datum=nosuch +towgs84=1,2,3 +ellps=GRS80 +R=7", OpErrorKind::IllegalArgValue},
      {"+proj=longlat +datum=nosuch +towgs84=1,2,3 +a=6378137 +rf=300", OpErrorKind::IllegalArgValue},
      // A value the text would write before another key and so join to it: an empty grid name, a datum
      // keyword ending in ",".
      {"+proj=longlat +ellps=GRS80 +nadgrids=a.gsb,", OpErrorKind::IllegalArgValue},
      {"+proj=longlat +ellps=GRS80 +towgs84=1,2,3 +datum=nosuch,", OpErrorKind::IllegalArgValue},
      {"+proj=longlat +ellps=GRS80 +towgs84=1,2", OpErrorKind::IllegalArgValue},
      {"+proj=longlat +ellps=GRS80 +towgs84=1,2,3,4,5,6,7,8", OpErrorKind::IllegalArgValue},
      {"+proj=longlat +ellps=GRS80 +towgs84=1,2,3,", OpErrorKind::IllegalArgValue},
      {"+proj=longlat +ellps=GRS80 +towgs84", OpErrorKind::IllegalArgValue},
      {"+proj=longlat +ellps=GRS80 +towgs84=\"1,2,3\"", OpErrorKind::IllegalArgValue},  // quotes stay in
      {"+proj=longlat +ellps=wgs84", OpErrorKind::InvalidEllipsoid},
      {"+proj=longlat +ellps", OpErrorKind::InvalidEllipsoid},
      {"+proj=longlat +R=0", OpErrorKind::IllegalArgValue},
      {"+proj=longlat +R=-inf", OpErrorKind::IllegalArgValue},
      {"+proj=longlat +a=1 +b=2", OpErrorKind::IllegalArgValue},
      {"+proj=longlat +a=nan", OpErrorKind::IllegalArgValue},
      {"+proj=longlat +a=1e400", OpErrorKind::IllegalArgValue},
      {"+proj=longlat +a=6378137 +rf=1", OpErrorKind::IllegalArgValue},
      {"+proj=longlat +a=6378137 +es=1", OpErrorKind::IllegalArgValue},
      // Numbers that do not read, overflow or are not finite never become other numbers.
      {"+proj=longlat +a=abc", OpErrorKind::IllegalArgValue},
      {"+proj=longlat +R=x +rf=1", OpErrorKind::IllegalArgValue},
      {"+proj=longlat +a=6378137 +rf=abc", OpErrorKind::IllegalArgValue},
      {"+proj=longlat +a=6378137 +rf=1e999", OpErrorKind::IllegalArgValue},
      {"+proj=longlat +ellps=GRS80 +towgs84=1,2,inf", OpErrorKind::IllegalArgValue},
      {"+proj=longlat +ellps=GRS80 +towgs84=1,2,3e999", OpErrorKind::IllegalArgValue},
      {"+proj=longlat +ellps=GRS80 +pm=Paris", OpErrorKind::IllegalArgValue},  // names are lower case
      {"+proj=longlat +ellps=GRS80 +pm=", OpErrorKind::IllegalArgValue},
      {"+proj=longlat +ellps=GRS80 +pm=3e333w", OpErrorKind::IllegalArgValue},
      {"+proj=tmerc +lat_0=-1e999 +ellps=GRS80", OpErrorKind::IllegalArgValue},
      {"+proj=tmerc +lon_0=abc +ellps=GRS80", OpErrorKind::IllegalArgValue},
      {"+proj=tmerc +lon_0=inf +ellps=GRS80", OpErrorKind::IllegalArgValue},
      {"+proj=tmerc +k_0=nan +ellps=GRS80", OpErrorKind::IllegalArgValue},
      {"+proj=tmerc +x_0=1e400 +ellps=GRS80", OpErrorKind::IllegalArgValue},
      {"+proj=lcc +lat_1=45 +lat_2=x +ellps=GRS80", OpErrorKind::IllegalArgValue},
      // A unit size the axes cannot take while the projection divides by it, and an angle so large that
      // no text writes it out in a form the angle reader takes back.
      {"+proj=tmerc +to_meter=1e999 +ellps=GRS80", OpErrorKind::IllegalArgValue},
      {"+proj=tmerc +to_meter=abc +ellps=GRS80", OpErrorKind::IllegalArgValue},
      {"+proj=tmerc +lon_0=1e308 +ellps=GRS80", OpErrorKind::IllegalArgValue},
  };
  for (const auto& [text, kind] : cases) {
    auto crs = parse_proj_string(text);
    ASSERT_FALSE(crs.ok()) << text;
    EXPECT_EQ(crs.error().kind(), kind) << text;
  }
  EXPECT_EQ(engine::OpError(OpErrorKind::MissingParam).fmt(), "missing required operation parameter");
}

// A text written by a writer, or its refusal.
std::string written(const engine::OpResult<std::string>& text) { return text.ok() ? *text : "! " + text.error().fmt(); }

// The read made where its result is held answers as the read that returns its CRS: the same CRS, as both
// writers write it, the same set-up of its projection, the same refusal; over every kind of CRS.
TEST(ParseProjString, ReadInPlaceAnswersAsTheRead) {
  const char* texts[] = {
      "+proj=krovak +lat_0=49.5 +lon_0=24.83333333333333 +alpha=30.28813972222222 +k=0.9999 +x_0=0 +y_0=0 "
      "+ellps=bessel +units=m +no_defs",
      "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047 +gamma=53.13010236 +k=0.99984 +ellps=evrst69",
      "+proj=utm +zone=32 +datum=WGS84",
      "+proj=utm +zone=61 +ellps=GRS80",
      "+proj=tmerc +lat_0=52d09'22.178\"N +ellps=GRS80 +vunits=ft",
      "+proj=merc +R=6371000 +towgs84=1,2,3 +pm=paris +axis=wsu",
      "+proj=foo +bar=1 +ellps=GRS80",
      "+proj=longlat +datum=WGS84 +no_defs",
      "+proj=latlong +ellps=GRS80 +axis=enu +vunits=ft",
      "+proj=geocent +ellps=GRS80 +nadgrids=@a.gsb",
      // Refusals before the datum, of the datum, and of each kind.
      "+ellps=GRS80",
      "+proj= +ellps=GRS80",
      "+proj=tmerc +inv +ellps=GRS80",
      "+proj=tmerc +towgs84=1,2 +ellps=GRS80",
      "+proj=tmerc +to_meter=abc +ellps=GRS80",
      "+proj=tmerc +axis=end +ellps=GRS80",
      "+proj=tmerc +lat_0=46.95x +ellps=GRS80",
      "+proj=longlat +axis=wsu",
      "+proj=geocent +units=km",
  };
  for (const char* text : texts) {
    const engine::OpResult<CrsAsRead> read = read_proj_string(text);
    engine::OpResult<CrsAsRead> in_place{EmptyProjectedRead{}};
    const engine::OpStatus status = read_proj_string_into(text, *in_place);
    ASSERT_EQ(status.ok(), read.ok()) << text;
    if (!read.ok()) {
      EXPECT_EQ(status.error().kind(), read.error().kind()) << text;
      EXPECT_EQ(status.error().fmt(), read.error().fmt()) << text;
      continue;
    }
    EXPECT_EQ(in_place->crs.kind(), read->crs.kind()) << text;
    EXPECT_EQ(written(write_wkt(in_place->crs, 2)), written(write_wkt(read->crs, 2))) << text;
    EXPECT_EQ(written(to_proj_string(in_place->crs)), written(to_proj_string(read->crs))) << text;
    ASSERT_EQ(in_place->projection.has_value(), read->projection.has_value()) << text;
    if (read->projection.has_value()) {
      EXPECT_EQ(in_place->projection->step, read->projection->step) << text;
      EXPECT_EQ(in_place->projection->figure, read->projection->figure) << text;
      EXPECT_EQ(*in_place->projection->depends_on, *read->projection->depends_on) << text;
    }
  }
}

TEST(ConversionParamKeys, StructuralKeysAreNotConversionParameters) {
  for (const char* key : {"proj", "ellps", "datum", "towgs84", "nadgrids", "pm", "R", "a", "b", "rf", "f", "es",
                          "e", "no_defs", "type"}) {
    EXPECT_FALSE(is_conversion_param_key(key)) << key;
  }
  // Keys of the same lengths as structural ones, and their near misses.
  for (const char* key : {"", "r", "A", "ellps ", "lat_0", "units", "proj1", "geoidgrids", "k", "x", "pn", "Rf", "rF",
                          "ES", "pro", "projs", "typE", "ellpz", "datuM", "towgs48", "no_def", "nadgrid", "nadgrids_",
                          "alpha", "gamma", "to_meter", "lon_wrap", "no_uoff", "zone", "lonc"}) {
    EXPECT_TRUE(is_conversion_param_key(key)) << key;
  }
  auto tokens = engine::tokenize_proj_string("+proj=merc +a=1 +lat_ts=0 +no_defs +k");
  EXPECT_EQ(first_conversion_param(tokens), (ProjParam{"lat_ts", "0"}));
  EXPECT_EQ(conversion_params(tokens), (std::vector<ProjParam>{{"lat_ts", "0"}, {"k", std::nullopt}}));
  EXPECT_EQ(first_conversion_param(engine::tokenize_proj_string("+proj=longlat +R=1")), std::nullopt);
}

TEST(EpsgMethodName, KnownKeywordsAndPassThrough) {
  const std::pair<const char*, const char*> cases[] = {
      {"utm", "Transverse Mercator"}, {"etmerc", "Transverse Mercator"},
      {"merc", "Mercator (variant A)"}, {"lcc", "Lambert Conic Conformal"},
      {"aea", "Albers Equal Area"}, {"stere", "Polar Stereographic (variant A)"},
      {"sterea", "Oblique Stereographic"}, {"laea", "Lambert Azimuthal Equal Area"},
      {"eqc", "Equidistant Cylindrical"}, {"cea", "Lambert Cylindrical Equal Area"},
      {"UTM", "UTM"}, {"omerc", "omerc"}, {"", ""},
  };
  for (const auto& [keyword, name] : cases) EXPECT_EQ(epsg_method_name(keyword), name) << keyword;
}

TEST(EpsgMethodName, NamesBackToKeywords) {
  using OptKeyword = std::optional<std::string_view>;
  const std::pair<const char*, OptKeyword> cases[] = {
      {"Lambert Cylindrical Equal Area", "cea"}, {"Lambert_Cylindrical_Equal_Area", "cea"},
      {"lambert conic conformal", "lcc"},        {"Transverse Mercator", "tmerc"},
      {"Lambert Conic Conformal (2SP)", std::nullopt}, {"cea", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [name, keyword] : cases) EXPECT_EQ(proj_keyword_of_method_name(name), keyword) << name;
}

// A flag that changes the method names the EPSG method that has it, so that WKT keeps it; "+axis=" also
// gives the map axes. The south-orientated grid was named "Transverse Mercator" with east and north axes,
// and its WKT read back with both signs flipped.
TEST(ParseProjString, FlagsNameTheirMethodAndAxes) {
  struct Case {
    const char* text;
    const char* method;
    AxisDirection first;
    AxisDirection second;
  };
  using D = AxisDirection;
  const Case cases[] = {
      {"+proj=tmerc +axis=wsu +lon_0=25 +ellps=WGS84", "Transverse Mercator (South Orientated)", D::West, D::South},
      {"+proj=tmerc +lon_0=25 +ellps=WGS84", "Transverse Mercator", D::East, D::North},
      {"+proj=lcc +axis=wnu +lat_0=62 +lon_0=-9 +ellps=intl", "Lambert Conic Conformal (West Orientated)", D::West,
       D::North},
      {"+proj=lcc +lat_0=62 +lon_0=-9 +ellps=intl", "Lambert Conic Conformal (1SP)", D::East, D::North},
      {"+proj=bonne +axis=wsu +lat_1=39.5 +ellps=bessel", "Bonne (South Orientated)", D::West, D::South},
      {"+proj=bonne +lat_1=39.5 +ellps=bessel", "Bonne", D::East, D::North},
      {"+proj=lcca +lat_0=34.65 +ellps=clrk80", "Lambert Conic Near-Conformal", D::East, D::North},
      {"+proj=krovak +axis=swu +ellps=bessel", "Krovak", D::South, D::West},
      {"+proj=krovak +ellps=bessel", "Krovak (North Orientated)", D::East, D::North},
      {"+proj=omerc +no_uoff +lat_0=4 +lonc=102 +alpha=323 +ellps=GRS80", "Hotine Oblique Mercator (variant A)",
       D::East, D::North},
      {"+proj=omerc +lat_0=4 +lonc=102 +alpha=323 +ellps=GRS80", "Hotine Oblique Mercator (variant B)", D::East,
       D::North},
      {"+proj=laea +R_A +lat_0=45 +ellps=GRS80", "Lambert Azimuthal Equal Area (Spherical)", D::East, D::North},
      {"+proj=geos +sweep=x +h=35785831 +ellps=GRS80", "Geostationary Satellite (Sweep X)", D::East, D::North},
      {"+proj=webmerc +datum=WGS84", "Popular Visualisation Pseudo Mercator", D::East, D::North},
      {"+proj=tmerc +axis=neu +ellps=GRS80", "Transverse Mercator", D::North, D::East},
      {"+proj=tmerc +axis=enu +ellps=GRS80", "Transverse Mercator", D::East, D::North},
      // Not a pair of map axes: the default stands.
      {"+proj=tmerc +axis=eeu +ellps=GRS80", "Transverse Mercator", D::East, D::North},
      {"+proj=somerc +ellps=bessel", "somerc", D::East, D::North},
  };
  for (const Case& c : cases) {
    const Crs crs = read(c.text);
    ASSERT_EQ(crs.kind(), CrsKind::Projected) << c.text;
    EXPECT_EQ(crs.as_projected()->conversion.name, c.method) << c.text;
    EXPECT_EQ(crs.axis_at(0)->direction, c.first) << c.text;
    EXPECT_EQ(crs.axis_at(1)->direction, c.second) << c.text;
  }
}

// A west- or south-orientated grid counts W = FE - E' and S = FN - N', while PROJ turns the axes after
// adding x_0 and y_0: the grid's own false easting and northing are x_0 and y_0 turned round, and the
// Krovak's south-west axes leave them as they are.
TEST(ParseProjString, OrientatedGridsTurnTheirFalseOrigin) {
  struct Case {
    const char* text;
    double false_easting;
    double false_northing;
  };
  const Case cases[] = {
      {"+proj=lcc +axis=wnu +lat_0=62 +lon_0=-9 +x_0=-500000 +y_0=500000 +ellps=intl", 500000, 500000},
      {"+proj=tmerc +axis=wsu +lon_0=25 +x_0=-10 +y_0=-20 +ellps=WGS84", 10, 20},
      {"+proj=bonne +axis=wsu +lat_1=39.5 +x_0=-10 +y_0=0 +ellps=bessel", 10, 0},
      {"+proj=lcc +lat_0=62 +lon_0=-9 +x_0=-500000 +y_0=500000 +ellps=intl", -500000, 500000},
      {"+proj=krovak +axis=swu +x_0=-10 +y_0=-20 +ellps=bessel", -10, -20},
  };
  for (const Case& c : cases) {
    const Crs crs = read(c.text);
    std::optional<double> fe, fn;
    for (const ConversionParameter& p : crs.as_projected()->conversion.parameters) {
      if (p.name == "False easting") fe = p.value;
      if (p.name == "False northing") fn = p.value;
    }
    EXPECT_EQ(fe, c.false_easting) << c.text;
    EXPECT_EQ(fn, c.false_northing) << c.text;
    // Zero stays +0, never a "-0" in a text.
    if (fn == 0.0) EXPECT_FALSE(std::signbit(*fn)) << c.text;
  }
}

}  // namespace
}  // namespace meridra::crs
