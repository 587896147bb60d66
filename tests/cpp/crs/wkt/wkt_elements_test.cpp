#include "crs/wkt/wkt_elements.hpp"

#include <gtest/gtest.h>

#include <forward_list>
#include <string>

#include "common/numbers.hpp"
#include "crs/builtin_figures.hpp"
#include "crs/units.hpp"
#include "engine/core/ellipsoid.hpp"
#include "engine/core/builtin_tables.hpp"
#include "crs/wkt/wkt_reader.hpp"

namespace meridra::crs {
namespace {

// The children of the single node a text holds; the documents they view are kept for the rest of the run.
WktChildren children_of(const std::string& text) {
  static std::forward_list<WktDocument> kept;
  auto document = wkt_first_node(text);
  EXPECT_TRUE(document.ok()) << text;
  if (!document.ok()) return WktChildren{};
  kept.push_front(std::move(*document));
  return kept.front().root.children;
}

// A GEOGCS's datum, its PRIMEM in the GEOGCS's own angular unit.
engine::OpResult<GeodeticDatum> geogcs_datum(const std::string& text) {
  const WktChildren children = children_of(text);
  return wkt1_datum(children, wkt_angular_unit_factor(children));
}

TEST(WktElements, Ellipsoid) {
  auto wgs = wkt_ellipsoid(children_of("ELLIPSOID[\"WGS 84\",6378137,298.257223563]"));
  ASSERT_TRUE(wgs.ok());
  EXPECT_EQ(wgs->name, "WGS 84");
  EXPECT_EQ(wgs->ellipsoid.a, 6378137);
  EXPECT_EQ(wgs->ellipsoid.literal_rf, 298.257223563);
  for (const char* sphere : {"ELLIPSOID[\"s\",6371000,0]", "SPHEROID[\"s\",6371000]"}) {
    auto e = wkt_ellipsoid(children_of(sphere));
    ASSERT_TRUE(e.ok()) << sphere;
    EXPECT_EQ(e->ellipsoid.es, 0);
    EXPECT_EQ(e->ellipsoid.b, 6371000);
  }
  auto no_number = wkt_ellipsoid(children_of("ELLIPSOID[\"x\"]"));
  ASSERT_FALSE(no_number.ok());
  EXPECT_EQ(no_number.error().kind(), engine::OpErrorKind::InvalidSyntax);
  auto negative = wkt_ellipsoid(children_of("ELLIPSOID[\"x\",-1,300]"));
  ASSERT_FALSE(negative.ok());
  EXPECT_EQ(negative.error().kind(), engine::OpErrorKind::IllegalArgValue);
}

// The engine's figures of a reciprocal flattening are taken ready made where a text states their numbers:
// each must be the figure its numbers make, as are those of numbers a millimetre off and of a semi-major
// axis stated in kilometres.
TEST(WktElements, EllipsoidOfATableFigureIsTheFigureItsNumbersMake) {
  std::size_t figures = 0;
  for (const engine::EllipsoidDef& row : engine::ellipsoid_table()) {
    if (!row.shape.starts_with("rf=")) continue;
    ++figures;
    const std::string a(row.major.substr(2));
    const std::string rf(row.shape.substr(3));
    const double a_value = *common::parse_double(a);
    const double rf_value = *common::parse_double(rf);
    const std::string off = common::format_shortest(a_value + 0.001);
    const std::string km = common::format_shortest(a_value / 1000);
    const struct {
      std::string text;
      double a;
    } cases[] = {
        {"ELLIPSOID[\"e\"," + a + "," + rf + "]", a_value},
        {"SPHEROID[\"e\"," + a + "," + rf + "]", a_value},
        {"ELLIPSOID[\"e\"," + off + "," + rf + "]", *common::parse_double(off)},
        {"ELLIPSOID[\"e\"," + km + "," + rf + ",LENGTHUNIT[\"kilometre\",1000]]", *common::parse_double(km) * 1000},
    };
    for (const auto& c : cases) {
      auto read = wkt_ellipsoid(children_of(c.text));
      auto made = engine::Ellipsoid::from_a_rf(c.a, rf_value);
      ASSERT_TRUE(read.ok() && made.ok()) << c.text;
      EXPECT_EQ(read->ellipsoid, *made) << c.text;
      EXPECT_EQ(read->ellipsoid.literal_rf, rf_value) << c.text;
    }
  }
  EXPECT_GT(figures, 30u);
}

TEST(WktElements, NameTables) {
  EXPECT_EQ(ellipsoid_alias("WGS 84"), "WGS84");
  EXPECT_EQ(ellipsoid_alias("Clarke 1880 (IGN)"), "clrk80ign");
  EXPECT_EQ(ellipsoid_alias("International 1924"), "intl");
  EXPECT_EQ(ellipsoid_alias("Clarke 1866"), std::nullopt);
  EXPECT_EQ(ellipsoid_alias(" WGS84"), std::nullopt);
  // WGS 84's own name in every spelling; a realization's name names the realization, and a name with the
  // words in it another datum.
  for (const char* name : {"World Geodetic System 1984 ensemble", "World Geodetic System 1984", "D_WGS_1984",
                           "WGS_1984", "WGS 84", "wgs84", "WGS 1984"}) {
    EXPECT_TRUE(is_wgs84_name(name)) << name;
  }
  for (const char* name : {"World Geodetic System 1984 (G1762)", "WGS 84 (Transit)", "WGS84 shifted",
                           "World Geodetic System 1972", "My WGS 84"}) {
    EXPECT_FALSE(is_wgs84_name(name)) << name;
  }
}

TEST(WktElements, Wkt1DatumShiftsAndWgs84) {
  struct Case {
    const char* datum;
    bool keyword;
    std::optional<Towgs84> shift;
  };
  const Case cases[] = {
      {"DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]]", true, Towgs84::three(0, 0, 0)},
      {"DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563],TOWGS84[0,0,0]]", false,
       Towgs84::three(0, 0, 0)},
      {"DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563],TOWGS84[1,2,3]]", false,
       Towgs84::three(1, 2, 3)},
      {"DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563],TOWGS84[1,2]]", true, Towgs84::three(0, 0, 0)},
      {"DATUM[\"OSGB 1936\",SPHEROID[\"Airy 1830\",6377563.396,299.3249646],TOWGS84[1,2]]", false, std::nullopt},
      {"DATUM[\"x\",SPHEROID[\"Airy 1830\",6377563.396,299.3249646],TOWGS84[1,2,3,4,5,6,7,8]]", false,
       Towgs84::seven(1, 2, 3, 4, 5, 6, 7)},
      {"DATUM[\"x\",SPHEROID[\"Airy 1830\",6377563.396,299.3249646],TOWGS84[0,0,0,0,0,0,0]]", false,
       Towgs84::seven(0, 0, 0, 0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    auto datum = geogcs_datum((std::string("GEOGCS[\"g\",") + c.datum + "]"));
    ASSERT_TRUE(datum.ok()) << c.datum;
    EXPECT_EQ(datum->datum_keyword.has_value(), c.keyword) << c.datum;
    EXPECT_EQ(datum->towgs84, c.shift) << c.datum;
  }
  auto missing = geogcs_datum(("GEOGCS[\"g\",PRIMEM[\"Greenwich\",0]]"));
  EXPECT_FALSE(missing.ok());
  EXPECT_FALSE(geogcs_datum(("GEOGCS[\"g\",DATUM[\"d\"]]")).ok());
}

// WKT1 states the prime meridian in the GEOGCS's unit, but ESRI writes it in degrees whatever the unit:
// Paris is 2.5969213 grads, 2.33722917 degrees (2.5969213 x 0.9), and either reads as Paris; any other
// value is in the unit. The engine's own longitude of Paris (2d20'14.025", as the WKT of "+pm=paris" states
// it) is the engine's meridian "paris". A GEOCCS, whose unit is a length, states it in degrees.
TEST(WktElements, PrimeMeridianUnits) {
  const double paris = 2.5969213 * 0.9 * kDegToRad;
  for (const char* primem : {"PRIMEM[\"Paris\",2.5969213]", "PRIMEM[\"Paris\",2.33722917]",
                             "PRIMEM[\"Paris\",2.3372291666666665]", "PRIMEM[\"paris\",2.3372291666666665]"}) {
    auto grads = geogcs_datum(std::string("GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,300]],") + primem +
                              ",UNIT[\"Grad\",0.01570796326794897]]");
    ASSERT_TRUE(grads.ok());
    const bool engines = std::string_view(primem).find("2.3372291666") != std::string_view::npos;
    EXPECT_EQ(grads->prime_meridian.name, engines ? "paris" : "Paris") << primem;
    EXPECT_NEAR(grads->prime_meridian.longitude, paris, 1e-9) << primem;
  }
  // A keyword's name with another longitude is that longitude, under a name the operations do not take for
  // the keyword's meridian: PRIMEM["paris",2.5] was computed at Paris's 2.337 degrees, 18 km away.
  for (const char* name : {"paris", "Paris", "PARIS"}) {
    auto elsewhere = geogcs_datum(std::string("GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,300]],PRIMEM[\"") + name +
                                  "\",2.5],UNIT[\"degree\",0.0174532925199433]]");
    ASSERT_TRUE(elsewhere.ok());
    EXPECT_EQ(elsewhere->prime_meridian.longitude, 2.5 * kDegToRad);
    EXPECT_EQ(engine::prime_meridian_by_name(elsewhere->prime_meridian.name), nullptr) << name;
  }
  auto other = geogcs_datum("GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,300]],PRIMEM[\"p\",2.3],UNIT["
                            "\"grad\",0.015707963267949]]");
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(other->prime_meridian.longitude, 2.3 * 0.015707963267949);
  auto geoccs = parse_wkt("GEOCCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378249.2,293.4660212936269]],"
                          "PRIMEM[\"Paris\",2.33722917],UNIT[\"metre\",1]]");
  ASSERT_TRUE(geoccs.ok());
  EXPECT_NEAR(geoccs->as_geodetic()->datum.prime_meridian.longitude, paris, 1e-9);
  auto degrees = geogcs_datum(("GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,300]],PRIMEM[\"Paris\",2]]"));
  ASSERT_TRUE(degrees.ok());
  EXPECT_EQ(degrees->prime_meridian.longitude, 2 * kDegToRad);
  // WKT2: the PRIMEM's own unit counts, not the axes'.
  auto own = wkt2_geodetic_datum(children_of(
      "GEOGCRS[\"g\",DATUM[\"d\",ELLIPSOID[\"s\",1,300]],PRIMEM[\"p\",100,ANGLEUNIT[\"grad\",0.5]],"
      "ANGLEUNIT[\"x\",7]]"));
  ASSERT_TRUE(own.ok());
  EXPECT_EQ(own->prime_meridian.longitude, 50);
  auto none = wkt2_geodetic_datum(children_of("GEOGCRS[\"g\",DATUM[\"d\",ELLIPSOID[\"s\",1,300]],ANGLEUNIT[\"x\",7]]"));
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->prime_meridian, PrimeMeridian::greenwich());
}

// Keywords are set only for the engine's built-in figures and datums, so PROJ texts written from them read
// back: the ellipsoid's by the figure the text states, whatever its name, except a figure named "unknown".
TEST(WktElements, Wkt2KeywordsOnlyForBuiltInFigures) {
  struct Case {
    const char* datum;
    std::optional<std::string> ellps;
    std::optional<std::string> datum_kw;
  };
  const Case cases[] = {
      {"DATUM[\"North American Datum 1927\",ELLIPSOID[\"Clarke 1866\",6378206.4,294.978698213898]]", "clrk66",
       std::nullopt},
      {"DATUM[\"NAD27\",ELLIPSOID[\"clrk66\",6378206.4,294.978698213898]]", "clrk66", "NAD27"},
      {"DATUM[\"My datum\",ELLIPSOID[\"GRS 1980\",6378137,298.257222101]]", "GRS80", std::nullopt},
      {"DATUM[\"World Geodetic System 1984\",ELLIPSOID[\"WGS 84\",6378137,298.257223563]]", "WGS84", "WGS84"},
      // Of the two keywords of one figure, a name keeps its own; another name takes the table's first.
      {"DATUM[\"d\",ELLIPSOID[\"WGS66\",6378145,298.25]]", "WGS66", std::nullopt},
      {"DATUM[\"d\",ELLIPSOID[\"NWL 9D\",6378145,298.25]]", "NWL9D", std::nullopt},
      // A name is a name: a figure a millimetre off, or with other numbers, has no keyword.
      {"DATUM[\"d\",ELLIPSOID[\"Clarke 1866\",6378206.401,294.978698213898]]", std::nullopt, std::nullopt},
      {"DATUM[\"d\",ELLIPSOID[\"Bessel 1841\",6377397.155,299.15]]", std::nullopt, std::nullopt},
      // A figure of no name reads back as the PROJ text that stated its numbers without a keyword.
      {"DATUM[\"d\",ELLIPSOID[\"unknown\",6378206.4,294.978698213898]]", std::nullopt, std::nullopt},
      // A datum keyword also names its figure: on another ellipsoid it would change the figure.
      {"DATUM[\"NAD27\",ELLIPSOID[\"GRS 1980\",6378137,298.257222101]]", "GRS80", std::nullopt},
      {"DATUM[\"NAD83\",ELLIPSOID[\"s\",6378137,298.257222101]]", "GRS80", "NAD83"},
      {"DATUM[\"NAD83\",ELLIPSOID[\"s\",6378137,298.257223563]]", "WGS84", std::nullopt},
  };
  for (const Case& c : cases) {
    auto datum = wkt2_geodetic_datum(children_of(std::string("GEOGCRS[\"g\",") + c.datum + "]"));
    ASSERT_TRUE(datum.ok()) << c.datum;
    EXPECT_EQ(datum->ellipsoid_keyword, c.ellps) << c.datum;
    EXPECT_EQ(datum->datum_keyword, c.datum_kw) << c.datum;
    EXPECT_TRUE(datum->ellipsoid_name.has_value());
  }
  // WKT1 names the same built-in figures and datums.
  auto airy = geogcs_datum(("GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"airy\",6377563.396,299.3249646]]]"));
  ASSERT_TRUE(airy.ok());
  EXPECT_EQ(airy->ellipsoid_keyword, "airy");
  auto nad83 = geogcs_datum(("GEOGCS[\"g\",DATUM[\"NAD83\",SPHEROID[\"GRS80\",6378137,298.257222101]]]"));
  ASSERT_TRUE(nad83.ok());
  EXPECT_EQ(nad83->datum_keyword, "NAD83");
  auto wkt1 = geogcs_datum(("GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"Clarke 1866\",6378206.4,294.97]]]"));
  ASSERT_TRUE(wkt1.ok());
  EXPECT_EQ(wkt1->ellipsoid_keyword, std::nullopt);
}

// A datum whose ellipsoid is named by a keyword of the engine's table takes the keyword where its figure is
// the table's, for every row of the table, and not where its semi-major axis is a millimetre off.
TEST(WktElements, EveryTableFigureTakesItsKeyword) {
  std::size_t read = 0;
  for (const engine::EllipsoidDef& def : engine::ellipsoid_table()) {
    const engine::OpResult<engine::Ellipsoid> named = engine::Ellipsoid::named(def.name);
    ASSERT_TRUE(named.ok()) << def.name;
    const double rf = named->es == 0 ? 0 : named->defining_rf();
    for (const double off : {0.0, 0.001}) {
      const std::string text = "GEOGCRS[\"g\",DATUM[\"d\",ELLIPSOID[\"" + std::string(def.name) + "\"," +
                               common::format_shortest(named->a + off) + "," + common::format_shortest(rf) + "]]]";
      const engine::OpResult<GeodeticDatum> datum = wkt2_geodetic_datum(children_of(text));
      ASSERT_TRUE(datum.ok()) << text;
      if (off != 0) {
        EXPECT_EQ(datum->ellipsoid_keyword, std::nullopt) << text;
        continue;
      }
      ASSERT_TRUE(datum->ellipsoid_keyword.has_value()) << text;
      // The keyword taken (the name, or the table's alias of it) stands for the figure the text states.
      const engine::OpResult<engine::Ellipsoid> kept = engine::Ellipsoid::named(*datum->ellipsoid_keyword);
      ASSERT_TRUE(kept.ok()) << text;
      EXPECT_NEAR(kept->a, named->a, 1e-4) << text;
      EXPECT_NEAR(kept->es, named->es, 1e-11) << text;
      ++read;
    }
  }
  EXPECT_GE(read, 40u);
}

TEST(WktElements, EnsembleIdentifierUsage) {
  auto ensemble = wkt2_geodetic_datum(children_of(
      "GEOGCRS[\"g\",ENSEMBLE[\"World Geodetic System 1984 ensemble\",MEMBER[\"a\",ID[\"EPSG\",1166]],MEMBER[\"b\"],"
      "MEMBER[ID[\"EPSG\",1152]],MEMBER[\"d\",ID[\"EPSG\",1153]],"
      "ELLIPSOID[\"WGS 84\",6378137,298.257223563],ENSEMBLEACCURACY[2.0]]]"));
  ASSERT_TRUE(ensemble.ok());
  ASSERT_TRUE(ensemble->ensemble.has_value());
  // Each member keeps its own identifier, a member of a name alone has none, and one of an identifier
  // alone is "unknown" by name.
  const EnsembleMembers& members = ensemble->ensemble->members;
  ASSERT_EQ(members.size(), 4u);
  EXPECT_EQ(members[0], (EnsembleMembers::Entry{"a", Identifier{"EPSG", "1166"}}));
  EXPECT_EQ(members[1], (EnsembleMembers::Entry{"b", std::nullopt}));
  EXPECT_EQ(members[2], (EnsembleMembers::Entry{"unknown", Identifier{"EPSG", "1152"}}));
  EXPECT_EQ(members[3], (EnsembleMembers::Entry{"d", Identifier{"EPSG", "1153"}}));
  EXPECT_EQ(ensemble->ensemble->accuracy, 2);
  EXPECT_EQ(ensemble->datum_keyword, "WGS84");
  // Members as other writers give them: keywords in any case, round brackets, a quote doubled in a name,
  // a value that is no name. Each reads as its name and identifier say, in the order written.
  auto written = wkt2_geodetic_datum(children_of(
      "GEOGCRS[\"g\",Ensemble[\"e\",member[\"a\"],Member(\"b \"\"c\"\"\"),MEMBER[\"d\",id[\"EPSG\",7]],"
      "MEMBER[\"\"],MEMBER[w],MEMBER[\"f\"],Ellipsoid[\"WGS 84\",6378137,298.257223563]]]"));
  ASSERT_TRUE(written.ok()) << written.error().fmt();
  const EnsembleMembers& as_written = written->ensemble->members;
  const std::vector<EnsembleMembers::Entry> expected = {
      {"a", std::nullopt}, {"b \"c\"", std::nullopt}, {"d", Identifier{"EPSG", "7"}},
      {"", std::nullopt},  {"unknown", std::nullopt},   {"f", std::nullopt}};
  ASSERT_EQ(as_written.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(as_written[i], expected[i]) << i;
  EXPECT_FALSE(wkt2_geodetic_datum(children_of("GEOGCRS[\"g\",ENSEMBLE[\"e\",ELLIPSOID[\"s\"]]]")).ok());

  EXPECT_EQ(wkt_identifier(children_of("X[ID[\"EPSG\",4326],ID[\"EPSG\",1]]")), (Identifier{"EPSG", "4326"}));
  EXPECT_EQ(wkt_identifier(children_of("X[AUTHORITY[\"EPSG\",\"4326\"]]")), (Identifier{"EPSG", "4326"}));
  EXPECT_EQ(wkt_identifier(children_of("X[ID[\"EPSG\",1.5]]")), (Identifier{"EPSG", "1.5"}));
  EXPECT_EQ(wkt_identifier(children_of("X[ID[\"EPSG\"]]")), std::nullopt);

  auto usage = wkt_usage(children_of(
      "X[USAGE[SCOPE[\"s\"],AREA[\"a\"],BBOX[-90,-180,90,180]],USAGE[SCOPE[\"t\"],BBOX[1,2,3,4]]]"));
  ASSERT_TRUE(usage.has_value());
  EXPECT_EQ(usage->scope, "s");
  EXPECT_EQ(usage->area, "a");
  EXPECT_EQ(usage->west, -180);
  EXPECT_EQ(usage->north, 90);
  EXPECT_EQ(wkt_usage(children_of("X[USAGE[SCOPE[\"s\"],AREA[\"a\"]]]")), std::nullopt);
  EXPECT_EQ(wkt_usage(children_of("X[USAGE[BBOX[1,2,3]]]")), std::nullopt);
}

// A UNIT is a length where a word of a length unit stands anywhere in its name, in any case and whatever
// stands around it, or where its name is a keyword of the linear unit table; an angle unit's name is none.
TEST(WktElements, UnitNamesALength) {
  struct Case {
    const char* name;
    bool length;
  };
  const Case cases[] = {
      {"metre", true},        {"Meter", true},          {"kilometre", true},     {"US survey foot", true},
      {"Foot_US", true},      {"feet", true},           {"British yard (Sears 1922)", true},
      {"Gunter chain", true}, {"Clarke's link", true},  {"Statute mile", true},  {"fathom", true},
      {"INCH", true},         {"  metre  ", true},      {"xmetrex", true},       {"km", true},
      {"us-ft", true},        {"ind-ch", true},         {"M", true},             {"degree", false},
      {"Degree", false},      {"radian", false},        {"grad", false},         {"arc-second", false},
      {"microradian", false}, {"", false},              {"metr", false},         {"mil", false},
      {"fee", false},         {"inc", false},           {"lin", false},          {"chai", false},
      {"yar", false},         {"fatho", false},         {"kmx", false},
  };
  for (const Case& c : cases) EXPECT_EQ(wkt_unit_names_a_length(c.name), c.length) << c.name;
}

// The linear unit of a projected CRS: an axis's own LENGTHUNIT first (the first axis that states one), then
// that of the CS, then the CRS's UNIT, wherever each stands among the children.
TEST(WktElements, ProjectedLinearUnitByWhereItIsStated) {
  struct Case {
    const char* children;
    const char* name;
    double factor;
  };
  const Case cases[] = {
      {"UNIT[\"foot\",0.3048],CS[Cartesian,2,LENGTHUNIT[\"yard\",0.9144]],AXIS[\"E\",east,LENGTHUNIT[\"km\",1000]]",
       "km", 1000},
      {"AXIS[\"E\",east],AXIS[\"N\",north,LENGTHUNIT[\"km\",1000]],UNIT[\"foot\",0.3048]", "km", 1000},
      {"AXIS[\"E\",east],AXIS[\"N\",north],CS[Cartesian,2,LENGTHUNIT[\"yard\",0.9144]],UNIT[\"foot\",0.3048]",
       "yard", 0.9144},
      {"UNIT[\"foot\",0.3048],CS[Cartesian,2],AXIS[\"E\",east],AXIS[\"N\",north]", "foot", 0.3048},
      {"UNIT[\"foot\",0.3048],UNIT[\"yard\",0.9144]", "foot", 0.3048},
      {"CS[Cartesian,2,LENGTHUNIT[\"yard\",0.9144]],CS[Cartesian,2,LENGTHUNIT[\"km\",1000]]", "yard", 0.9144},
      {"AXIS[\"E\",east],AXIS[\"N\",north]", "metre", 1},
      {"UNIT[\"US survey foot\"]", "US survey foot", 1},
  };
  for (const Case& c : cases) {
    const WktLinearUnit unit = wkt_projected_linear_unit(children_of(std::string("PROJCS[\"p\",") + c.children + "]"));
    EXPECT_EQ(unit.name, c.name) << c.children;
    EXPECT_EQ(unit.factor, c.factor) << c.children;
  }
}

}  // namespace
}  // namespace meridra::crs

namespace meridra::crs {
namespace {

// A WKT2 geodetic CRS's datum is its first TRF, GEODETICDATUM or DATUM, an ENSEMBLE only where it states none,
// and its prime meridian its first PRIMEM, wherever each stands among the children.
TEST(WktElements, Wkt2DatumFirstOfEachWhereverItStands) {
  const std::string ellipsoid = "ELLIPSOID[\"e\",6378137,298.257223563]";
  const std::string ensemble = "ENSEMBLE[\"n\",MEMBER[\"m1\"],MEMBER[\"m2\"]," + ellipsoid + ",ENSEMBLEACCURACY[2]]";
  struct Case {
    std::string children;
    const char* datum;
    bool ensemble;
    const char* meridian;
  };
  const Case cases[] = {
      {"PRIMEM[\"Paris\",2.5],DATUM[\"d1\"," + ellipsoid + "],PRIMEM[\"Other\",3]", "d1", false, "Paris"},
      {ensemble + ",TRF[\"d1\"," + ellipsoid + "],DATUM[\"d2\"," + ellipsoid + "]", "d1", false, "Greenwich"},
      {"GEODETICDATUM[\"d2\"," + ellipsoid + "]," + ensemble + ",PRIMEM[\"Paris\",2.5]", "d2", false, "Paris"},
      {"PRIMEM[\"Paris\",2.5]," + ensemble + ",PRIMEM[\"Other\",3]", "n", true, "Paris"},
  };
  for (const Case& c : cases) {
    auto datum = wkt2_geodetic_datum(children_of("BASEGEOGCRS[\"b\"," + c.children + "]"));
    ASSERT_TRUE(datum.ok()) << c.children;
    EXPECT_EQ(datum->name, c.datum) << c.children;
    EXPECT_EQ(datum->ensemble.has_value(), c.ensemble) << c.children;
    EXPECT_EQ(datum->prime_meridian.name, c.meridian) << c.children;
  }
  auto none = wkt2_geodetic_datum(children_of("BASEGEOGCRS[\"b\",PRIMEM[\"Paris\",2.5]]"));
  ASSERT_FALSE(none.ok());
  EXPECT_NE(none.error().message().find("DATUM or ENSEMBLE"), std::string::npos) << none.error().message();
}

// A PROJCRS's base, conversion, identifier and usage are the first of each among its children, wherever
// they stand; a later one of the same keyword is not looked at.
TEST(WktElements, ProjcrsFirstOfEachWhereverItStands) {
  const std::string base = "BASEGEOGCRS[\"b1\",DATUM[\"d\",ELLIPSOID[\"e\",6378137,298.257223563]]]";
  const std::string conversion =
      "CONVERSION[\"c1\",METHOD[\"Transverse Mercator\"],PARAMETER[\"Longitude of natural origin\",3,"
      "ANGLEUNIT[\"degree\",0.0174532925199433]],PARAMETER[\"Scale factor at natural origin\",0.9996,"
      "SCALEUNIT[\"unity\",1]],PARAMETER[\"False easting\",500000,LENGTHUNIT[\"metre\",1]]]";
  const std::string usage = "USAGE[SCOPE[\"s1\"],AREA[\"a1\"],BBOX[1,2,3,4]]";
  const std::string text = "PROJCRS[\"p\",ID[\"X\",1]," + usage + "," + conversion + "," + base +
                           ",BASEGEOGCRS[\"b2\",DATUM[\"d\",ELLIPSOID[\"e\",6378137,300]]],CONVERSION[\"c2\","
                           "METHOD[\"Mercator (variant A)\"]],USAGE[SCOPE[\"s2\"],AREA[\"a2\"],BBOX[5,6,7,8]],"
                           "CS[Cartesian,2],AXIS[\"E\",east],AXIS[\"N\",north],LENGTHUNIT[\"metre\",1],ID[\"Y\",2]]";
  auto crs = parse_wkt(text);
  ASSERT_TRUE(crs.ok()) << crs.error().message();
  const ProjectedCrs* projected = crs->as_projected();
  ASSERT_NE(projected, nullptr);
  EXPECT_EQ(projected->base.name, "b1");
  EXPECT_EQ(projected->base.datum.ellipsoid.literal_rf, 298.257223563);
  // The first CONVERSION's transverse Mercator (a UTM zone here), not the second's Mercator.
  EXPECT_TRUE(projected->conversion.method == "tmerc" || projected->conversion.method == "utm")
      << projected->conversion.method;
  ASSERT_TRUE(projected->identifier.has_value());
  EXPECT_EQ(*projected->identifier, (Identifier{"X", "1"}));
  ASSERT_TRUE(projected->usage.has_value());
  EXPECT_EQ(projected->usage->scope, "s1");
  EXPECT_EQ(projected->usage->area, "a1");
  EXPECT_EQ(projected->usage->south, 1);
  EXPECT_EQ(projected->usage->east, 4);
}

}  // namespace
}  // namespace meridra::crs
