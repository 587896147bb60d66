#include "crs/wkt/wkt_writer_elements.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "crs/wkt/wkt_text.hpp"

namespace meridra::crs {
namespace {

engine::Ellipsoid ellipsoid_a_rf(double a, double rf) {
  auto e = engine::Ellipsoid::from_a_rf(a, rf);
  EXPECT_TRUE(e.ok());
  return *e;
}

TEST(WktWriterElements, NumbersAndQuoting) {
  const std::pair<double, const char*> numbers[] = {
      {6378137, "6378137"},  {-0.0, "0"}, {1e15, "1000000000000000"}, {1e-7, "0.0000001"},
      {298.257223563, "298.257223563"}, {-3, "-3"}, {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"}, {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const auto& [value, text] : numbers) EXPECT_EQ(wkt_number_text(value), text);
  EXPECT_EQ(wkt_quoted("a \"b\" \\ \xC3\xA9]"), "\"a \"\"b\"\" \\ \xC3\xA9]\"");
}

// A node opens after what the text already holds, with its name quoted whether or not the name holds quotes
// (written by another way when it does) and whatever bytes it holds.
TEST(WktWriterElements, NodeOpeningsAppend) {
  const std::string_view names[] = {"WGS 84", "", "\"", "a \"b\" c\"", "Between 6\xC2\xB0""E", "x]\\,"};
  for (const std::string_view name : names) {
    for (const std::size_t depth : {0u, 3u}) {
      std::string quoted = "\"";
      for (const char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
      quoted += '"';
      std::string out = "BEFORE,\n";
      open_wkt_node(out, depth, "MEMBER", name);
      EXPECT_EQ(out, "BEFORE,\n" + std::string(depth * 4, ' ') + "MEMBER[" + quoted) << name << " at " << depth;
    }
  }
}

TEST(WktWriterElements, IdentifierCodes) {
  const std::pair<const char*, const char*> codes[] = {
      {"4326", "ID[\"EPSG\",4326]"},
      {"+0042", "ID[\"EPSG\",+0042]"},
      {"9223372036854775808", "ID[\"EPSG\",\"9223372036854775808\"]"},
      {"-", "ID[\"EPSG\",\"-\"]"},
      {"", "ID[\"EPSG\",\"\"]"},
      {"IGNF:x\"", "ID[\"EPSG\",\"IGNF:x\"\"\"]"},
  };
  for (const auto& [code, text] : codes) EXPECT_EQ(write_id(Identifier{"EPSG", code}, 0), text);
}

TEST(WktWriterElements, UsageDefaults) {
  EXPECT_EQ(write_usage(Usage{std::nullopt, std::nullopt, -180, -90, 180, 90}, 1),
            "    USAGE[\n"
            "        SCOPE[\"Geodesy\"],\n"
            "        AREA[\"World\"],\n"
            "        BBOX[-90,-180,90,180]]");
}

TEST(WktWriterElements, DatumNames) {
  GeodeticDatum wgs;
  wgs.ellipsoid = ellipsoid_a_rf(6378137, 298.257223563);
  wgs.datum_keyword = "WGS84";
  wgs.name = "WGS84";
  EXPECT_EQ(write_datum(wgs, 1),
            "    DATUM[\"World Geodetic System 1984\",\n"
            "        ELLIPSOID[\"WGS 84\",6378137,298.257223563,\n"
            "            LENGTHUNIT[\"metre\",1]]]");

  GeodeticDatum grs;
  grs.ellipsoid = ellipsoid_a_rf(6378137, 298.257222101);
  grs.ellipsoid_keyword = "GRS80";
  grs.name = "Mine";
  EXPECT_EQ(write_datum(grs, 0),
            "DATUM[\"Mine\",\n"
            "    ELLIPSOID[\"GRS80\",6378137,298.257222101,\n"
            "        LENGTHUNIT[\"metre\",1]]]");

  // Each datum is written under its own name: a realization of WGS 84, a datum named after it on another
  // figure (whose ellipsoid is not called WGS 84 either), WGS 84 as GDAL spells it. Only the built-in datum
  // named by its keyword is written as the dataset's WGS 84.
  for (const char* name : {"World Geodetic System 1984 (G1762)", "WGS84 shifted", "WGS_1984"}) {
    GeodeticDatum named = wgs;
    named.name = name;
    if (std::string_view(name) != "WGS_1984") named.datum_keyword.reset();
    EXPECT_EQ(datum_wkt_name(named), name);
    EXPECT_NE(write_datum(named, 0).find("DATUM[\"" + std::string(name) + "\""), std::string::npos);
  }
  GeodeticDatum shifted;
  shifted.ellipsoid = ellipsoid_a_rf(6378388, 297);
  shifted.name = "WGS84 shifted";
  EXPECT_EQ(ellipsoid_wkt_name(shifted), "unknown");
  shifted.name = "";
  EXPECT_EQ(datum_wkt_name(shifted), "unknown");

  // A datum on the WGS 84 figure keeps its own name; only the ellipsoid is called WGS 84.
  GeodeticDatum mine = wgs;
  mine.datum_keyword.reset();
  mine.name = "My datum";
  EXPECT_FALSE(datum_is_wgs84(mine));
  EXPECT_EQ(ellipsoid_wkt_name(mine), "WGS 84");
  EXPECT_NE(write_datum(mine, 0).find("DATUM[\"My datum\""), std::string::npos);

  GeodeticDatum sphere;
  auto s = engine::Ellipsoid::sphere(6371000);
  ASSERT_TRUE(s.ok());
  sphere.ellipsoid = *s;
  sphere.ellipsoid.literal_rf = 123;
  EXPECT_EQ(inverse_flattening_text(sphere.ellipsoid), "0");
  // A flattening too small for its inverse to be finite is written as the sphere it is, never "inf".
  auto flat = engine::Ellipsoid::from_a_f(6378137, 1e-320);
  ASSERT_TRUE(flat.ok());
  ASSERT_GT(flat->es, 0);
  EXPECT_EQ(inverse_flattening_text(*flat), "0");
  EXPECT_EQ(inverse_flattening_text(*engine::Ellipsoid::from_a_f(6378137, 0.5)), "2");
  // The figure as defined, as the PROJ writer gives it: a stated 300 (not 300.00000000000307), and a / (a - b)
  // for Clarke 1880 (IGN), defined by a and b (not 293.4660212936265 by way of the eccentricity).
  EXPECT_EQ(inverse_flattening_text(*engine::Ellipsoid::from_a_rf(6378137, 300)), "300");
  EXPECT_EQ(inverse_flattening_text(*engine::Ellipsoid::from_a_b(6378249.2, 6356515)), "293.4660212936269");
  EXPECT_EQ(ellipsoid_wkt_name(sphere), "unknown");
  EXPECT_EQ(write_datum(sphere, 0).substr(0, 17), "DATUM[\"unknown\",\n");
}

TEST(WktWriterElements, EnsembleAccuracy) {
  DatumEnsemble e;
  e.name = "E";
  e.members = {{"m1", Identifier{"EPSG", "1"}}, {"m2", std::nullopt}};
  e.accuracy = 2;
  EXPECT_EQ(write_ensemble(e, 0),
            "ENSEMBLE[\"E\",\n"
            "    MEMBER[\"m1\"],\n"
            "    MEMBER[\"m2\"],\n"
            "    ENSEMBLEACCURACY[2.0]]");
  e.members.clear();
  e.accuracy = 0.5;
  e.ellipsoid_name = "WGS 84";
  e.a = 6378137;
  e.rf = 298.257223563;
  EXPECT_EQ(write_ensemble(e, 0),
            "ENSEMBLE[\"E\",\n"
            "    ELLIPSOID[\"WGS 84\",6378137,298.257223563,\n"
            "        LENGTHUNIT[\"metre\",1]],\n"
            "    ENSEMBLEACCURACY[0.5]]");
}

// The real prime meridian is written, in degrees, under the dataset's name: an engine keyword is written as
// the dataset names its meridian, any other name as it is.
TEST(WktWriterElements, PrimeMeridian) {
  EXPECT_EQ(write_prime_meridian(PrimeMeridian::greenwich(), 0),
            "PRIMEM[\"Greenwich\",0,\n    ANGLEUNIT[\"degree\",0.0174532925199433]]");
  EXPECT_EQ(write_prime_meridian(PrimeMeridian{"paris", 2.5 * kDegToRad}, 0),
            "PRIMEM[\"Paris\",2.5,\n    ANGLEUNIT[\"degree\",0.0174532925199433]]");
  EXPECT_EQ(prime_meridian_wkt_name(PrimeMeridian{"copenhagen", 0.2}), "Copenhagen");
  EXPECT_EQ(prime_meridian_wkt_name(PrimeMeridian{"Paris RGS", 0.04}), "Paris RGS");
  EXPECT_EQ(prime_meridian_wkt_name(PrimeMeridian{"Paris", 0.04}), "Paris");
  EXPECT_EQ(prime_meridian_wkt_name(PrimeMeridian{"", 0.04}), "unknown");
}

TEST(WktWriterElements, Conversions) {
  Conversion south{"Transverse Mercator", "utm", {}, {{"zone", "32"}, {"south", std::nullopt}}};
  const std::string text = write_conversion(south, 0, "CONVERSION");
  EXPECT_EQ(text.substr(0, 26), "CONVERSION[\"UTM zone 32S\",");
  EXPECT_NE(text.find("PARAMETER[\"Longitude of natural origin\",9,"), std::string::npos);
  EXPECT_NE(text.find("PARAMETER[\"False northing\",10000000,"), std::string::npos);

  Conversion bad_zone{"Transverse Mercator", "utm", {}, {{"zone", "abc"}}};
  const std::string bad = write_conversion(bad_zone, 0, "CONVERSION");
  EXPECT_EQ(bad.substr(0, 27), "CONVERSION[\"UTM zone abcN\",");
  EXPECT_NE(bad.find("PARAMETER[\"Longitude of natural origin\",-183,"), std::string::npos);

  // Values that are not finite numbers are left out, never written as 0 or "inf".
  Conversion from_proj{"", "tmerc", {}, {{"lat_0", "52"}, {"lon_0", std::nullopt}, {"x_0", "abc"}, {"y_0", "inf"}}};
  EXPECT_EQ(write_conversion(from_proj, 0, "DERIVINGCONVERSION"),
            "DERIVINGCONVERSION[\"tmerc\",\n"
            "    METHOD[\"Transverse Mercator\",\n"
            "        ID[\"EPSG\",9807]],\n"
            "    PARAMETER[\"Latitude of natural origin\",52,\n"
            "        ANGLEUNIT[\"degree\",0.0174532925199433],\n"
            "        ID[\"EPSG\",8801]]]");

  Conversion unknown{"Weird", "weird", {ConversionParameter::make("Odd", 1.5, unit_unity())}, {}};
  EXPECT_EQ(write_conversion(unknown, 0, "CONVERSION"),
            "CONVERSION[\"Weird\",\n"
            "    METHOD[\"Weird\"],\n"
            "    PARAMETER[\"Odd\",1.5,\n"
            "        SCALEUNIT[\"unity\",1]]]");
}

}  // namespace
}  // namespace meridra::crs
