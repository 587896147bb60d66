#include "crs/identify.hpp"

#include <gtest/gtest.h>

#include <map>

#include "crs_fixtures.hpp"

namespace meridra::crs {
namespace {

using namespace testing;

using DatumTable = std::map<std::string, std::string>;

// Answers datum_code from a fixed table and counts the calls.
class FakeLookup : public crs::EmptyDatabaseLookup {
 public:
  explicit FakeLookup(DatumTable datums = {}) : datums_(std::move(datums)) {}
  std::optional<std::string> datum_code(const std::string& crs_code) override {
    ++calls;
    auto it = datums_.find(crs_code);
    if (it == datums_.end()) return std::nullopt;
    return it->second;
  }
  int calls = 0;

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

  Crs bng = projected("tmerc", airy_datum()).with_identifier({"EPSG", "27700"});
  EXPECT_EQ(identify_crs(bng, lookup), (Candidates{{"tmerc", "27700", "EPSG", 100},
                                                   {"tmerc", "6277", "EPSG", 95},
                                                   {"OSGB 1936", "4277", "EPSG", 40}}));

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
      {"projected", projected("utm"), wgs_nad},
      {"derived projected", derived_projected(), wgs_nad},
      {"geocentric", Crs::geocentric(geodetic(wgs84_datum())), wgs_nad},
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
    EXPECT_EQ(lookup.calls, 0) << c.what;
  }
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
