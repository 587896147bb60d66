// Codes and authority names reach the database as bound values: a look-up still finds a code stored as an
// integer and one stored as a text in an integer-affinity column, through an index or a scan, and the SQL
// texts of a look-up are the same whatever code it is asked for (so the compiled programs of one code
// serve the next).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "db/components.hpp"
#include "db/crs_by_code.hpp"
#include "db/crs_lookups.hpp"
#include "db_fixture.hpp"
#include "db/embedded_image.hpp"
#include "db/transformation_records.hpp"

namespace meridra::db {
namespace {

std::vector<std::string> small_database(bool indexed) {
  std::vector<std::string> statements = {
      "CREATE TABLE unit_of_measure (auth_name TEXT, code INTEGER, name TEXT, type TEXT, conv_factor REAL)",
      "CREATE TABLE geodetic_crs (auth_name TEXT, code INTEGER, name TEXT, type TEXT, datum_code INTEGER, "
      "deprecated INTEGER)",
      "CREATE TABLE extent (auth_name TEXT, code INTEGER, name TEXT, west_lon REAL, south_lat REAL, east_lon REAL, "
      "north_lat REAL)",
      "CREATE TABLE geodetic_datum_ensemble_member (ensemble_auth_name TEXT, ensemble_code INTEGER, "
      "member_auth_name TEXT, member_code INTEGER, sequence INTEGER)",
      "CREATE TABLE geodetic_datum (auth_name TEXT, code INTEGER, name TEXT)",
      "CREATE TABLE concatenated_operation_step (operation_auth_name TEXT, operation_code INTEGER, step_number "
      "INTEGER, step_code INTEGER, step_direction TEXT)",
      // Each code once as an integer and once as a text the column cannot convert; the same codes under
      // another authority must not be found.
      "INSERT INTO unit_of_measure VALUES ('EPSG', 9001, 'metre', 'length', 1.0), ('EPSG', 'U1', 'rod', 'length', "
      "5.0292), ('OTHER', 9001, 'other metre', 'length', 2.0), ('OTHER', 'U1', 'other rod', 'length', 3.0)",
      "INSERT INTO geodetic_crs VALUES ('EPSG', 4326, 'WGS 84', 'geographic 2D', 6326, 0), ('EPSG', 'G1', 'local', "
      "'geographic 2D', 'D1', 0), ('OTHER', 4326, 'other', 'geographic 2D', 6326, 0), ('EPSG', 4322, 'WGS 72', "
      "'geographic 2D', 6322, 0)",
      "INSERT INTO extent VALUES ('EPSG', 1262, 'World', -180, -90, 180, 90), ('EPSG', 'E1', 'Box', 1, 2, 3, 4), "
      "('OTHER', 1262, 'not this', 0, 0, 0, 0)",
      "INSERT INTO geodetic_datum VALUES ('EPSG', 6326, 'WGS 84'), ('EPSG', 'D1', 'local datum')",
      "INSERT INTO geodetic_datum_ensemble_member VALUES ('EPSG', 6326, 'EPSG', 'D1', 2), ('EPSG', 6326, 'EPSG', 6326, "
      "1), ('EPSG', 'ENS', 'EPSG', 6326, 1), ('OTHER', 6326, 'EPSG', 6326, 1)",
      "INSERT INTO concatenated_operation_step VALUES ('EPSG', 8047, 2, 1149, 'forward'), ('EPSG', 8047, 1, 1148, "
      "'forward'), ('EPSG', 'C1', 1, 15, 'reverse'), ('OTHER', 8047, 1, 99, 'forward')",
  };
  if (indexed) {
    for (const char* index :
         {"CREATE UNIQUE INDEX u ON unit_of_measure (auth_name, code)",
          "CREATE UNIQUE INDEX g ON geodetic_crs (auth_name, code)", "CREATE INDEX gd ON geodetic_crs (datum_code)",
          "CREATE UNIQUE INDEX e ON extent (auth_name, code)",
          "CREATE INDEX m ON geodetic_datum_ensemble_member (ensemble_auth_name, ensemble_code)",
          "CREATE UNIQUE INDEX s ON concatenated_operation_step (operation_auth_name, operation_code, step_number)"}) {
      statements.emplace_back(index);
    }
  }
  return statements;
}

TEST(BoundCodes, IntegerAndTextCodesAreFoundWithAndWithoutAnIndex) {
  for (bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "indexed" : "scanned");
    auto db = testing::database_of(small_database(indexed));
    // Compared as written (the column's affinity meets the text '9001' with the integer).
    EXPECT_EQ(query_unit_of_measure(*db, "EPSG", "9001")->name, "metre");
    EXPECT_EQ(query_unit_of_measure(*db, "EPSG", "U1")->name, "rod");
    EXPECT_EQ(query_unit_of_measure(*db, "OTHER", "U1")->name, "other rod");
    EXPECT_FALSE(query_unit_of_measure(*db, "EPSG", "9002").ok());
    // Compared through the integer cast of an all-digit code.
    EXPECT_EQ(query_geodetic_crs(*db, "EPSG", "4326")->name, "WGS 84");
    EXPECT_EQ(query_geodetic_crs(*db, "EPSG", "04326")->name, "WGS 84");
    EXPECT_EQ(query_geodetic_crs(*db, "EPSG", "G1")->name, "local");
    EXPECT_EQ(query_geodetic_crs(*db, "OTHER", "4326")->name, "other");
    EXPECT_EQ(query_geodetic_crs_codes_of_datum(*db, "6326").value(), (std::vector<std::string>{"4326"}));
    EXPECT_EQ(query_geodetic_crs_codes_of_datum(*db, "D1").value(), (std::vector<std::string>{"G1"}));
    EXPECT_EQ(query_datum_code_of_crs(*db, "G1").value(), "D1");
    const auto world = query_extent_bbox(*db, "EPSG", "1262");
    ASSERT_TRUE(world.ok() && world->has_value());
    EXPECT_EQ((*world)->west, -180.0);
    const auto box = query_extent_bbox(*db, "EPSG", "E1");
    ASSERT_TRUE(box.ok() && box->has_value());
    EXPECT_EQ((*box)->north, 4.0);
    EXPECT_FALSE(query_extent_bbox(*db, "OTHER", "E1")->has_value());
    // Lists keep their order and meet both forms.
    const auto members = query_ensemble_members(*db, "geodetic", "EPSG", "6326");
    ASSERT_TRUE(members.ok());
    ASSERT_EQ(members->size(), 2u);
    EXPECT_EQ((*members)[0].member_code, "6326");
    EXPECT_EQ((*members)[1].member_code, "D1");
    EXPECT_EQ(query_ensemble_members(*db, "geodetic", "EPSG", "ENS")->size(), 1u);
    EXPECT_EQ(query_step_codes(*db, "8047"), (std::vector<std::string>{"1148", "1149"}));
    EXPECT_EQ(query_step_codes(*db, "C1"), (std::vector<std::string>{"15"}));
  }
}

using testing::recording_handle;

// What a transformer between WGS 84 and a UTM zone asks the database.
std::set<std::string> texts_for_zone(const std::string& zone) {
  std::set<std::string> texts;
  auto db = recording_handle(texts);
  auto crs = crs_by_epsg_code(*db, static_cast<std::uint32_t>(std::stoul(zone)));
  EXPECT_TRUE(crs.ok()) << zone;
  EXPECT_TRUE(db->datum_code(zone).has_value()) << zone;
  db->helmert_between("4326", zone);
  db->grid_transformations_between("4326", zone);
  db->other_transformations_between("4326", zone);
  db->concatenated_between("4326", zone);
  db->helmert_routes_to_wgs84(zone);
  return texts;
}

TEST(BoundCodes, SqlTextsDoNotDependOnTheCode) {
  const std::set<std::string> north = texts_for_zone("32631");
  const std::set<std::string> south = texts_for_zone("32733");
  EXPECT_GT(north.size(), 10u);
  EXPECT_EQ(north, south);
  // Neither the zones nor what they lead to (their conversions, base CRS and datum) are in a text.
  for (const std::string& text : north) {
    for (const char* code : {"3263", "3273", "16031", "16133", "4326", "6326"}) {
      EXPECT_EQ(text.find(code), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace meridra::db
