#include "crs/wkt/wkt_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include "crs/epsg_method_parameters.hpp"
#include "crs/epsg_methods.hpp"
#include "crs/units.hpp"
#include "crs/wkt/wkt_kinds.hpp"
#include "crs/wkt/wkt_writer.hpp"

namespace meridra::crs {
namespace {

const char kGeogcs[] =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],"
    "UNIT[\"degree\",0.0174532925199433]]";
const char kBase2[] =
    "BASEGEOGCRS[\"WGS 84\",DATUM[\"World Geodetic System 1984\",ELLIPSOID[\"WGS 84\",6378137,298.257223563]]]";

Crs read(const std::string& text) {
  auto crs = parse_wkt(text);
  EXPECT_TRUE(crs.ok()) << text;
  return crs.ok() ? *crs : Crs(EngineeringCrs{});
}

std::string projcs(const std::string& body, const std::string& unit = "UNIT[\"metre\",1]") {
  return std::string("PROJCS[\"p\",") + kGeogcs + "," + body + "," + unit + "]";
}

std::string tm_params(double lon0, double y0) {
  return "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\"," +
         std::to_string(lon0) + "],PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000]," +
         "PARAMETER[\"false_northing\"," + std::to_string(y0) + "]";
}

TEST(WktReader, Wkt1UtmRecognition) {
  struct Case {
    double lon0;
    double y0;
    const char* method;
    std::vector<ProjParam> params;
  };
  const Case cases[] = {
      {9, 0, "utm", {{"zone", "32"}}},
      {9, 10000000, "utm", {{"zone", "32"}, {"south", std::nullopt}}},
      {-177, 0, "utm", {{"zone", "1"}}},
      {177, 0, "utm", {{"zone", "60"}}},
      {183, 0, "tmerc", {}},
      {10, 0, "tmerc", {}},
  };
  for (const Case& c : cases) {
    const Crs crs = read(projcs(tm_params(c.lon0, c.y0)));
    const ProjectedCrs* p = crs.as_projected();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->conversion.method, c.method) << c.lon0;
    EXPECT_EQ(p->conversion.name, "Transverse Mercator");
    if (c.params.empty()) {
      ASSERT_EQ(p->conversion.proj_params.size(), 5u);
      EXPECT_EQ(p->conversion.proj_params[0].key, "lat_0");
    } else {
      EXPECT_EQ(p->conversion.proj_params, c.params);
    }
    EXPECT_EQ(p->conversion.parameters.size(), 5u);
    EXPECT_EQ(p->coordinate_system, easting_northing_metre_axes());
  }
}

TEST(WktReader, Wkt1UnitsAndUnknownProjection) {
  const Crs feet = read(projcs(
      "PROJECTION[\"Lambert_Conformal_Conic_2SP\"],PARAMETER[\"false_easting\",2000000]",
      "UNIT[\"US survey foot\",0.3048006096012192]"));
  const ProjectedCrs& p = *feet.as_projected();
  EXPECT_EQ(p.conversion.method, "lcc");
  EXPECT_EQ(p.conversion.name, "Lambert Conic Conformal (2SP)");
  ASSERT_EQ(p.conversion.proj_params.size(), 2u);
  EXPECT_EQ(p.conversion.proj_params[0].value, "609601.2192024384");
  EXPECT_EQ(p.conversion.proj_params[1], (ProjParam{"to_meter", "0.3048006096012192"}));
  EXPECT_EQ(p.conversion.parameters[0].value, 2000000 * 0.3048006096012192);
  EXPECT_EQ(p.coordinate_system, easting_northing_axes("US survey foot", 0.3048006096012192));

  const Crs grads = read(std::string("PROJCS[\"p\",GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,300]],") +
                         "UNIT[\"grad\",0.01570796326794897]],PROJECTION[\"Robin\"]," +
                         "PARAMETER[\"latitude_of_origin\",100],PARAMETER[\"latitude_of_origin\",1]]");
  const ProjectedCrs& g = *grads.as_projected();
  EXPECT_EQ(g.conversion.method, "robin");
  EXPECT_EQ(g.conversion.name, "Robin");
  ASSERT_EQ(g.conversion.proj_params.size(), 2u);
  EXPECT_EQ(g.conversion.proj_params[0].value, "90.00000000000003");

  for (const char* bad : {"PROJCS[\"p\",PROJECTION[\"Transverse_Mercator\"]]",
                          "PROJCS[\"p\",GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,300]]],PROJECTION[]]",
                          "PROJCS[\"p\",GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,300]]]]"}) {
    auto r = parse_wkt(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().kind(), engine::OpErrorKind::InvalidSyntax);
  }
}

// A parameter name is matched in any case, with blanks or underscores or neither; a name no table knows,
// whose value would be left out with its default taken, is refused by name, and so is a method name that
// neither the tables nor the engine know, which would otherwise be copied into the operation text.
TEST(WktReader, NamesTheTablesDoNotKnowAreRefused) {
  for (const char* name : {"central_meridian", "Central Meridian", "centralMeridian", "CENTRAL_MERIDIAN"}) {
    const std::string text = projcs("PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],"
                                    "PARAMETER[\"" + std::string(name) + "\",9],PARAMETER[\"scale_factor\",0.9996],"
                                    "PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0]");
    // Central meridian 9 with UTM's other values is UTM zone 32 (6 x 32 - 183 = 9).
    EXPECT_EQ(read(text).as_projected()->conversion.proj_params, (std::vector<ProjParam>{{"zone", "32"}})) << name;
  }
  const std::string wkt2_base = std::string("PROJCRS[\"p\",") + kBase2 + ",CONVERSION[\"c\",";
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {projcs("PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"central_meridan\",9]"),
       "the parameter \"central_meridan\" of the projection \"Transverse_Mercator\" is not known: its value would "
       "be left out"},
      {projcs("PROJECTION[\"Robin\"],PARAMETER[\"unheard_of\",5]"),
       "the parameter \"unheard_of\" of the projection \"Robin\" is not known: its value would be left out"},
      {projcs("PROJECTION[\"Mystery_Proj\"],PARAMETER[\"central_meridian\",9]"),
       "unknown projection method \"Mystery_Proj\""},
      {wkt2_base + "METHOD[\"tmerc +lat_0=10\"],PARAMETER[\"Longitude of natural origin\",9]]]",
       "unknown projection method \"tmerc +lat_0=10\""},
      {wkt2_base + "PARAMETER[\"Longitude of natural origin\",9]]]", "unknown projection method \"c\""},
      {"DERIVEDPROJCRS[\"d\",BASEPROJCRS[\"bp\"," + std::string(kBase2) +
           ",CONVERSION[\"c\",METHOD[\"Transverse Mercator\"]]],DERIVINGCONVERSION[\"dc\",METHOD[\"+proj=x\"]]]",
       "unknown projection method \"+proj=x\""},
  };
  for (const Case& c : cases) {
    auto r = parse_wkt(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().kind(), engine::OpErrorKind::InvalidCrs) << c.text;
    EXPECT_EQ(r.error().message(), c.message) << c.text;
  }
}

TEST(WktReader, Wkt2ConversionUnitsAndUtm) {
  const std::string utm = std::string("PROJCRS[\"UTM zone 31N\",") + kBase2 +
                          ",CONVERSION[\"UTM zone 31N\",METHOD[\"Transverse Mercator\"],"
                          "PARAMETER[\"Latitude of natural origin\",0,ANGLEUNIT[\"degree\",0.0174532925199433]],"
                          "PARAMETER[\"Longitude of natural origin\",3,ANGLEUNIT[\"degree\",0.0174532925199433]],"
                          "PARAMETER[\"Scale factor at natural origin\",0.9996,SCALEUNIT[\"unity\",1]],"
                          "PARAMETER[\"False easting\",500000,LENGTHUNIT[\"metre\",1]],"
                          "PARAMETER[\"False northing\",0,LENGTHUNIT[\"metre\",1]]],"
                          "USAGE[SCOPE[\"s\"],AREA[\"a\"],BBOX[0,0,84,6]],ID[\"EPSG\",32631]]";
  const Crs crs = read(utm);
  const ProjectedCrs& p = *crs.as_projected();
  EXPECT_EQ(p.conversion.method, "utm");
  EXPECT_EQ(p.conversion.proj_params, (std::vector<ProjParam>{{"zone", "31"}}));
  EXPECT_TRUE(p.usage.has_value());
  EXPECT_EQ(p.identifier, (Identifier{"EPSG", "32631"}));

  const Crs other = read(std::string("PROJCRS[\"p\",") + kBase2 +
                         ",CONVERSION[\"c\",METHOD[\"Lambert Conic Conformal (1SP)\"],"
                         "PARAMETER[\"Longitude of natural origin\",9,ANGLEUNIT[\"degree\",0.0174532925199433]],"
                         "PARAMETER[\"Latitude of natural origin\",9],"
                         "PARAMETER[\"False easting\",10,LENGTHUNIT[\"foot\",0.3048]],"
                         "PARAMETER[\"Scale factor at natural origin\",2],"
                         "PARAMETER[\"Odd\",4,LENGTHUNIT[\"metre\",1],ANGLEUNIT[\"degree\",1]]]]");
  const Conversion& c = other.as_projected()->conversion;
  EXPECT_EQ(c.method, "lcc");
  ASSERT_EQ(c.parameters.size(), 5u);
  EXPECT_EQ(c.parameters[0].value, 9);  // a degree written to 16 decimals is the degree
  EXPECT_EQ(c.parameters[1].unit, unit_degree());
  EXPECT_EQ(c.parameters[2].value, 3.048);
  EXPECT_EQ(c.parameters[3].unit, unit_unity());
  EXPECT_EQ(c.parameters[4].unit.kind, UnitKind::Angular);
  EXPECT_EQ(c.proj_params.size(), 4u);  // "Odd" has no PROJ key

  // Without METHOD the conversion's own name stands for the method.
  const Crs named = read(std::string("PROJCRS[\"p\",") + kBase2 + ",CONVERSION[\"Equidistant Cylindrical\"]]");
  EXPECT_EQ(named.as_projected()->conversion.method, "eqc");
  EXPECT_FALSE(parse_wkt(std::string("PROJCRS[\"p\",") + kBase2 + "]").ok());
  EXPECT_TRUE(parse_wkt(std::string("PROJCRS[\"p\",basegeographicCRS") +
                        std::string(kBase2).substr(11) + ",CONVERSION[\"x\",METHOD[\"Transverse Mercator\"]]]")
                  .ok());
}

TEST(WktReader, KeywordDispatch) {
  EXPECT_EQ(read(std::string("geogcs") + (kGeogcs + 6)).kind(), CrsKind::Geographic);
  EXPECT_EQ(read(std::string("GEOGCRS[\"g\",DATUM[\"d\",ELLIPSOID[\"s\",6378137,300]],CS[Cartesian,3]]")).kind(),
            CrsKind::Geocentric);
  const Crs three = read("GEOGCRS[\"g\",DATUM[\"d\",ELLIPSOID[\"s\",6378137,300]],CS[ellipsoidal,3.7]]");
  EXPECT_EQ(three.as_geodetic()->coordinate_system.kind, CoordinateSystemKind::Ellipsoidal3D);
  EXPECT_EQ(read(std::string(kBase2)).kind(), CrsKind::Geographic);
  const Crs eng = read("ENGCRS[\"e\"]");
  EXPECT_EQ(eng.as_engineering()->datum_name, "unknown");
  // WKT1's local CRS is an engineering CRS, alone and in a compound CRS.
  const Crs local = read("LOCAL_CS[\"site grid\",LOCAL_DATUM[\"site\",32767],UNIT[\"metre\",1],AXIS[\"X\",EAST],"
                         "AXIS[\"Y\",NORTH],AUTHORITY[\"X\",\"7\"]]");
  EXPECT_EQ(local.name(), "site grid");
  EXPECT_EQ(local.as_engineering()->datum_name, "site");
  EXPECT_EQ(local.identifier(), (Identifier{"X", "7"}));
  const Crs with_height = read("COMPD_CS[\"c\",LOCAL_CS[\"l\",LOCAL_DATUM[\"d\",0]],VERT_CS[\"h\"]]");
  ASSERT_EQ(with_height.as_compound()->components.size(), 2u);
  EXPECT_EQ(with_height.as_compound()->components[0].kind(), CrsKind::Engineering);
  const Crs vert = read("VERT_CS[\"v\",UNIT[\"metre\",1]]");
  EXPECT_EQ(vert.as_vertical()->datum.name, "v");
  // Each failure says the text was read as WKT and names the keyword at fault, and for syntax the place
  // (characters from the start).
  const struct {
    const char* text;
    const char* message;
  } bad[] = {
      {"PROJECTEDCRS[\"x\"]", "WKT: PROJECTEDCRS[ stands where a CRS belongs, and is no CRS keyword the reader knows"},
      {"VERTICALCRS[\"x\"]", "WKT: VERTICALCRS[ stands where a CRS belongs, and is no CRS keyword the reader knows"},
      {"FITTED_CS[\"x\"]", "WKT: FITTED_CS[ stands where a CRS belongs, and is no CRS keyword the reader knows"},
      {"GEOCCRS[\"x\"]", "WKT: GEOCCRS[ stands where a CRS belongs, and is no CRS keyword the reader knows"},
      {"", "WKT: the text is empty"},
      {"  \n", "WKT: the text is empty"},
      {"1", "WKT: expected a keyword, found a number at character 0"},
      {"\"GEOGCRS\"", "WKT: expected a keyword, found a quoted text at character 0"},
      {"GEOGCS", "WKT: expected \"[\" after GEOGCS, found the end of the text"},
      {"GEOGCS[\"g\",DATUM[\"d\"]]", "WKT: DATUM \"d\" has no SPHEROID"},
      {"GEOGCRS[\"g\",DATUM[\"d\",ELLIPSOID[\"s\",6378137,300]]] #", "WKT: unexpected character \"#\" at character 51"},
      // Truncated: the innermost open bracket is named with where it opened.
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,298.25",
       "WKT: the text ends inside SPHEROID[ (opened at character 21), before its \"]\""},
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,",
       "WKT: the text ends inside SPHEROID[ (opened at character 21), before its \"]\""},
      // A missing comma: the token found in its place.
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137 298.25]]]",
       "WKT: expected \",\" or \"]\" in SPHEROID[ (opened at character 21), found a number at character 42"},
      {"GEOGCS[\"g\",,DATUM[\"d\"]]",
       "WKT: expected a value in GEOGCS[ (opened at character 0), found \",\" at character 11"},
      // Characters, not bytes: the two-byte letter counts once.
      {"GEOGCS[\"\xC3\xA9\" DATUM]",
       "WKT: expected \",\" or \"]\" in GEOGCS[ (opened at character 0), found DATUM at character 11"},
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1.2.3,0]]]", "WKT: \"1.2.3\" at character 34 is not a number"},
      {"GEOGCS[\"g\",DATUM[\"d", "WKT: the quoted text that starts at character 17 has no closing quote"},
      {"PROJCS[\"x\",FOO[\"a\"]]", "WKT: PROJCS has no GEOGCS"},
      {"BOUNDCRS[TARGETCRS[ENGCRS[\"e\"]]]", "WKT: BOUNDCRS has no SOURCECRS"},
      {"COMPOUNDCRS[\"c\",ENGCRS[\"e\"],FOOCRS[\"f\"]]",
       "WKT: COMPOUNDCRS holds FOOCRS[, which is no CRS the reader knows"},
  };
  for (const auto& c : bad) {
    auto r = parse_wkt(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().kind(), engine::OpErrorKind::InvalidSyntax) << c.text;
    EXPECT_EQ(r.error().fmt(), c.message) << c.text;
  }
  // A byte-order mark before the text (a .prj saved as "UTF-8 with BOM") is no part of it.
  EXPECT_EQ(read(std::string("\xEF\xBB\xBF") + kGeogcs).kind(), CrsKind::Geographic);
  // A text holds one CRS: what follows it is refused, naming its place.
  const auto after = parse_wkt("ENGCRS[\"e\"]]]");
  ASSERT_FALSE(after.ok());
  EXPECT_NE(after.error().fmt().find("the text goes on after the CRS ENGCRS[...] is complete: \"]\" at character 11"),
            std::string::npos)
      << after.error().fmt();
}

TEST(WktReader, NumbersThatAreNotNumbersFailWithTheirPlace) {
  // Without the check, "abc" as inverse flattening made a sphere and "inf" as false easting a zero.
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,abc]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0."
       "0174532925199433]]",
       "Invalid CRS definition: WKT number expected in SPHEROID, found abc"},
      {projcs(tm_params(9, 0) + ",PARAMETER[\"false_easting\",inf]"),
       "Invalid CRS definition: WKT number expected in PARAMETER, found inf"},
      {"GEOGCRS[\"g\",DATUM[\"d\",ELLIPSOID[\"s\",6378137,300,LENGTHUNIT[\"metre\",NaN]]]]",
       "Invalid CRS definition: WKT number expected in LENGTHUNIT, found NaN"},
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,300],TOWGS84[1,2,x,0,0,0,0]],PRIMEM[\"Greenwich\",0],UNIT["
       "\"degree\",0.0174532925199433]]",
       "Invalid CRS definition: WKT number expected in TOWGS84, found x"},
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,300]],PRIMEM[\"Greenwich\",east],UNIT[\"degree\",0."
       "0174532925199433]]",
       "Invalid CRS definition: WKT number expected in PRIMEM, found east"},
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,1e999]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0."
       "0174532925199433]]",
       "Invalid CRS definition: WKT number out of range: 1e999"},
      {projcs("PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"central_meridian\",\"9\"]"),
       "Invalid CRS definition: WKT number expected in PARAMETER, found \"9\""},
      {projcs(tm_params(9, 0)), nullptr},
      // A unit's size multiplies every value in it: 0 made the false easting 0 m and wrote back as NaN.
      {projcs(tm_params(9, 0), "UNIT[\"metre\",0]"),
       "Invalid CRS definition: WKT unit size must be a finite number above 0 in UNIT, found 0"},
      {projcs(tm_params(9, 0), "UNIT[\"foot\",-0.3048]"),
       "Invalid CRS definition: WKT unit size must be a finite number above 0 in UNIT, found -0.3048"},
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,300]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0]]",
       "Invalid CRS definition: WKT unit size must be a finite number above 0 in UNIT, found 0"},
      {"GEOGCRS[\"g\",DATUM[\"d\",ELLIPSOID[\"s\",6378137,300]],CS[ellipsoidal,2],"
       "AXIS[\"lat\",north,ANGLEUNIT[\"degree\",-0.0174532925199433]],AXIS[\"lon\",east]]",
       "Invalid CRS definition: WKT unit size must be a finite number above 0 in ANGLEUNIT, found -0.0174532925199433"},
      {"GEOGCRS[\"g\",DATUM[\"d\",ELLIPSOID[\"s\",6378137,300,LENGTHUNIT[\"metre\",0]]]]",
       "Invalid CRS definition: WKT unit size must be a finite number above 0 in LENGTHUNIT, found 0"},
      {"VERTCRS[\"v\",VDATUM[\"d\"],CS[vertical,1],AXIS[\"h\",up,LENGTHUNIT[\"metre\",-0]]]",
       "Invalid CRS definition: WKT unit size must be a finite number above 0 in LENGTHUNIT, found -0"},
      {"TIMECRS[\"t\",TDATUM[\"d\"],CS[TemporalMeasure,1],AXIS[\"time\",future],TIMEUNIT[\"day\",0]]",
       "Invalid CRS definition: WKT unit size must be a finite number above 0 in TIMEUNIT, found 0"},
      // Of two faults the first met walking the tree from its root is named: a unit's size before the nodes
      // within it, which are read (and closed) first; the horizontal CRS of ESRI's pair before its vertical.
      {projcs(tm_params(9, 0), "UNIT[\"metre\",0,AUTHORITY[\"EPSG\",x]]"),
       "Invalid CRS definition: WKT unit size must be a finite number above 0 in UNIT, found 0"},
      {projcs(tm_params(9, 0), "UNIT[\"metre\",1,PRIMEM[\"p\",east]]"),
       "Invalid CRS definition: WKT number expected in PRIMEM, found east"},
      {projcs(tm_params(9, 0), "UNIT[\"metre\",0]") +
           ",VERTCS[\"v\",VDATUM[\"d\"],PARAMETER[\"Vertical_Shift\",abc],UNIT[\"Meter\",1.0]]",
       "Invalid CRS definition: WKT unit size must be a finite number above 0 in UNIT, found 0"},
      {projcs(tm_params(9, 0)) +
           ",VERTCS[\"v\",VDATUM[\"d\"],PARAMETER[\"Vertical_Shift\",abc],UNIT[\"Meter\",1.0]]",
       "Invalid CRS definition: WKT number expected in PARAMETER, found abc"},
      // Keywords are read in any case, and their rules hold in any case too.
      {"GEOGCRS[\"g\",DATUM[\"d\",ELLIPSOID[\"s\",6378137,300,lengthUnit[\"metre\",0]]]]",
       "Invalid CRS definition: WKT unit size must be a finite number above 0 in lengthUnit, found 0"},
      {"GEOGCRS[\"g\",DATUM[\"d\",ELLIPSOID[\"s\",6378137,300,lengthunit[\"metre\",x]]]]",
       "Invalid CRS definition: WKT number expected in lengthunit, found x"},
      {projcs(tm_params(9, 0) + ",Parameter[\"false_easting\",inf]"),
       "Invalid CRS definition: WKT number expected in Parameter, found inf"},
      {"GEOGCS[\"g\",DATUM[\"d\",spheroid[\"s\",6378137,abc]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0."
       "0174532925199433]]",
       "Invalid CRS definition: WKT number expected in spheroid, found abc"},
      // A unit without a size keeps its default, and a tiny size is still a size.
      {projcs(tm_params(9, 0), "UNIT[\"metre\"]"), nullptr},
      {projcs(tm_params(9, 0), "UNIT[\"metre\",1e-300]"), nullptr},
  };
  for (const Case& c : cases) {
    auto r = parse_wkt(c.text);
    if (c.message == nullptr) {
      EXPECT_TRUE(r.ok()) << c.text;
      continue;
    }
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().fmt(), c.message);
  }
  // Bare words keep their meaning where they are values: axis directions and coordinate-system types.
  const Crs geocentric = read("GEOGCRS[\"g\",DATUM[\"d\",ELLIPSOID[\"s\",6378137,300]],CS[Cartesian,3],"
                              "AXIS[\"X\",geocentricX],AXIS[\"Y\",geocentricY],AXIS[\"Z\",geocentricZ]]");
  EXPECT_EQ(geocentric.kind(), CrsKind::Geocentric);
}

TEST(WktReader, CompoundBoundDerived) {
  const Crs compound = read(std::string("COMPD_CS[\"c\",") + projcs(tm_params(9, 0)) +
                            ",VERT_CS[\"h\",VERT_DATUM[\"d\",2005]],AUTHORITY[\"EPSG\",\"1\"]]");
  ASSERT_EQ(compound.as_compound()->components.size(), 2u);
  EXPECT_EQ(compound.as_compound()->components[1].kind(), CrsKind::Vertical);
  EXPECT_TRUE(read("COMPOUNDCRS[\"c\"]").as_compound()->components.empty());
  EXPECT_EQ(read("COMPOUNDCRS[\"c\",COMPOUNDCRS[\"d\",ENGCRS[\"e\"]]]").as_compound()->components.size(), 1u);
  // A component that cannot be read fails the whole CRS instead of vanishing.
  for (const char* bad : {"COMPOUNDCRS[\"c\",VERTICALCRS[\"v\"],ENGCRS[\"e\"]]", "COMPD_CS[\"c\",FITTED_CS[\"f\"]]",
                          "COMPOUNDCRS[\"c\",PROJCRS[\"p\",BASEGEOGCRS[\"b\",DATUM[\"d\",ELLIPSOID[\"s\",1,0]]]]]"}) {
    auto r = parse_wkt(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().kind(), engine::OpErrorKind::InvalidSyntax);
  }

  const Crs bound = read(std::string("BOUNDCRS[SOURCECRS[") + kGeogcs + "],TARGETCRS[" + kGeogcs + "]]");
  EXPECT_EQ(bound.name(), "WGS 84");
  EXPECT_FALSE(bound.as_bound()->transformation.has_value());
  EXPECT_FALSE(parse_wkt(std::string("BOUNDCRS[SOURCECRS[],TARGETCRS[") + kGeogcs + "]]").ok());
  EXPECT_FALSE(parse_wkt(std::string("BOUNDCRS[SOURCECRS[") + kGeogcs + "]]").ok());
  // A transformation no towgs84 can stand for (a grid file's) is refused with its method's name, never
  // dropped; a Helmert-type method without parameters (by name or EPSG code) states no shift.
  const std::string pair = std::string("BOUNDCRS[SOURCECRS[") + kGeogcs + "],TARGETCRS[" + kGeogcs + "],";
  auto grid = parse_wkt(pair + "ABRIDGEDTRANSFORMATION[\"t\",METHOD[\"NTv2\"],PARAMETERFILE[\"f\",\"a.gsb\"]]]");
  ASSERT_FALSE(grid.ok());
  EXPECT_EQ(grid.error().kind(), engine::OpErrorKind::InvalidCrs);
  EXPECT_NE(grid.error().fmt().find("by the method \"NTv2\", which is not supported"), std::string::npos);
  for (const char* method : {"METHOD[\"Position Vector transformation (geog2D domain)\"]",
                             "METHOD[\"Geocentric translations\"]", "METHOD[\"x\",ID[\"EPSG\",9603]]"}) {
    auto helmert = parse_wkt(pair + "ABRIDGEDTRANSFORMATION[\"t\"," + method + "]]");
    ASSERT_TRUE(helmert.ok()) << method;
    EXPECT_FALSE(helmert->as_bound()->transformation.has_value());
  }

  const std::string base =
      std::string("BASEPROJCRS[\"bp\",") + kBase2 + ",CONVERSION[\"c\",METHOD[\"Transverse Mercator\"]]]";
  const Crs derived = read("DERIVEDPROJCRS[\"d\"," + base + ",DERIVINGCONVERSION[\"dc\",METHOD[\"Affine\"]]]");
  EXPECT_EQ(derived.as_derived_projected()->conversion.method, "affine");
  EXPECT_FALSE(parse_wkt("DERIVEDPROJCRS[\"d\"," + base + "]").ok());
}

TEST(WktReader, VerticalAndTemporal) {
  const Crs ensemble = read(
      "VERTCRS[\"v\",VDATUM[\"vd\"],ENSEMBLE[\"e\",MEMBER[\"m\"],ENSEMBLEACCURACY[1]]]");
  EXPECT_EQ(ensemble.as_vertical()->datum.name, "e");
  EXPECT_TRUE(ensemble.as_vertical()->datum.ensemble.has_value());
  EXPECT_EQ(read("VERTCRS[\"v\",VDATUM[\"vd\"]]").as_vertical()->datum.name, "vd");
  EXPECT_EQ(read("VERTCRS[\"v\"]").as_vertical()->datum.name, "v");
  EXPECT_FALSE(parse_wkt("VERTCRS[\"v\",ENSEMBLE[\"e\",ELLIPSOID[\"s\"]]]").ok());

  const Crs time = read("TIMECRS[\"t\",TIMEDATUM[\"td\",TIMEEPOCH[\"1970-01-01\"]],CS[TemporalDateTime,1],"
                        "AXIS[\"time\",future,TIMEUNIT[\"day\"]]]");
  EXPECT_EQ(time.as_temporal()->datum_name, "td");
  EXPECT_EQ(time.as_temporal()->origin, "1970-01-01");
  // The unit inside the AXIS, as WKT2:2019 places it.
  EXPECT_EQ(time.as_temporal()->unit_name, "day");
  const Crs bare = read("TIMECRS[\"t\",TDATUM[\"d\",TIMEORIGIN[1970]],TIMEUNIT[\"second\"]]");
  EXPECT_EQ(bare.as_temporal()->origin, "2000-01-01T00:00:00Z");
  EXPECT_EQ(bare.as_temporal()->unit_name, "second");
}

// Axis order and units change what coordinates mean, so the reader keeps them.
TEST(WktReader, AxesOrderAndUnits) {
  const Crs lonlat = read("GEOGCRS[\"g\",DATUM[\"d\",ELLIPSOID[\"s\",6378137,300]],CS[ellipsoidal,2],"
                          "AXIS[\"longitude\",east,ORDER[1]],AXIS[\"latitude\",north,ORDER[2]],"
                          "ANGLEUNIT[\"degree\",0.0174532925199433]]");
  const auto& axes = lonlat.as_geodetic()->coordinate_system.axes;
  EXPECT_EQ(axes[0].direction, AxisDirection::East);
  EXPECT_EQ(axes[0].unit, unit_degree());
  EXPECT_TRUE(lonlat.first_axis_is_east());

  const Crs wkt1 = read(std::string("GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,300]],UNIT[\"grad\",") +
                        "0.01570796326794897],AXIS[\"Lon\",EAST],AXIS[\"Lat\",NORTH]]");
  const auto& axes1 = wkt1.as_geodetic()->coordinate_system.axes;
  EXPECT_EQ(axes1[0].direction, AxisDirection::East);
  EXPECT_EQ(axes1[0].unit, (UnitOfMeasure{"grad", 0.01570796326794897, UnitKind::Angular}));

  // A projected CRS gives its values easting first whatever order its text lists the axes in, and its
  // axes say so; a westing or southing turns the method's value round.
  const Crs northing = read(projcs(tm_params(10, 0) + ",AXIS[\"N\",NORTH],AXIS[\"E\",EAST]"));
  EXPECT_EQ(northing.as_projected()->coordinate_system, easting_northing_metre_axes());
  EXPECT_EQ(northing.as_projected()->conversion.proj_params,
            read(projcs(tm_params(10, 0))).as_projected()->conversion.proj_params);
  const Crs southing = read(projcs(tm_params(10, 0) + ",AXIS[\"S\",SOUTH],AXIS[\"E\",EAST]"));
  EXPECT_EQ(southing.as_projected()->coordinate_system,
            planar_axes(AxisDirection::East, AxisDirection::South, unit_metre()));
  EXPECT_EQ(southing.as_projected()->conversion.proj_params.back(), (ProjParam{"axis", "esu"}));

  const Crs depth = read("VERTCRS[\"v\",VDATUM[\"d\"],CS[vertical,1],AXIS[\"depth (D)\",down,"
                         "LENGTHUNIT[\"foot\",0.3048]]]");
  const Axis& d = depth.as_vertical()->coordinate_system.axes[0];
  EXPECT_EQ(d.direction, AxisDirection::Down);
  EXPECT_EQ(d.unit, (UnitOfMeasure{"foot", 0.3048, UnitKind::Linear}));
  EXPECT_EQ(
      read("VERT_CS[\"v\",VERT_DATUM[\"d\",2005],UNIT[\"metre\",1],AXIS[\"H\",UP]]").as_vertical()->coordinate_system,
      gravity_height_metre_axes());
}

// Map axes stated in each axis's own unit read as the same axes stated with the unit beside them, for the
// model's easting and northing in metres as for axes turned, in feet, with a height, or of a method that
// turns its own values (the south-orientated Transverse Mercator counts west and south).
TEST(WktReader, MapAxesReadAlikeWhereverTheirUnitStands) {
  const std::string tm =
      "METHOD[\"Transverse Mercator\"],PARAMETER[\"Latitude of natural origin\",0],"
      "PARAMETER[\"Longitude of natural origin\",3],PARAMETER[\"Scale factor at natural origin\",0.9996],"
      "PARAMETER[\"False easting\",500000],PARAMETER[\"False northing\",0]";
  const std::string south =
      "METHOD[\"Transverse Mercator (South Orientated)\"],PARAMETER[\"Latitude of natural origin\",0],"
      "PARAMETER[\"Longitude of natural origin\",25],PARAMETER[\"Scale factor at natural origin\",1],"
      "PARAMETER[\"False easting\",0],PARAMETER[\"False northing\",0]";
  const std::string lcc =
      "METHOD[\"Lambert Conic Conformal (2SP)\"],PARAMETER[\"Latitude of false origin\",46.5],"
      "PARAMETER[\"Longitude of false origin\",3],PARAMETER[\"Latitude of 1st standard parallel\",49],"
      "PARAMETER[\"Latitude of 2nd standard parallel\",44],PARAMETER[\"Easting at false origin\",700000],"
      "PARAMETER[\"Northing at false origin\",6600000]";
  struct Axes {
    std::vector<const char*> directions;
    const char* unit;
  };
  const std::vector<Axes> stated = {
      {{"east", "north"}, "LENGTHUNIT[\"metre\",1]"},       {{"EAST", "North"}, "LENGTHUNIT[\"metre\",1]"},
      {{"north", "east"}, "LENGTHUNIT[\"metre\",1]"},       {{"west", "south"}, "LENGTHUNIT[\"metre\",1]"},
      {{"east", "south"}, "LENGTHUNIT[\"metre\",1]"},       {{"east", "north"}, "LENGTHUNIT[\"foot\",0.3048]"},
      {{"east", "north", "up"}, "LENGTHUNIT[\"metre\",1]"}, {{"east"}, "LENGTHUNIT[\"metre\",1]"},
      {{"east", "north"}, "LENGTHUNIT[\"metre\",1.0000000000000002]"},
  };
  for (const std::string& method : {tm, south, lcc}) {
    for (const Axes& axes : stated) {
      const std::string cs = "CS[Cartesian," + std::to_string(axes.directions.size()) + "]";
      std::string own;
      std::string bare;
      for (std::size_t i = 0; i < axes.directions.size(); ++i) {
        const std::string axis = ",AXIS[\"a" + std::to_string(i) + "\"," + axes.directions[i] + ",ORDER[" +
                                 std::to_string(i + 1) + "]";
        own += axis + "," + axes.unit + "]";
        bare += axis + "]";
      }
      std::string beside = axes.unit;
      beside.replace(0, beside.find('['), "UNIT");
      const std::string head = std::string("PROJCRS[\"p\",") + kBase2 + ",CONVERSION[\"c\"," + method + "]," + cs;
      const Crs in_axes = read(head + own + "]");
      const Crs apart = read(head + bare + "," + beside + "]");
      const std::string label = method.substr(0, 50) + " " + own;
      ASSERT_TRUE(in_axes.as_projected() != nullptr && apart.as_projected() != nullptr) << label;
      EXPECT_EQ(in_axes.as_projected()->coordinate_system, apart.as_projected()->coordinate_system) << label;
      EXPECT_EQ(in_axes.as_projected()->conversion, apart.as_projected()->conversion) << label;
    }
  }
  // Easting and northing in metres are the model's own axes: the south-orientated Transverse Mercator's
  // PROJ view loses the turn of its values ("+axis=wsu") that westing and southing keep.
  const std::string en = ",AXIS[\"E\",east,LENGTHUNIT[\"metre\",1]],AXIS[\"N\",north,LENGTHUNIT[\"metre\",1]]]";
  const Crs plain =
      read(std::string("PROJCRS[\"p\",") + kBase2 + ",CONVERSION[\"c\"," + lcc + "],CS[Cartesian,2]" + en);
  EXPECT_EQ(plain.as_projected()->coordinate_system, easting_northing_metre_axes());
  const Crs turned =
      read(std::string("PROJCRS[\"p\",") + kBase2 + ",CONVERSION[\"c\"," + south + "],CS[Cartesian,2]" + en);
  EXPECT_EQ(turned.as_projected()->coordinate_system, easting_northing_metre_axes());
  const auto is_axis = [](const ProjParam& p) { return p.key == "axis"; };
  EXPECT_TRUE(std::none_of(turned.as_projected()->conversion.proj_params.begin(),
                           turned.as_projected()->conversion.proj_params.end(), is_axis));
  const std::string ws = ",AXIS[\"W\",west,LENGTHUNIT[\"metre\",1]],AXIS[\"S\",south,LENGTHUNIT[\"metre\",1]]]";
  const Crs kept =
      read(std::string("PROJCRS[\"p\",") + kBase2 + ",CONVERSION[\"c\"," + south + "],CS[Cartesian,2]" + ws);
  const std::vector<ProjParam>& params = kept.as_projected()->conversion.proj_params;
  const auto axis = std::find_if(params.begin(), params.end(), is_axis);
  ASSERT_NE(axis, params.end());
  EXPECT_EQ(axis->value, "wsu");
}

// A base geographic CRS that states no axes has the model's latitude and longitude, in the angle unit it
// states beside them if any; stated, the axes read to the same, or to their own order and unit.
TEST(WktReader, BaseAxesStatedOrNot) {
  const std::string datum = "DATUM[\"d\",ELLIPSOID[\"e\",6378137,298.257222101]]";
  const std::string conversion = ",CONVERSION[\"c\",METHOD[\"Transverse Mercator\"]]]";
  const std::string degree = "ANGLEUNIT[\"degree\",0.0174532925199433]";
  const std::string grad = "ANGLEUNIT[\"grad\",0.015707963267949]";
  const UnitOfMeasure grads{"grad", 0.015707963267949, UnitKind::Angular};
  const auto lat_lon_in = [](const UnitOfMeasure& unit) {
    CoordinateSystem cs = geographic_2d_axes();
    for (Axis& axis : cs.axes) axis.unit = unit;
    return cs;
  };
  CoordinateSystem lon_lat = geographic_2d_axes();
  std::swap(lon_lat.axes[0], lon_lat.axes[1]);
  const struct {
    std::string base_rest;
    CoordinateSystem axes;
  } cases[] = {
      {"", geographic_2d_axes()},
      {",PRIMEM[\"Greenwich\",0," + degree + "]", geographic_2d_axes()},
      {"," + degree, geographic_2d_axes()},
      {",CS[ellipsoidal,2],AXIS[\"latitude\",north," + degree + "],AXIS[\"longitude\",east," + degree + "]",
       geographic_2d_axes()},
      {"," + grad, lat_lon_in(grads)},
      {",CS[ellipsoidal,2],AXIS[\"latitude\",north," + grad + "],AXIS[\"longitude\",east," + grad + "]",
       lat_lon_in(grads)},
      {",CS[ellipsoidal,2],AXIS[\"longitude\",east],AXIS[\"latitude\",north]," + degree, lon_lat},
  };
  for (const auto& c : cases) {
    const std::string text = "PROJCRS[\"p\",BASEGEOGCRS[\"b\"," + datum + c.base_rest + "]" + conversion;
    const Crs crs = read(text);
    ASSERT_NE(crs.as_projected(), nullptr) << text;
    EXPECT_EQ(crs.as_projected()->base.coordinate_system, c.axes) << text;
  }
}

// A reading reuses the token list of the thread's readings before it: after a text refused halfway, a
// text of many more tokens than the list keeps room for, and texts of other kinds, each text reads as it
// does as the first reading of a new thread, to the same WKT or the same message.
TEST(WktReader, AReadingAfterOthersIsTheFirstReadingOfAThread) {
  std::string many_members = "GEOGCRS[\"g\",ENSEMBLE[\"e\"";
  for (int i = 0; i < 9000; ++i) many_members += ",MEMBER[\"m" + std::to_string(i) + "\"]";
  many_members += ",ELLIPSOID[\"s\",6378137,298.257223563],ENSEMBLEACCURACY[2]],CS[ellipsoidal,2],"
                  "AXIS[\"lat\",north,ANGLEUNIT[\"degree\",0.0174532925199433]],"
                  "AXIS[\"lon\",east,ANGLEUNIT[\"degree\",0.0174532925199433]]]";
  const std::vector<std::string> texts = {
      projcs(tm_params(9, 0)),
      "GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,298.25",  // refused where the text ends
      many_members,
      kGeogcs,
      "GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137 298.25]]]",  // refused at the missing comma
      projcs(tm_params(15, 10000000)),
      "GEOGCS[\"\xC3\xA9\" DATUM]",
  };
  const auto outcome = [](const std::string& text) {
    auto crs = parse_wkt(text);
    if (!crs.ok()) return "refused: " + crs.error().fmt();
    auto wkt = write_wkt(*crs, 2);
    return wkt.ok() ? *wkt : "unwritten: " + wkt.error().fmt();
  };
  std::vector<std::string> first(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::thread([&] { first[i] = outcome(texts[i]); }).join();
  }
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(outcome(texts[i]), first[i]) << texts[i].substr(0, 60);
  }
  EXPECT_EQ(first[1].rfind("refused: ", 0), 0u) << first[1];
  EXPECT_EQ(first[2].rfind("refused: ", 0), std::string::npos) << first[2].substr(0, 200);
}

// A conversion whose parameters carry the names of its EPSG method is read by a table of those names; the
// same names in capitals are looked up by any spelling. Both give one conversion, for every method and each
// of its parameters (the methods that no projection computes are refused alike); a parameter no key
// stands for keeps the name it is written with.
TEST(WktReader, MethodParametersReadAlikeByTheirNamesAndInCapitals) {
  const auto text = [](const EpsgMethod& method, bool capitals) {
    std::string out = "PROJCRS[\"p\",BASEGEOGCRS[\"g\",DATUM[\"d\",ELLIPSOID[\"GRS 1980\",6378137,298.257222101]]],"
                      "CONVERSION[\"c\",METHOD[\"" + std::string(method.name) + "\"]";
    double value = 1.25;
    for (std::string_view name : epsg_method_parameters(method.code)) {
      std::string written(name);
      if (capitals) {
        for (char& ch : written) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      }
      out += ",PARAMETER[\"" + written + "\"," + std::to_string(value) + "]";
      value += 0.5;
    }
    return out + "],CS[Cartesian,2],AXIS[\"x\",east],AXIS[\"y\",north],LENGTHUNIT[\"metre\",1]]";
  };
  std::size_t compared = 0;
  for (const EpsgMethod& method : epsg_methods()) {
    if (epsg_method_parameters(method.code).empty()) continue;
    const engine::OpResult<Crs> named = parse_wkt(text(method, false));
    const engine::OpResult<Crs> capitals = parse_wkt(text(method, true));
    ASSERT_EQ(named.ok(), capitals.ok()) << method.name;
    if (!named.ok()) {
      EXPECT_EQ(named.error().fmt(), capitals.error().fmt()) << method.name;
      continue;
    }
    ASSERT_NE(named->as_projected(), nullptr) << method.name;
    // A parameter no key stands for keeps the name as written, in its case.
    const auto lowered = [](Conversion c) {
      for (ConversionParameter& p : c.parameters) {
        for (char& ch : p.name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      }
      return c;
    };
    EXPECT_EQ(lowered(named->as_projected()->conversion), lowered(capitals->as_projected()->conversion))
        << method.name;
    EXPECT_FALSE(named->as_projected()->conversion.parameters.empty()) << method.name;
    ++compared;
  }
  EXPECT_GT(compared, 40u);
}

}  // namespace
}  // namespace meridra::crs
