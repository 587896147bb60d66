// The process-wide door to the CRS database: "not available" until an opener is installed, then every
// call opens the database afresh.
#include "db/crs_database.hpp"

#include <gtest/gtest.h>

#include "crs/proj_string_reader.hpp"

namespace meridra::db {
namespace {

// A database that holds one CRS, EPSG 4326.
class OneCrs : public crs::EmptyDatabaseLookup {
 public:
  std::optional<crs::Crs> crs_by_code(const std::string& code) override {
    if (code != "4326") return std::nullopt;
    return crs::parse_proj_string("+proj=longlat +datum=WGS84 +type=crs").value();
  }
};

TEST(CrsDatabase, NotAvailableWithoutAnOpener) {
  set_database_opener({});
  auto open = open_crs_database();
  ASSERT_FALSE(open.ok());
  EXPECT_EQ(open.error().kind(), engine::OpErrorKind::Other);
  ASSERT_FALSE(crs_from_epsg(4326).ok());
  EXPECT_EQ(crs_from_epsg(4326).error().kind(), engine::OpErrorKind::Other);
  ASSERT_FALSE(area_of_use("EPSG", "4326").ok());
  EXPECT_EQ(area_of_use("EPSG", "4326").error().kind(), engine::OpErrorKind::Other);
}

TEST(CrsDatabase, EachCallOpensTheInstalledDatabase) {
  int opened = 0;
  set_database_opener([&]() -> engine::OpResult<std::unique_ptr<crs::DatabaseLookup>> {
    ++opened;
    return std::unique_ptr<crs::DatabaseLookup>(std::make_unique<OneCrs>());
  });
  auto wgs84 = crs_from_epsg(4326);
  auto missing = crs_from_epsg(4258);
  set_database_opener({});
  ASSERT_TRUE(wgs84.ok());
  EXPECT_EQ(wgs84->kind(), crs::CrsKind::Geographic);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), engine::OpErrorKind::FileNotFoundOrInvalid);
  EXPECT_EQ(opened, 2);
}

}  // namespace
}  // namespace meridra::db
