#include "crs/factory/database_code.hpp"

#include <gtest/gtest.h>

#include "crs/factory/create_operations.hpp"
#include "crs/datum_name_key.hpp"
#include "crs/identification_match.hpp"
#include "factory_test_support.hpp"

namespace meridra::crs {
namespace {

using testing::crs_of;
using testing::FakeLookup;
using testing::helmert_record;
using testing::with_epsg;

constexpr const char* kAiry = "+proj=longlat +ellps=airy +no_defs";
constexpr const char* kWgs84 = "+proj=longlat +ellps=WGS84 +no_defs";
constexpr const char* kBallpark = "Ballpark geographic offset via WGS 84 geocentric hub";

// A geographic CRS on the Airy ellipsoid whose datum a text names, as an ESRI .prj does.
Crs airy_named(const std::string& datum) {
  Crs c = crs_of(kAiry);
  std::get<0>(c.payload()).datum.name = datum;
  return c;
}

FigureKey airy_figure() { return figure_key(crs_of(kAiry).as_geodetic()->datum); }

FigureKey other_figure() {
  FigureKey f = airy_figure();
  f.a += 1;
  return f;
}

TEST(DatabaseCode, DatumKnownByNameAndFigure) {
  FakeLookup lookup;
  lookup.named_datums[datum_name_key("OSGB 1936")] = {{"6277", "4277", airy_figure()}};
  lookup.named_datums[datum_name_key("Twice")] = {{"1", "4001", airy_figure()}, {"2", "4002", airy_figure()}};
  lookup.named_datums[datum_name_key("One of two figures")] = {{"1", "4001", airy_figure()},
                                                              {"2", "4002", other_figure()}};
  lookup.named_datums[datum_name_key("Elsewhere")] = {{"3", "4003", other_figure()}};
  struct Case {
    const char* datum;
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {"D_OSGB_1936", "4277"},
      {"OSGB 1936", "4277"},
      // Several datums of that name and figure: none is known.
      {"Twice", std::nullopt},
      // A datum of the name on another ellipsoid is another datum.
      {"One of two figures", "4001"},
      {"Elsewhere", std::nullopt},
      {"Unknown", std::nullopt},
      {"No such datum", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(database_code_of(airy_named(c.datum), lookup), c.code) << c.datum;
}

TEST(DatabaseCode, OwnCodeAndOwnShiftComeFirst) {
  FakeLookup lookup;
  lookup.named_datums[datum_name_key("OSGB 1936")] = {{"6277", "4277", airy_figure()}};
  EXPECT_EQ(database_code_of(with_epsg(airy_named("D_OSGB_1936"), "4001"), lookup), std::optional<std::string>("4001"));
  // A CRS that carries its own shift to WGS 84 is transformed by it, whatever its datum's name.
  Crs shifted = crs_of("+proj=longlat +ellps=airy +towgs84=446.448,-125.157,542.06 +no_defs");
  std::get<0>(shifted.payload()).datum.name = "D_OSGB_1936";
  EXPECT_EQ(database_code_of(shifted, lookup), std::nullopt);
}

// A CRS without a code on a datum the database knows takes the operations of that datum's CRS instead of
// the ballpark; an unknown datum keeps the ballpark.
TEST(DatabaseCode, OperationSearchUsesTheDatumsCode) {
  FakeLookup lookup;
  lookup.named_datums[datum_name_key("OSGB 1936")] = {{"6277", "4277", airy_figure()}};
  lookup.helmert[{"4277", "4326"}] = {helmert_record("1314", "OSGB36 to WGS 84 (6)", 446.448, -125.157, 542.06, 2.0)};
  OperationOptions options;
  options.ensure_area_coverage = false;
  const Crs wgs84 = lookup.coded(crs_of(kWgs84), "4326");
  auto names = [](const std::vector<CandidateOperation>& list) {
    std::vector<std::string> out;
    for (const auto& c : list) out.push_back(c.name);
    return out;
  };
  EXPECT_EQ(names(create_operations(airy_named("D_OSGB_1936"), wgs84, options, &lookup)),
            std::vector<std::string>{"OSGB36 to WGS 84 (6)"});
  EXPECT_EQ(names(create_operations(wgs84, airy_named("D_OSGB_1936"), options, &lookup)),
            std::vector<std::string>{"OSGB36 to WGS 84 (6)"});
  EXPECT_EQ(names(create_operations(airy_named("D_Other_1936"), wgs84, options, &lookup)),
            std::vector<std::string>{kBallpark});
}

}  // namespace
}  // namespace meridra::crs
