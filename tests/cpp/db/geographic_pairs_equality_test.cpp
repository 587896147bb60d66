// Equality of the dataset's geographic 2D CRSs, pair by pair among those of one figure and prime meridian
// (of different figures none compares equal): two compare equal exactly where they are current CRSs on one
// datum whose axes the dataset gives alike (not a "(lon-lat)" CRS against its latitude-first one), and
// the CRSs on one datum place WGS 84's points alike, longitude first, within a millimetre, at the centres
// of both areas of use. Equality said yes to every pair of one figure: DHDN and MGI, ED50 and Ain el Abd
// (some 190 m), AGD66 and AGD84 (1.7 m); a caller that skipped the transformation between them moved every
// point.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "crs/datum_identity.hpp"
#include "db/crs_by_code.hpp"
#include "area_middle.hpp"
#include "db_fixture.hpp"
#include "epsg_dataset.hpp"
#include "transformer/facade.hpp"

namespace meridra::db {
namespace {

using testing::embedded;
using testing::middle_of;
using testing::embedded_rows;
using testing::row_text;

struct Geographic {
  std::string code;
  std::string datum;
  std::vector<testing::DatasetAxis> axes;
  bool current;
  crs::Crs crs;
  std::optional<transformer::Facade> from_wgs84;  // built for the CRSs that have an equal
};

using FigureOf = std::tuple<double, double, double>;  // a, es, prime meridian

std::map<FigureOf, std::vector<Geographic>> by_figure() {
  std::map<FigureOf, std::vector<Geographic>> out;
  for (const SqlRow& row : embedded_rows("SELECT code, datum_code, deprecated FROM geodetic_crs "
                                         "WHERE auth_name = 'EPSG' AND type = 'geographic 2D'")) {
    auto crs = crs_record_by_code(embedded(), "EPSG", row_text(row, 0));
    if (!crs.ok()) continue;
    const crs::GeodeticDatum& d = crs->as_geodetic()->datum;
    const SqlRows cs = testing::dataset_rows("SELECT coord_sys_code FROM epsg_coordinatereferencesystem WHERE "
                                             "coord_ref_sys_code = " + row_text(row, 0));
    out[{d.ellipsoid.a, d.ellipsoid.es, d.prime_meridian.longitude}].push_back(
        {row_text(row, 0), row_text(row, 1), testing::dataset_axes(cs.empty() ? "0" : row_text(cs[0], 0)),
         row_text(row, 2) == "0", *crs, std::nullopt});
  }
  return out;
}

// WGS 84's point at the centre of the area of use of `where` in the two CRSs, longitude first, within a
// millimetre (some 1e-8 degree), or refused by both.
void expect_alike(Geographic& x, Geographic& y, const Geographic& where, const crs::Crs& wgs84) {
  for (Geographic* g : {&x, &y}) {
    if (g->from_wgs84.has_value()) continue;
    auto built = transformer::build_facade(wgs84, g->crs, nullptr, crs::OperationOptions{}, &embedded());
    ASSERT_TRUE(built.ok()) << g->code;
    g->from_wgs84.emplace(std::move(built).value());
  }
  const std::optional<std::pair<double, double>> centre = middle_of(where.crs);
  if (!centre.has_value()) return;
  auto a = x.from_wgs84->transform_2d(centre->first, centre->second);
  auto b = y.from_wgs84->transform_2d(centre->first, centre->second);
  ASSERT_EQ(a.ok(), b.ok());
  if (!a.ok()) return;
  EXPECT_NEAR(a->x, b->x, 1e-8);
  EXPECT_NEAR(a->y, b->y, 1e-8);
}

TEST(GeographicPairsEquality, EqualExactlyOnOneDatumAndThenTransformedAlike) {
  auto wgs84 = crs_record_by_code(embedded(), "EPSG", "4326");
  ASSERT_TRUE(wgs84.ok());
  std::map<FigureOf, std::vector<Geographic>> groups = by_figure();
  std::size_t crss = 0, pairs = 0, on_one_datum = 0;
  for (auto& [figure, list] : groups) {
    crss += list.size();
    for (std::size_t i = 0; i < list.size(); ++i) {
      for (std::size_t j = i + 1; j < list.size(); ++j) {
        Geographic& x = list[i];
        Geographic& y = list[j];
        SCOPED_TRACE(x.code + " and " + y.code);
        ++pairs;
        const bool same = crs::equal_on_same_datums(x.crs, y.crs, embedded());
        EXPECT_EQ(same, crs::equal_on_same_datums(y.crs, x.crs, embedded()));
        // A deprecated CRS takes none of its datum's records (66266405, Reunion's "Piton des Neiges (deg)",
        // the ballpark, where 4626 takes its datum shift): it is its own datum.
        const bool one_datum = x.datum == y.datum && x.current && y.current;
        EXPECT_EQ(same, one_datum && x.axes == y.axes);
        if (!one_datum) continue;
        // No two current geographic 2D CRSs of one datum have the same axes: the "(lon-lat)" CRSs list their
        // values the other way round, and are not equal (the axes' sweep transforms between them). Longitude
        // first, both place WGS 84's points alike.
        ++on_one_datum;
        expect_alike(x, y, x, *wgs84);
        expect_alike(x, y, y, *wgs84);
      }
    }
  }
  EXPECT_GT(crss, 900u);
  EXPECT_GT(pairs, 10000u);
  EXPECT_GT(on_one_datum, 10u);
}

}  // namespace
}  // namespace meridra::db
