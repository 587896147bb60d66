// SELECT statements run end to end over the EPSG dataset: the query shapes of the CRS lookups (a code
// looked up through the rowid or an index, the key as an integer, a text or a CAST; a join of two tables;
// ORDER BY with LIMIT 1), with their access paths.
#include <gtest/gtest.h>

#include "engine_harness.hpp"
#include "planner_harness.hpp"
#include "sql/core/translate/display/explain_query_plan.hpp"

namespace quorl::core {
namespace {

using testing::Engine;
using testing::rows_text;
using V = std::vector<std::string>;

#define REQUIRE_EPSG()                              \
  if (testing::epsg_image().empty()) {              \
    GTEST_SKIP() << "EPSG fixture unavailable";     \
  }

const Engine& epsg() {
  static const Engine e(testing::epsg_image());
  return e;
}

TEST(EpsgQueries, LookupsJoinsAndOrderedLimits) {
  REQUIRE_EPSG();
  const Engine& e = epsg();
  struct Case {
    const char* sql;
    V rows;
  } cases[] = {
      {"SELECT coord_ref_sys_name, coord_ref_sys_kind, datum_code FROM epsg_coordinatereferencesystem "
       "WHERE coord_ref_sys_code = 4326",
       {"WGS 84|geographic 2D|6326"}},
      {"SELECT coord_ref_sys_name FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code = '4326'", {"WGS 84"}},
      {"SELECT coord_ref_sys_name FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code = CAST('4326' AS "
       "INTEGER)",
       {"WGS 84"}},
      {"SELECT coord_axis_abbreviation, coord_axis_orientation FROM epsg_coordinateaxis WHERE coord_sys_code = 6422 "
       "ORDER BY coord_axis_order",
       {"Lat|north", "Lon|east"}},
      {"SELECT coord_axis_abbreviation FROM epsg_coordinateaxis WHERE coord_sys_code = '6422' AND coord_axis_name_code "
       "= 9902",
       {"Lon"}},
      {"SELECT c.coord_ref_sys_name, d.datum_name FROM epsg_coordinatereferencesystem c "
       "JOIN epsg_datum d ON d.datum_code = c.datum_code WHERE c.coord_ref_sys_code = 4326",
       {"WGS 84|World Geodetic System 1984 ensemble"}},
      {"SELECT coord_ref_sys_code FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_name = 'WGS 84' "
       "ORDER BY coord_ref_sys_code DESC LIMIT 1",
       {"4979"}},
      // The names compare without case (the column is NOCASE), as the lookups rely on.
      {"SELECT count(*) FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_name = 'wgs 84'", {"3"}},
      {"SELECT count(*) FROM epsg_coordinateaxis", {"298"}},
  };
  for (auto& c : cases) EXPECT_EQ(rows_text(e.rows(c.sql)), c.rows) << c.sql;
}

TEST(EpsgQueries, AccessPathsOfTheLookupShapes) {
  REQUIRE_EPSG();
  const Engine& e = epsg();
  struct Case {
    const char* sql;
    const char* plan;
  } cases[] = {
      {"SELECT coord_ref_sys_name FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code = '4326'",
       "QUERY PLAN\n`--SEARCH epsg_coordinatereferencesystem USING INTEGER PRIMARY KEY (rowid=?)\n"},
      {"SELECT coord_axis_abbreviation FROM epsg_coordinateaxis WHERE coord_sys_code = 6422",
       "QUERY PLAN\n`--SEARCH epsg_coordinateaxis USING INDEX sqlite_autoindex_epsg_coordinateaxis_1 "
       "(coord_sys_code=?)\n"},
      {"SELECT c.coord_ref_sys_name, d.datum_name FROM epsg_coordinatereferencesystem c "
       "JOIN epsg_datum d ON d.datum_code = c.datum_code WHERE c.coord_ref_sys_code = 4326",
       "QUERY PLAN\n|--SEARCH c USING INTEGER PRIMARY KEY (rowid=?)\n"
       "   `--SEARCH d USING INTEGER PRIMARY KEY (rowid=?)\n"},
  };
  for (auto& c : cases) {
    auto plan = testing::plan_select(*e.conn->main_schema, c.sql);
    ASSERT_TRUE(plan.ok()) << c.sql;
    EXPECT_EQ(explain_query_plan_text(*plan), c.plan) << c.sql;
  }
}

}  // namespace
}  // namespace quorl::core
