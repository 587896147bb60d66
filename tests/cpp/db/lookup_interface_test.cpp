// The database lookup interface over the embedded database: lists between two CRSs in accuracy order,
// look-ups by code, datums, extents, end points, supersessions, the searches through WGS 84 and their
// orders, and the area of use by code. Every failure reads as an empty answer.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "crs/superseded_generations.hpp"
#include "db/allowed_authorities.hpp"
#include "db/crs_lookups.hpp"
#include "db/lookup_order.hpp"
#include "db/operation_lists.hpp"
#include "db_fixture.hpp"
#include "epsg_dataset.hpp"

namespace meridra::db {
namespace {

using testing::embedded;

template <class Record>
std::vector<std::string> codes(const std::vector<Record>& records) {
  std::vector<std::string> out;
  for (const Record& r : records) out.push_back(r.code);
  return out;
}

TEST(LookupInterface, ListsBetweenTwoCrssInAccuracyOrder) {
  // OSGB36 to WGS 84: 1314 (2 m), 5622 (3 m), 1196 (10 m), 1198 (18 m), 1195 and 1197 (21 m, query order),
  // 1199 (35 m).
  EXPECT_EQ(codes(embedded().helmert_between("4277", "4326")),
            (std::vector<std::string>{"1314", "5622", "1196", "1198", "1195", "1197", "1199"}));
  const auto grids = embedded().grid_transformations_between("4267", "4269");
  EXPECT_NE(std::find(grids.begin(), grids.end(), *embedded().grid_transformation_by_code("1241")), grids.end());
  EXPECT_EQ(codes(embedded().concatenated_between("4806", "4326")), (std::vector<std::string>{"8175"}));
  EXPECT_EQ(codes(embedded().other_transformations_between("4806", "4265")), (std::vector<std::string>{"1262"}));
  EXPECT_TRUE(embedded().helmert_between("43-26", "4326").empty());
  EXPECT_TRUE(embedded().helmert_between("4326", "4277").empty());
}

TEST(LookupInterface, LookupsByCode) {
  EXPECT_EQ(embedded().helmert_by_code("1314")->name, "OSGB36 to WGS 84 (6)");
  EXPECT_EQ(embedded().other_transformation_by_code("1262")->method_name, "Longitude rotation");
  EXPECT_EQ(embedded().other_transformation_by_code("1519"), std::nullopt);  // deprecated
  EXPECT_EQ(embedded().concatenated_by_code("8175")->step_codes.size(), 2u);
  EXPECT_EQ(embedded().grid_transformation_by_code("1314"), std::nullopt);
  EXPECT_EQ(embedded().operation_endpoints("1241"), (crs::OperationEndpoints{"4267", "4269"}));
  EXPECT_EQ(embedded().operation_endpoints("8175"), (crs::OperationEndpoints{"4806", "4326"}));  // fourth table
  EXPECT_EQ(embedded().operation_endpoints("4326"), std::nullopt);
  EXPECT_EQ(embedded().crs_by_code("4326")->name(), "WGS 84");
  EXPECT_EQ(embedded().crs_by_code("1314"), std::nullopt);
}

TEST(LookupInterface, DatumsExtentsAndSupersessions) {
  EXPECT_EQ(embedded().datum_code("4326"), "6326");
  EXPECT_EQ(embedded().datum_code("32631"), "6326");  // through the base CRS
  EXPECT_EQ(embedded().datum_code("7405"), std::nullopt);
  EXPECT_EQ(embedded().datum_code("4326;"), std::nullopt);
  auto crss = query_geodetic_crs_codes_of_datum(embedded(), "6326");
  ASSERT_TRUE(crss.ok());
  EXPECT_EQ(*crss, (std::vector<std::string>{"4326", "4978", "4979"}));  // not the deprecated 4327-4329
  // The geographic CRSs on a CRS's datum, as a geocentric or projected CRS borrows their operations.
  EXPECT_EQ(embedded().geographic_2d_code("4978"), "4326");
  EXPECT_EQ(embedded().geographic_3d_code("4978"), "4979");
  EXPECT_EQ(embedded().geographic_2d_code("4936"), "4258");
  EXPECT_EQ(embedded().geographic_2d_code("27700"), "4277");
  EXPECT_EQ(embedded().geographic_2d_code("7405"), std::nullopt);
  EXPECT_EQ(embedded().extent_bbox("1262"), (crs::DbBbox{-180, -90, 180, 90}));
  EXPECT_EQ(embedded().extent_bbox("12_62"), std::nullopt);
  EXPECT_EQ(embedded().extent_bbox("999999"), std::nullopt);
  const std::shared_ptr<const crs::SupersededSet> superseded = embedded().superseded_set();
  EXPECT_EQ(superseded->size(), 332u);
  // By one of the same kind between the same CRSs; by a grid record (CH1903 to WGS 84 (2) by the CHENyx06
  // grid, NAD27 to WGS 84 (80) by NADCON's); by one between other CRSs of the same datums (LUREF to ETRS89 (6)
  // by LUREF to ETRS89-LUX [ETRF2000] (8), stated to ETRS89). Each with its generation: CH1903 to WGS 84 (1)
  // by (2), (2) by the grid record; LUREF to ETRS89 (1) by (3), (3) by (6), (6) by (8); Camacupa 1948 to
  // WGS 84 (4) by (7), (7) by (10); Amersfoort to WGS 84 (1) by (2), (2) by (3), (3) by (4). Superseded only
  // by records between other datums, generation 0 and marked so: LUREF to ETRS89 (5) by LUREF to ETRS89-LUX
  // (7), on the datum ETRS89-LUX; Segara to WGS 84 (4) by ITRF2014 to Segara (1).
  const std::pair<const char*, int> generations[] = {{"1112", 3}, {"1766", 1}, {"1753", 2}, {"15852", 1},
                                                     {"9898", 0}, {"1838", 0}, {"1642", 3}, {"1321", 2}};
  for (const auto& [code, generation] : generations) {
    ASSERT_NE(superseded->find({"helmert_transformation", code}), superseded->end()) << code;
    const crs::SupersededMarks marks = crs::marks_in(*superseded, {"helmert_transformation", code});
    EXPECT_EQ(marks.generation, generation) << code;
    EXPECT_EQ(marks.elsewhere, generation == 0) << code;
  }
  EXPECT_EQ(superseded->count({"helmert_transformation", "7788"}), 0u);
  EXPECT_EQ(superseded->count({"grid_transformation", "7788"}), 0u);
}

// The image carries every supersession of the dataset between two of its transformations or concatenated
// operations, whatever their kinds and CRSs, with the code of the record that succeeds; the lookup reads
// each superseded operation once, under the table that holds it.
TEST(LookupInterface, EverySupersessionOfTheDatasetIsCarriedAndRead) {
  const std::string operations = "('transformation', 'concatenated operation')";
  std::multiset<std::pair<std::string, std::string>> dataset, image;
  for (const SqlRow& r : testing::dataset_rows(
           "SELECT s.object_code, s.superseded_by FROM epsg_supersession s JOIN epsg_coordoperation a ON "
           "a.coord_op_code = s.object_code JOIN epsg_coordoperation b ON b.coord_op_code = s.superseded_by WHERE "
           "s.object_table_name = 'epsg_coordoperation' AND a.coord_op_type IN " + operations +
           " AND b.coord_op_type IN " + operations)) {
    dataset.emplace(*column_text(r, 0), *column_text(r, 1));
  }
  ASSERT_EQ(dataset.size(), 361u);
  for (const SqlRow& r : testing::embedded_rows("SELECT superseded_code, replacement_code FROM supersession WHERE "
                                                "superseded_auth_name='EPSG' AND replacement_auth_name='EPSG'")) {
    image.emplace(*column_text(r, 0), *column_text(r, 1));
  }
  EXPECT_EQ(image, dataset);
  // Read once each (the dataset lists a few twice), under the tables that hold the two records.
  const std::set<std::pair<std::string, std::string>> distinct(dataset.begin(), dataset.end());
  std::set<std::pair<std::string, std::string>> read;
  for (const crs::Supersession& s : embedded().superseded_operations()) {
    EXPECT_TRUE(read.emplace(s.superseded.second, s.replacement.second).second) << s.superseded.second;
    for (const crs::SupersededOperation& record : {s.superseded, s.replacement}) {
      const std::string table =
          record.first == "helmert_transformation" ? "helmert_transformation_table" : record.first;
      EXPECT_FALSE(
          testing::embedded_rows("SELECT 1 FROM " + table + " WHERE auth_name='EPSG' AND code=" + record.second)
              .empty())
          << record.first << " " << record.second;
    }
  }
  EXPECT_EQ(read, distinct);
}

TEST(LookupInterface, AuthorityFilter) {
  EXPECT_EQ(authority_filter_clause(embedded()), " AND auth_name IN ('PROJ','EPSG','NKG')");
  struct Case {
    std::vector<std::string> rows;
    const char* clause;
  };
  const Case cases[] = {
      {{"('EPSG', 'EPSG', ' PROJ , ,EPSG ')"}, " AND auth_name IN ('PROJ','EPSG')"},
      {{"('EPSG', 'EPSG', 'PROJ,any')"}, ""},
      {{"('EPSG', 'EPSG', 'MY_AUTH, A B')"}, ""},
      {{"('EPSG', 'EPSG', ' , ')", "('any', 'any', 'IGNF')"}, " AND auth_name IN ('IGNF')"},
      {{}, " AND auth_name IN ('EPSG')"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> sql = {
        "CREATE TABLE authority_to_authority_preference (source_auth_name TEXT, target_auth_name TEXT, "
        "allowed_authorities TEXT)"};
    for (const std::string& row : c.rows) sql.push_back("INSERT INTO authority_to_authority_preference VALUES " + row);
    EXPECT_EQ(authority_filter_clause(*testing::database_of(sql)), c.clause) << ::testing::PrintToString(c.rows);
  }
}

TEST(LookupInterface, ConcatenatedStepsWithDirections) {
  const auto amersfoort = query_concatenated_with_steps_between(embedded(), "4289", "4230");
  ASSERT_EQ(amersfoort.size(), 1u);
  ASSERT_EQ(amersfoort[0].steps.size(), 2u);
  EXPECT_TRUE(amersfoort[0].all_steps_resolved);
  EXPECT_FALSE(amersfoort[0].steps[0].reverse);
  EXPECT_TRUE(amersfoort[0].steps[1].reverse);  // ED50 to WGS 84 used from WGS 84
  EXPECT_EQ(amersfoort[0].steps[1].table, "helmert_transformation");
  // A grid step is no step here.
  const auto nad27 = query_concatenated_with_steps_between(embedded(), "4267", "7789");
  ASSERT_FALSE(nad27.empty());
  EXPECT_FALSE(nad27[0].all_steps_resolved);
  const auto rotations = query_longitude_rotations_from(embedded(), "4805");
  for (const OperationStepRecord& r : rotations) EXPECT_EQ(r.method_code, "9601");
  EXPECT_FALSE(rotations.empty());
}

TEST(LookupInterface, HelmertToWgs84) {
  EXPECT_TRUE(embedded().helmert_to_wgs84("4326").empty());
  EXPECT_TRUE(embedded().helmert_to_wgs84("32631").empty());
  const auto osgb = embedded().helmert_to_wgs84("27700");
  ASSERT_FALSE(osgb.empty());
  EXPECT_EQ(osgb.front().helmert.code, "1314");
  EXPECT_FALSE(osgb.front().reversed);
}

TEST(LookupInterface, RoutesThroughWgs84) {
  EXPECT_TRUE(embedded().helmert_routes_to_wgs84("4326").empty());
  // Monte Mario (Rome): the concatenated operation 8175, a rotation of 12 27 08.4 E and Helmert 1169.
  const auto rome = embedded().helmert_routes_to_wgs84("4806");
  ASSERT_EQ(rome.size(), 1u);
  EXPECT_EQ(rome[0].code, "8175");
  EXPECT_EQ(rome[0].table, "concatenated_operation");
  EXPECT_EQ(rome[0].accuracy, 44.0);
  ASSERT_EQ(rome[0].helmert_steps.size(), 1u);
  EXPECT_EQ(rome[0].helmert_steps[0].helmert.code, "1169");
  EXPECT_FALSE(rome[0].helmert_steps[0].reversed);
  EXPECT_NEAR(rome[0].longitude_rotation, 12 + 27 / 60.0 + 8.4 / 3600, 1e-12);
  EXPECT_EQ(rome[0].steps, (std::vector<std::pair<std::string, std::string>>{{"other_transformation", "1262"},
                                                                             {"helmert_transformation", "1169"}}));
  // MGI (Ferro): the wider route first, whatever the accuracies.
  EXPECT_EQ(codes(embedded().helmert_routes_to_wgs84("4805")), (std::vector<std::string>{"3966", "3896"}));
  // CH1903 (Bern) has no concatenated operation to WGS 84: a rotation, then each Helmert transformation
  // of CH1903; equal extents, so accuracy decides, and routes without one come last.
  const auto bern = embedded().helmert_routes_to_wgs84("4801");
  ASSERT_GE(bern.size(), 2u);
  EXPECT_EQ(bern[0].code, "1765+1753");
  EXPECT_EQ(bern[0].name, "CH1903 (Bern) to CH1903 (1) + CH1903 to WGS 84 (1)");
  EXPECT_EQ(bern[0].table, "");
  EXPECT_EQ(bern[1].code, "1765+1766");
  EXPECT_NEAR(bern[0].longitude_rotation, 7 + 26 / 60.0 + 22.5 / 3600, 1e-12);
  // Indian 1960 to WGS 84 (1) runs two Helmert records in turn, through WGS 72BE: a route of both, the first
  // from Indian 1960 and the second on to WGS 84. Of rotations, one Helmert record at most: MGI (Ferro)'s
  // routes above have one each.
  const auto indian = embedded().helmert_routes_to_wgs84("4131");
  ASSERT_EQ(codes(indian), (std::vector<std::string>{"8532"}));
  ASSERT_EQ(indian[0].helmert_steps.size(), 2u);
  EXPECT_EQ(indian[0].helmert_steps[0].helmert.code, "1541");
  EXPECT_EQ(indian[0].helmert_steps[1].helmert.code, "1240");
  EXPECT_FALSE(indian[0].helmert_steps[0].reversed);
  EXPECT_FALSE(indian[0].helmert_steps[1].reversed);
  EXPECT_EQ(indian[0].longitude_rotation, 0.0);
  EXPECT_EQ(indian[0].accuracy, 26.0);
  EXPECT_TRUE(embedded().has_concatenated_to_wgs84("4131"));
  EXPECT_FALSE(embedded().has_concatenated_to_wgs84("4326"));
  EXPECT_FALSE(embedded().has_concatenated_to_wgs84("4249"));  // Lake: no record at all
}

TEST(LookupOrder, AccuracyAndRouteOrders) {
  struct R {
    std::optional<double> accuracy;
    std::string code;
  };
  std::vector<R> list = {{3, "a"}, {std::nullopt, "b"}, {1, "c"}, {std::nullopt, "d"}, {1, "e"}};
  sort_by_accuracy(list);
  EXPECT_EQ(codes(list), (std::vector<std::string>{"c", "e", "a", "b", "d"}));
  // A NaN accuracy ties with any known one, and still goes before an unknown one.
  EXPECT_EQ(compare_accuracy(NAN, 1.0), 0);
  EXPECT_EQ(compare_accuracy(1.0, NAN), 0);
  EXPECT_LT(compare_accuracy(NAN, std::nullopt), 0);
  std::vector<crs::DbHelmertRoute> routes(5);
  routes[0] = {1.5, "", "9", "", {}, {}, "3333"};    // a small extent
  routes[1] = {1.0, "", "10", "", {}, {}, "3333"};
  routes[2] = {0.5, "", "8", "", {}, {}, "1262"};    // the world
  routes[3] = {1.0, "", "7", "", {}, {}, "999999"};  // no such extent: first
  routes[4] = {1.0, "", "11", "", {}, {}, "3333"};
  sort_routes(embedded(), routes);
  EXPECT_EQ(codes(routes), (std::vector<std::string>{"7", "8", "10", "11", "9"}));
  EXPECT_NEAR(extent_area_key(embedded(), "1262"), 4 * M_PI, 1e-12);
  EXPECT_EQ(extent_area_key(embedded(), std::nullopt), std::numeric_limits<double>::max());
  // A box across the antimeridian spans the short way round; a flat box has no area.
  auto db = testing::database_of({
      "CREATE TABLE extent (auth_name TEXT, code INTEGER, west_lon REAL, south_lat REAL, east_lon REAL, north_lat "
      "REAL)",
      "INSERT INTO extent VALUES ('EPSG', 1, 170, -10, -170, 10)",
      "INSERT INTO extent VALUES ('EPSG', 2, 5, 3, 6, 3)",
  });
  const double k = M_PI / 180;
  EXPECT_NEAR(extent_area_key(*db, "1"), 2 * std::sin(10 * k) * 20 * k, 1e-15);
  EXPECT_EQ(extent_area_key(*db, "2"), 0.0);
}

TEST(AreaOfUse, FirstUsageOfACrs) {
  auto wgs84 = embedded().area_of_use("EPSG", "4326");
  ASSERT_TRUE(wgs84.ok() && wgs84->has_value());
  EXPECT_EQ((*wgs84)->code, "2830");
  EXPECT_EQ((*wgs84)->name, "World (by country)");
  auto utm = embedded().area_of_use("EPSG", "32631");
  ASSERT_TRUE(utm.ok() && utm->has_value());
  EXPECT_EQ(**utm, (AreaOfUse{"2060", "World - N hemisphere - 0°E to 6°E - by country", 0, 84, 0, 6}));
  auto operation = embedded().area_of_use("EPSG", "1314");
  ASSERT_TRUE(operation.ok());
  EXPECT_FALSE(operation->has_value());
  auto token = embedded().area_of_use("EPSG", "43_26");
  ASSERT_TRUE(token.ok());
  EXPECT_FALSE(token->has_value());
  for (const char* code : {"4326 ", ""}) {
    auto refused = embedded().area_of_use("EPSG", code);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind(), engine::OpErrorKind::IllegalArgValue);
  }
}

}  // namespace
}  // namespace meridra::db
