// Every projected CRS of the EPSG dataset whose coordinate system has three axes (the dataset's own tables,
// not the CRS database built from them: LUREF / Luxembourg TM (3D), EPSG:9895, on the geographic 3D CRS
// 9893) is built with its ellipsoidal height as the third axis, in the dataset's unit, and is written as
// CS[Cartesian,3] with that axis; its WKT reads back as it. 9895 was built with its two map axes alone,
// and written as CS[Cartesian,2].
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "crs/coordinate_system.hpp"
#include "crs/crs.hpp"
#include "crs/crs_text.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "db/sql_rows.hpp"
#include "db_fixture.hpp"
#include "epsg_dataset.hpp"
#include "transformers.hpp"

namespace meridra::db {
namespace {

using testing::dataset_axes;
using testing::dataset_rows;

TEST(ProjectedThreeD, EveryProjectedCrsOfThreeAxesKeepsItsEllipsoidalHeight) {
  const SqlRows rows = dataset_rows(
      "SELECT c.coord_ref_sys_code, c.coord_sys_code FROM epsg_coordinatereferencesystem c JOIN "
      "epsg_coordinatesystem s ON s.coord_sys_code = c.coord_sys_code WHERE c.coord_ref_sys_kind = 'projected' AND "
      "s.dimension = 3 AND c.deprecated = 0");
  ASSERT_FALSE(rows.empty());
  for (const SqlRow& row : rows) {
    const std::string code = column_text(row, 0).value_or("");
    SCOPED_TRACE("EPSG:" + code);
    const std::vector<testing::DatasetAxis> stated = dataset_axes(column_text(row, 1).value_or(""));
    ASSERT_EQ(stated.size(), 3u);
    ASSERT_EQ(stated[2].orientation, "up");
    const std::optional<crs::Crs> built = testing::epsg_crs_of(code);
    ASSERT_TRUE(built.has_value());
    const crs::ProjectedCrs* projected = built->as_projected();
    ASSERT_NE(projected, nullptr);
    const std::vector<crs::Axis>& axes = projected->coordinate_system.axes;
    ASSERT_EQ(axes.size(), 3u);
    EXPECT_EQ(projected->coordinate_system.kind, crs::CoordinateSystemKind::Cartesian3D);
    EXPECT_EQ(axes[2].direction, crs::AxisDirection::Up);
    EXPECT_EQ(axes[2].unit.kind, crs::UnitKind::Linear);
    EXPECT_NEAR(axes[2].unit.factor, stated[2].size, 1e-12);
    const auto text = crs::write_wkt(*built, 0);
    ASSERT_TRUE(text.ok());
    EXPECT_NE(text->find("CS[Cartesian,3]"), std::string::npos) << *text;
    EXPECT_NE(text->find("AXIS[\"ellipsoidal height (h)\",up"), std::string::npos) << *text;
    const std::optional<crs::Crs> read = testing::crs_of_text(*text);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(crs::Crs::is_equivalent(*read, *built));
    ASSERT_NE(read->as_projected(), nullptr);
    EXPECT_EQ(read->as_projected()->coordinate_system.axes.size(), 3u);
  }
}

}  // namespace
}  // namespace meridra::db
