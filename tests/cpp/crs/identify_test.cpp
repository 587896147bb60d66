#include "crs/identify.hpp"

#include <gtest/gtest.h>

#include <map>

#include "crs/proj_string_reader.hpp"
#include "crs_fixtures.hpp"

namespace meridra::crs {
namespace {

using namespace testing;

using DatumTable = std::map<std::string, std::string>;

// Answers datum_code from a fixed table, and the searches for projected and geocentric CRSs from the
// CRSs given to it (every one of them found, whatever the key), counting the calls.
class FakeLookup : public crs::EmptyDatabaseLookup {
 public:
  explicit FakeLookup(DatumTable datums = {}) : datums_(std::move(datums)) {}
  std::optional<std::string> datum_code(const std::string& crs_code) override {
    ++calls;
    auto it = datums_.find(crs_code);
    if (it == datums_.end()) return std::nullopt;
    return it->second;
  }
  std::vector<CrsCandidate> projected_crs_like(const ProjectedKey& key) override {
    ++calls;
    keys.push_back(key);
    return found;
  }
  std::vector<CrsCandidate> geocentric_crs_like(const FigureKey&) override {
    ++calls;
    return found;
  }
  std::optional<Crs> crs_by_code(const std::string& code) override {
    auto it = crss.find(code);
    if (it == crss.end()) return std::nullopt;
    return it->second;
  }
  // Adds a database CRS under its code.
  void add(Crs crs, CrsCandidate c) {
    crss.emplace(c.code, std::move(crs));
    found.push_back(std::move(c));
  }
  int calls = 0;
  std::vector<ProjectedKey> keys;
  std::vector<CrsCandidate> found;
  std::map<std::string, Crs> crss;

 private:
  DatumTable datums_;
};

using Candidates = std::vector<IdentifyCandidate>;

GeodeticDatum with_axis(double a) {
  GeodeticDatum d = wgs84_datum();
  d.ellipsoid.a = a;
  return d;
}

TEST(IdentifyCrs, StampedIdentifierIsTrustedAndGuessesFillIn) {
  FakeLookup lookup({{"4326", "6326"}, {"27700", "6277"}});
  Crs wgs84 = geographic(wgs84_datum(), "WGS 84").with_identifier({"EPSG", "4326"});
  EXPECT_EQ(identify_crs(wgs84, lookup), (Candidates{{"WGS 84", "4326", "EPSG", 100},
                                                     {"WGS 84", "6326", "EPSG", 95},
                                                     {"NAD83", "4269", "EPSG", 50}}));
  EXPECT_EQ(lookup.calls, 1);

  // A projected CRS gets no geographic code from its ellipsoid.
  Crs bng = projected("tmerc", airy_datum()).with_identifier({"EPSG", "27700"});
  EXPECT_EQ(identify_crs(bng, lookup), (Candidates{{"tmerc", "27700", "EPSG", 100},
                                                   {"tmerc", "6277", "EPSG", 95}}));

  // The database does not know the code: no 95 entry.
  FakeLookup empty;
  Crs unknown_code = geographic(airy_datum(), "x").with_identifier({"EPSG", "999999"});
  EXPECT_EQ(identify_crs(unknown_code, empty),
            (Candidates{{"x", "999999", "EPSG", 100}, {"OSGB 1936", "4277", "EPSG", 40}}));
}

TEST(IdentifyCrs, GuessesFromTheSemiMajorAxisAlone) {
  struct Case {
    const char* what;
    Crs crs;
    Candidates expected;
  };
  const Candidates wgs_nad = {{"WGS 84", "4326", "EPSG", 70}, {"NAD83", "4269", "EPSG", 50}};
  const Case cases[] = {
      {"GRS80-sized axis", geographic(with_axis(6378137.0)), wgs_nad},
      {"0.9 m larger", geographic(with_axis(6378137.9)), wgs_nad},
      {"exactly 1 m larger", geographic(with_axis(6378138.0)), {}},
      {"NaN axis", geographic(with_axis(std::numeric_limits<double>::quiet_NaN())), {}},
      {"Airy", geographic(airy_datum()), {{"OSGB 1936", "4277", "EPSG", 40}}},
      // The geographic codes are never those of another kind.
      {"projected", projected("utm"), {}},
      {"derived projected", derived_projected(), {}},
      {"geocentric", Crs::geocentric(geodetic(wgs84_datum())), {}},
      {"bound projected", bound(projected("utm")), {}},
      {"bound follows its source", bound(geographic(airy_datum())), {{"OSGB 1936", "4277", "EPSG", 40}}},
      {"lower-case authority is not trusted", geographic().with_identifier({"epsg", "4326"}), wgs_nad},
      {"other authority", geographic(airy_datum()).with_identifier({"IGNF", "X"}),
       {{"OSGB 1936", "4277", "EPSG", 40}}},
      {"vertical", vertical("NAVD88"), {}},
      {"compound", Crs(CompoundCrs{"c", {geographic()}, {}, {}}), {}},
      {"temporal", temporal("t"), {}},
      {"engineering", engineering("e"), {}},
  };
  for (const Case& c : cases) {
    FakeLookup lookup;
    EXPECT_EQ(identify_crs(c.crs, lookup), c.expected) << c.what;
    const bool searched = c.crs.unbound().kind() == CrsKind::Projected || c.crs.unbound().kind() == CrsKind::Geocentric;
    EXPECT_EQ(lookup.calls, searched ? 1 : 0) << c.what;
  }
}

Crs utm_text(const std::string& text) { return parse_proj_string("+proj=utm " + text + " +type=crs").value(); }

CrsCandidate record(std::string code, std::string name, std::string datum, double area = 1, bool deprecated = false,
                    std::string first_axis = "east") {
  return CrsCandidate{std::move(code), std::move(name), std::move(datum), deprecated, area, std::move(first_axis)};
}

// A projected CRS known by its definition is the database CRS that is the same CRS, ranked by name, axis
// order, currency, area and code; a database CRS of the same key that differs in another parameter is
// passed over. The UTM zone 31 (central meridian 3 E) keys as a Transverse Mercator at 500 km east.
TEST(IdentifyCrs, ProjectedCrsIsMatchedWithTheSameDatabaseCrs) {
  const Crs zone = utm_text("+zone=31 +ellps=GRS80");
  const Crs tm = parse_proj_string("+proj=tmerc +lon_0=3 +k=0.9996 +x_0=500000 +ellps=GRS80 +type=crs").value();
  const Crs other_scale =
      parse_proj_string("+proj=tmerc +lon_0=3 +k=0.9999 +x_0=500000 +ellps=GRS80 +type=crs").value();
  {
    FakeLookup lookup;
    lookup.add(other_scale, record("1", "scale differs", "D1", 1000));
    lookup.add(tm, record("3043", "ETRS89 / UTM zone 31N (N-E)", "6258", 100, false, "north"));
    lookup.add(zone, record("10731", "ETRS89-DEU / UTM zone 31N", "1353", 10));
    lookup.add(zone, record("25831", "ETRS89 / UTM zone 31N", "6258", 100));
    lookup.add(zone, record("2063", "old", "6258", 100, true));
    // Several datums fit: the current, east-first CRS of the widest area, at 75.
    EXPECT_EQ(identify_crs(zone, lookup), (Candidates{{"ETRS89 / UTM zone 31N", "25831", "EPSG", 75}}));
    ASSERT_EQ(lookup.keys.size(), 1u);
    EXPECT_EQ(lookup.keys[0].false_easting, 500000);
    EXPECT_EQ(lookup.keys[0].false_northing, 0);
    EXPECT_DOUBLE_EQ(lookup.keys[0].longitude, 3);
    EXPECT_EQ(lookup.keys[0].figure.a, 6378137);
    // The same name wins whatever else: 90.
    Crs named = tm;
    std::get<ProjectedCrs>(named.payload()).name = "etrs89-deu / utm zone 31n";
    EXPECT_EQ(identify_crs(named, lookup), (Candidates{{"ETRS89-DEU / UTM zone 31N", "10731", "EPSG", 90}}));
  }
  {
    // One datum among the CRSs of the key: 80. A south zone keys 10000 km north.
    FakeLookup lookup;
    const Crs south = utm_text("+zone=32 +south +datum=WGS84");
    lookup.add(south, record("32732", "WGS 84 / UTM zone 32S", "6326"));
    EXPECT_EQ(identify_crs(south, lookup), (Candidates{{"WGS 84 / UTM zone 32S", "32732", "EPSG", 80}}));
    EXPECT_EQ(lookup.keys[0].false_northing, 10000000);
    EXPECT_DOUBLE_EQ(lookup.keys[0].longitude, 9);
  }
  {
    // Feet against metres, another scale: not the same CRS.
    FakeLookup lookup;
    lookup.add(utm_text("+zone=31 +ellps=GRS80 +units=us-ft"), record("1", "feet", "D"));
    lookup.add(other_scale, record("2", "scale", "D"));
    EXPECT_EQ(identify_crs(zone, lookup), Candidates{});
  }
}

// A datum shift stated by the text counts against another shift only: the database states none for most
// datums. The geocentric CRS of the datum the text names ("+datum=WGS84") scores 80 among several.
TEST(IdentifyCrs, GeocentricCrsAndDatumShifts) {
  auto geocentric_text = [](const std::string& datum) {
    return parse_proj_string("+proj=geocent " + datum + " +type=crs").value();
  };
  FakeLookup lookup;
  lookup.add(geocentric_text("+ellps=WGS84"), record("7656", "WGS 84 (G730)", "1152", 64800));
  lookup.add(geocentric_text("+datum=WGS84"), record("4978", "WGS 84", "6326", 64800));
  EXPECT_EQ(identify_crs(geocentric_text("+datum=WGS84"), lookup), (Candidates{{"WGS 84", "4978", "EPSG", 80}}));
  EXPECT_EQ(identify_crs(geocentric_text("+ellps=WGS84 +towgs84=0,0,0"), lookup),
            (Candidates{{"WGS 84", "4978", "EPSG", 75}}));
  EXPECT_EQ(identify_crs(geocentric_text("+ellps=WGS84 +towgs84=1,2,3"), lookup),
            (Candidates{{"WGS 84 (G730)", "7656", "EPSG", 75}}));
}

TEST(IdentifyCrs, BoundCrsOwnStampAndDuplicateCodes) {
  FakeLookup lookup(DatumTable{{"4258", "4326"}});
  // The bound CRS's own identifier is trusted; the database answers a code that a guess also makes,
  // so the guess is not added twice.
  Crs b = bound(geographic()).with_identifier({"EPSG", "4258"});
  EXPECT_EQ(identify_crs(b, lookup), (Candidates{{"bound", "4258", "EPSG", 100},
                                                 {"bound", "4326", "EPSG", 95},
                                                 {"NAD83", "4269", "EPSG", 50}}));
  // A stamped code equal to its datum code: the neighbour duplicate is dropped after sorting.
  FakeLookup same(DatumTable{{"4269", "4269"}});
  Crs nad = geographic(wgs84_datum(), "NAD83").with_identifier({"EPSG", "4269"});
  EXPECT_EQ(identify_crs(nad, same),
            (Candidates{{"NAD83", "4269", "EPSG", 100}, {"WGS 84", "4326", "EPSG", 70}}));
}

}  // namespace
}  // namespace meridra::crs
