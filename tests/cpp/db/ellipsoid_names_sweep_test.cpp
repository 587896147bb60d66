// Every geodetic CRS of the EPSG dataset (geographic 2D and 3D, geocentric) names its ellipsoid as the dataset
// does, and so does its WKT read back, WKT2 and WKT1 alike: the Python face's Ellipsoid.name is one name
// whatever route made the CRS. The name was the engine's keyword, which the database's CRS had where it wrote
// "+ellps=" and the text read back had where its reader knew the name: CRS(4314) was on an "unknown"
// ellipsoid and its WKT on "bessel", CRS(4267) on "clrk66" and its WKT on an "unknown" one.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crs/wkt/wkt_reader.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "db/crs_by_code.hpp"
#include "db_fixture.hpp"
#include "epsg_dataset.hpp"

namespace meridra::db {
namespace {

using testing::dataset_rows;
using testing::embedded;

// The name of the CRS's ellipsoid read back from its WKT of `version` (0: WKT2:2019, 2: WKT1).
std::optional<std::string> name_read_back(const crs::Crs& crs, std::uint8_t version) {
  const engine::OpResult<std::string> text = crs::write_wkt(crs, version);
  if (!text.ok()) return std::nullopt;
  const engine::OpResult<crs::Crs> back = crs::parse_wkt(*text);
  if (!back.ok() || !back->ellipsoid_info()) return std::nullopt;
  return back->ellipsoid_info()->name;
}

TEST(EllipsoidNames, EveryGeodeticCrsOfTheDatasetAndItsWktNameTheEllipsoidAsTheDatasetDoes) {
  std::vector<std::string> faults;
  std::size_t swept = 0;
  for (const SqlRow& row : dataset_rows(
           "SELECT c.coord_ref_sys_code, e.ellipsoid_name FROM epsg_coordinatereferencesystem c JOIN epsg_datum d "
           "ON d.datum_code = c.datum_code JOIN epsg_ellipsoid e ON e.ellipsoid_code = d.ellipsoid_code WHERE "
           "c.coord_ref_sys_kind IN ('geographic 2D', 'geographic 3D', 'geocentric') ORDER BY c.coord_ref_sys_code")) {
    const std::string code = column_text(row, 0).value_or("0");
    const std::string want = column_text(row, 1).value_or("");
    const engine::OpResult<crs::Crs> crs = crs_by_epsg_code(embedded(), static_cast<std::uint32_t>(std::stoul(code)));
    if (!crs.ok()) continue;  // a CRS the database does not build has no name to give
    ++swept;
    const std::string by_code = crs->ellipsoid_info() ? crs->ellipsoid_info()->name : "none";
    const std::string wkt2 = name_read_back(*crs, 0).value_or("not read back");
    const std::string wkt1 = name_read_back(*crs, 2).value_or("not read back");
    if (by_code != want || wkt2 != want || wkt1 != want) {
      faults.push_back(code + ": \"" + want + "\" in the dataset, \"" + by_code + "\" by code, \"" + wkt2 +
                       "\" from WKT2, \"" + wkt1 + "\" from WKT1");
    }
  }
  for (std::size_t i = 0; i < faults.size() && i < 30; ++i) ADD_FAILURE() << faults[i];
  EXPECT_TRUE(faults.empty()) << faults.size() << " of " << swept << " CRSs";
  EXPECT_GT(swept, 1000u);
}

}  // namespace
}  // namespace meridra::db
