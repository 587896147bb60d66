// What the operation factory offers between a geocentric CRS and a geographic, projected or compound CRS of
// the embedded database: on one datum the exact conversion; across two datums the datum shift EPSG records
// between them (its name and accuracy), else the ballpark, marked as such. The coordinates these give are
// checked against the formulas in tests/python/test_datum_shifts.py.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "crs/factory/create_operations.hpp"
#include "db_fixture.hpp"

namespace meridra::db {
namespace {

using testing::embedded;

struct PairCase {
  const char* source;
  const char* target;
  const char* first_name;  // the name of the preferred candidate
  std::optional<double> accuracy;
  bool ballpark;
};

const PairCase kCases[] = {
    // One datum: the conversion, exact.
    {"4979", "4978", "Geographic to geocentric conversion", 0.0, false},
    {"4978", "32631", "Geocentric to geographic conversion", 0.0, false},
    // Saba to WGS 84 (1), EPSG 10676, recorded between geographic 2D CRSs, 1 m; from the 3D CRS as well.
    {"10636", "4978", "Saba to WGS 84 (1)", 1.0, false},
    {"4978", "10636", "Saba to WGS 84 (1)", 1.0, false},
    // The geocentric CRS's twin on its datum: the record between the geographic 2D CRSs, as it is.
    {"10635", "4978", "Saba to WGS 84 (1)", 1.0, false},
    // OSGB36 to WGS 84 (6), EPSG 1314, 2 m, with and without the grid's projection: the projected CRS takes
    // the records of its base, under their own names.
    {"4978", "27700", "OSGB36 to WGS 84 (6)", 2.0, false},
    {"27700", "4978", "OSGB36 to WGS 84 (6)", 2.0, false},
    // ETRS89 to OSGB36 through WGS 84: ETRS89 to WGS 84 (1), EPSG 1149 (1 m), then 1314 reversed.
    {"4936", "4277", "ETRS89 to WGS 84 (1) + OSGB36 to WGS 84 (6) (via hub 4326)", 3.0, false},
    {"4277", "4936", "OSGB36 to WGS 84 (6) + ETRS89 to WGS 84 (1) (via hub 4326)", 3.0, false},
    // Lake (Venezuela) has no operation to any other datum.
    {"4249", "4978", "Ballpark geographic offset via WGS 84 geocentric hub", std::nullopt, true},
    {"4978", "4249", "Ballpark geographic offset via WGS 84 geocentric hub", std::nullopt, true},
    // A compound CRS whose heights no record joins to any other (SVY21 + SHD height): the horizontal datum
    // shift, SVY21 to WGS 84 (1) (EPSG 8886, 1 m), with a ballpark height, as toward WGS 84 geographic 3D.
    {"6917", "4978", "SVY21 to WGS 84 (1) + ballpark vertical transformation", 1.0, true},
    {"4978", "6917", "SVY21 to WGS 84 (1) + ballpark vertical transformation", 1.0, true},
};

TEST(GeocentricPairs, DatumShiftOrBallparkAcrossDatums) {
  for (const PairCase& c : kCases) {
    SCOPED_TRACE(std::string(c.source) + " -> " + c.target);
    const std::optional<crs::Crs> source = embedded().crs_by_code(c.source);
    const std::optional<crs::Crs> target = embedded().crs_by_code(c.target);
    ASSERT_TRUE(source.has_value() && target.has_value());
    const std::vector<crs::CandidateOperation> list =
        crs::create_operations(*source, *target, crs::OperationOptions{}, &embedded());
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().name, c.first_name);
    EXPECT_EQ(list.front().accuracy, c.accuracy);
    EXPECT_EQ(list.front().ballpark, c.ballpark);
    // Across datums nothing claims to be exact.
    if (c.accuracy != 0.0) {
      for (const crs::CandidateOperation& other : list) EXPECT_NE(other.accuracy, 0.0) << other.name;
    }
  }
}

// A compound CRS whose heights are no ellipsoidal heights and cannot be made ones here has no candidate
// toward a geocentric CRS, as toward WGS 84 geographic 3D (where it meets the geographic 3D CRS of the
// geocentric CRS's datum) and as its vertical CRS alone: a height taken for an ellipsoidal one would be off
// by the geoid's height. Where a geoid record joins the heights but its grid is missing, the user is told
// which record and grid (OSGB36 / British National Grid + ODN height: ETRS89 to ODN height (1), by OSGM15,
// whose grid OSTN15_OSGM15_GB.txt is published in a format that is not read); where the
// dataset joins them to other heights alone, nothing is missing (NAD27 + NGVD29 height (ftUS), whose
// heights VERTCON joins to NAVD88 heights; ETRS89 / UTM zone 32N + DVR90 height, whose heights a grid joins
// to EVRF2019 heights), and the refusal says that the heights are joined only to other heights.
TEST(GeocentricPairs, HeightsThatAreNoEllipsoidalHeightsHaveNoCandidate) {
  struct Case {
    const char* compound;
    bool grid_missing;
  };
  for (const Case& c : {Case{"7405", true}, Case{"7406", false}, Case{"7416", false}}) {
    const std::optional<crs::Crs> compound = embedded().crs_by_code(c.compound);
    ASSERT_TRUE(compound.has_value());
    for (const char* other : {"4978", "4979"}) {
      SCOPED_TRACE(std::string(c.compound) + " and " + other);
      const std::optional<crs::Crs> wgs84 = embedded().crs_by_code(other);
      ASSERT_TRUE(wgs84.has_value());
      for (const bool from_compound : {true, false}) {
        std::vector<std::string> missing, refusals;
        const std::vector<crs::CandidateOperation> list =
            crs::create_operations(from_compound ? *compound : *wgs84, from_compound ? *wgs84 : *compound,
                                   crs::OperationOptions{}, &embedded(), &missing, &refusals);
        EXPECT_TRUE(list.empty()) << list.front().name;
        if (c.grid_missing) {
          EXPECT_FALSE(missing.empty() && refusals.empty());
          continue;
        }
        EXPECT_TRUE(missing.empty());
        ASSERT_EQ(refusals.size(), 1u);
        const std::string vertical = compound->as_compound()->components.back().name();
        EXPECT_TRUE(refusals.front().starts_with("the dataset joins " + vertical +
                                                 " to other heights only by operations between vertical datums"))
            << refusals.front();
      }
    }
  }
}

}  // namespace
}  // namespace meridra::db
