// A code that identification gives for a CRS computes as the CRS does, over every current projected CRS of the
// dataset: the CRS itself and its WKT1 with AUTHORITY give its code; the same CRS, still stamped with the code,
// on another figure (the sphere of its semi-major axis) or with another projection (its false easting 1 km off,
// a UTM zone's neighbour) never does, and whatever code it gives instead is one whose CRS computes as it does.
// The usual WKT1 of the Pseudo-Mercator without its EXTENSION states the ellipsoidal Mercator under
// AUTHORITY["EPSG","3857"]: its stamp named a code of another projection.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "common/numbers.hpp"
#include "crs/epsg_projection.hpp"
#include "crs/identification_match.hpp"
#include "crs/wkt/wkt_reader.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "db/crs_by_code.hpp"
#include "crs_texts_as_read.hpp"
#include "db_fixture.hpp"

namespace meridra::db {
namespace {

using testing::embedded;

// The CRS on the sphere of its semi-major axis; one whose map is already computed on that sphere (the
// Pseudo-Mercator's) on a sphere 1 km larger.
std::optional<crs::Crs> on_other_figure(const crs::ProjectedCrs& projected) {
  crs::ProjectedCrs other = projected;
  const engine::Ellipsoid& e = other.base.datum.ellipsoid;
  const bool spherical = e.es == 0 || crs::projects_on_semi_major_sphere(other.conversion);
  auto sphere = engine::Ellipsoid::sphere(spherical ? e.a + 1000 : e.a);
  if (!sphere.ok()) return std::nullopt;
  other.base.datum.ellipsoid = *sphere;
  other.base.datum.ellipsoid_keyword.reset();
  other.base.datum.datum_keyword.reset();
  return crs::Crs(std::move(other));
}

// The CRS with another projection: a UTM zone's neighbour, else its false easting 1 km further; none for a
// projection that states neither (New Zealand Map Grid fixes its false origin itself).
std::optional<crs::Crs> with_other_projection(const crs::ProjectedCrs& projected) {
  crs::ProjectedCrs other = projected;
  for (crs::ProjParam& p : other.conversion.proj_params) {
    if (!p.value.has_value()) continue;
    if (p.key == "zone") {
      p.value = common::format_int(std::stoi(*p.value) % 60 + 1);
      return crs::Crs(std::move(other));
    }
    if (p.key == "x_0") {
      p.value = common::format_shortest(std::stod(*p.value) + 1000);
      return crs::Crs(std::move(other));
    }
  }
  return std::nullopt;
}

TEST(StampedCodes, EveryCodeGivenComputesAsTheCrs) {
  std::vector<std::string> faults;
  std::size_t swept = 0, without_origin = 0;
  // The code given for `crs` (stamped `code`): `own` says it must be `code`, else it must not be; any code
  // given must compute as the CRS.
  const auto check = [&](const std::string& code, const std::string& form, const crs::Crs& crs, bool own) {
    const std::string found = testing::code_found(crs);
    if (own ? found != code : found == code) {
      faults.push_back(code + " " + form + ": gives " + (found.empty() ? "none" : found));
      return;
    }
    if (found.empty()) return;
    auto coded = crs_record_by_code(embedded(), "EPSG", found);
    if (!coded.ok() || !crs::computes_as(crs, *coded)) {
      faults.push_back(code + " " + form + ": gives " + found + ", which computes otherwise");
    }
  };
  for (const SqlRow& row : testing::embedded_rows(
           "SELECT code FROM projected_crs WHERE auth_name = 'EPSG' AND deprecated = 0 ORDER BY code")) {
    const std::string code = testing::row_text(row, 0);
    auto crs = crs_record_by_code(embedded(), "EPSG", code);
    if (!crs.ok() || crs->as_projected() == nullptr) continue;
    ++swept;
    check(code, "by code", *crs, true);
    if (auto wkt1 = crs::write_wkt(*crs, 2); wkt1.ok()) {
      if (auto back = crs::parse_wkt(*wkt1); back.ok()) check(code, "WKT1", *back, true);
    }
    if (auto other = on_other_figure(*crs->as_projected())) check(code, "on another figure", *other, false);
    if (auto other = with_other_projection(*crs->as_projected())) {
      check(code, "with another projection", *other, false);
    } else {
      ++without_origin;
    }
  }
  std::cout << swept << " projected CRSs, " << without_origin << " without a false easting or zone to change\n";
  EXPECT_GT(swept, 5000u);
  for (std::size_t i = 0; i < faults.size() && i < 30; ++i) ADD_FAILURE() << faults[i];
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults";
}

// The Pseudo-Mercator's usual WKT1 without its EXTENSION is the ellipsoidal Mercator of EPSG:3395, whatever
// its AUTHORITY says; with it, it is EPSG:3857.
TEST(StampedCodes, ThePseudoMercatorsWkt1IsItsCodeOnlyWithItsSphere) {
  const std::string head =
      "PROJCS[\"WGS 84 / Pseudo-Mercator\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
      "298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Mercator_1SP\"],"
      "PARAMETER[\"central_meridian\",0],PARAMETER[\"scale_factor\",1],PARAMETER[\"false_easting\",0],"
      "PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]";
  const std::string extension =
      ",EXTENSION[\"PROJ4\",\"+proj=merc +a=6378137 +b=6378137 +lat_ts=0.0 +lon_0=0.0 +x_0=0.0 +y_0=0 +k=1.0 "
      "+units=m +nadgrids=@null +wktext +no_defs\"]";
  const std::string authority = ",AUTHORITY[\"EPSG\",\"3857\"]]";
  auto spherical = crs::parse_wkt(head + extension + authority);
  auto ellipsoidal = crs::parse_wkt(head + authority);
  ASSERT_TRUE(spherical.ok() && ellipsoidal.ok());
  EXPECT_EQ(testing::code_found(*spherical), "3857");
  EXPECT_TRUE(crs::stamp_holds(*spherical, embedded()));
  EXPECT_EQ(testing::code_found(*ellipsoidal), "3395");
  EXPECT_FALSE(crs::stamp_holds(*ellipsoidal, embedded()));
}

}  // namespace
}  // namespace meridra::db
