// Every geographic CRS of the EPSG dataset, and every compound CRS on one, states its axes in the order and
// directions of the dataset's coordinate system: most are latitude first, but the "(lon-lat)" CRSs of the
// French overseas and New Caledonian datums (EPSG:7084 ETRS89-FRA [RGF93 v1] (lon-lat), RGNC15 (lon-lat)
// and its compound CRS with NGNC08 height, EPSG:10318) are longitude first. They were latitude first, so a
// point given in the dataset's order was read with its latitude and longitude exchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "crs/coordinate_system.hpp"
#include "db/crs_by_code.hpp"
#include "db_fixture.hpp"
#include "epsg_dataset.hpp"

namespace meridra::db {
namespace {

using testing::dataset_rows;
using testing::embedded;

// The directions of a dataset coordinate system's axes, in their order, as the dataset writes them.
std::vector<std::string> dataset_directions(const std::string& cs) {
  std::vector<std::string> out;
  for (const SqlRow& row : dataset_rows("SELECT lower(coord_axis_orientation) FROM epsg_coordinateaxis WHERE "
                                        "coord_sys_code = " + cs + " ORDER BY coord_axis_order")) {
    out.push_back(column_text(row, 0).value_or(""));
  }
  return out;
}

// The faults of `code`'s axes against `want`, the dataset's directions; empty when they agree.
std::string axis_faults(const std::string& code, const std::vector<std::string>& want) {
  auto crs = crs_by_epsg_code(embedded(), static_cast<std::uint32_t>(std::stoul(code)));
  if (!crs.ok()) return code + ": " + crs.error().message();
  if (crs->axis_count() != want.size()) return code + ": " + std::to_string(crs->axis_count()) + " axes";
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (crs::axis_direction_text(crs->axis_at(i)->direction) != want[i]) {
      return code + ": axis " + std::to_string(i + 1) + " points elsewhere";
    }
  }
  return "";
}

TEST(GeographicAxisOrder, EveryGeographicCrsAndEveryCompoundCrsOnOneHasTheDatasetsAxisOrder) {
  std::vector<std::string> faults;
  std::size_t swept = 0, longitude_first = 0;
  for (const SqlRow& row : dataset_rows(
           "SELECT coord_ref_sys_code, coord_sys_code FROM epsg_coordinatereferencesystem WHERE deprecated = 0 AND "
           "coord_ref_sys_kind IN ('geographic 2D', 'geographic 3D') ORDER BY coord_ref_sys_code")) {
    const std::string code = column_text(row, 0).value_or("0");
    const std::vector<std::string> want = dataset_directions(column_text(row, 1).value_or("0"));
    ++swept;
    if (!want.empty() && want.front() == "east") ++longitude_first;
    if (std::string fault = axis_faults(code, want); !fault.empty()) faults.push_back(fault);
  }
  // A compound CRS on a geographic 2D CRS: its axes are the geographic CRS's, then the height.
  std::size_t compounds = 0;
  for (const SqlRow& row : dataset_rows(
           "SELECT c.coord_ref_sys_code, h.coord_sys_code FROM epsg_coordinatereferencesystem c JOIN "
           "epsg_coordinatereferencesystem h ON h.coord_ref_sys_code = c.cmpd_horizcrs_code WHERE c.deprecated = 0 "
           "AND c.coord_ref_sys_kind = 'compound' AND h.coord_ref_sys_kind = 'geographic 2D'")) {
    std::vector<std::string> want = dataset_directions(column_text(row, 1).value_or("0"));
    if (want.empty() || want.front() != "east") continue;
    want.emplace_back("up");
    ++compounds;
    if (std::string fault = axis_faults(column_text(row, 0).value_or("0"), want); !fault.empty()) {
      faults.push_back(fault);
    }
  }
  for (std::size_t i = 0; i < faults.size() && i < 30; ++i) ADD_FAILURE() << faults[i];
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults";
  EXPECT_GT(swept, 800u);
  EXPECT_GT(longitude_first, 20u);
  EXPECT_GE(compounds, 1u);
}

}  // namespace
}  // namespace meridra::db
