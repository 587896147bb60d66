// A CRS and its own WKT read back compare equal as the module compares them (with the datums the database
// finds), over every projection keyword with parameters, flags and figures: the writer hands out only a text
// whose projection computes as the CRS's (the read-back sweep of the WKT tests transforms points through
// both). A `+proj=utm` without `+zone` (read back as its zone), `+proj=ups` (the polar stereographic it
// fixes), a Krovak without its central meridian, `+proj=webmerc`, a geostationary view with `+sweep=y`, an
// oblique Mercator with `+no_off` and a polar stereographic with its true scale at the pole were each read
// back as the same projection stated otherwise, and compared unequal to it.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crs/datum_identity.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "db_fixture.hpp"
#include "transformers.hpp"
#include "../crs/projection_keywords.hpp"

namespace meridra::db {
namespace {

using testing::crs_of_text;
using testing::embedded;

TEST(WktReadBackEquality, EveryProjectionAndItsWktReadBackAreEqual) {
  const std::map<std::string, std::string>& needs = crs::testing::projection_needs();
  const std::vector<std::string> extras = {"", "+lat_0=30", "+lon_0=10", "+k=0.9993", "+x_0=1000 +y_0=-2000", "+south",
                                           "+no_off", "+sweep=y", "+lat_ts=33", "+lat_0=90 +lat_ts=90", "+lat_0=-90",
                                           "+units=us-ft", "+axis=wsu", "+vunits=ft"};
  std::size_t equal = 0;
  std::vector<std::string> unequal;
  std::istringstream words(crs::testing::kProjectionKeywords);
  for (std::string keyword; words >> keyword;) {
    for (const std::string& extra : extras) {
      for (const char* figure : {"+datum=WGS84", "+ellps=bessel", "+R=6371000"}) {
        const std::string text =
            "+proj=" + keyword + " " + (needs.count(keyword) ? needs.at(keyword) + " " : "") + extra + " " + figure;
        const std::optional<crs::Crs> crs = crs_of_text(text);
        if (!crs.has_value()) continue;
        const engine::OpResult<std::string> wkt = crs::write_wkt(*crs, 0);
        if (!wkt.ok()) continue;
        const std::optional<crs::Crs> back = crs_of_text(*wkt);
        if (!back.has_value()) {
          ADD_FAILURE() << text << " does not read back:\n" << *wkt;
          continue;
        }
        const bool same = crs::equal_on_same_datums(*crs, *back, embedded());
        EXPECT_EQ(same, crs::equal_on_same_datums(*back, *crs, embedded())) << text;
        if (same) {
          ++equal;
        } else {
          unequal.push_back(text);
        }
      }
    }
  }
  for (std::size_t i = 0; i < unequal.size() && i < 40; ++i) ADD_FAILURE() << unequal[i];
  EXPECT_TRUE(unequal.empty()) << unequal.size() << " unequal";
  EXPECT_GT(equal, 3000u);
}

}  // namespace
}  // namespace meridra::db
