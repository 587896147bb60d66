#include "crs/factory/create_operations.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../../grids/grid_file_builders.hpp"
#include "factory_test_support.hpp"
#include "grids/search_path.hpp"

namespace meridra::crs {
namespace {

using testing::crs_of;
using testing::FakeLookup;
using testing::helmert_record;
using testing::with_area;
using testing::with_epsg;

constexpr const char* kWgs84 = "+proj=longlat +ellps=WGS84 +no_defs";
constexpr const char* kIntl = "+proj=longlat +ellps=intl +towgs84=-87,-98,-121 +no_defs";
constexpr const char* kUtm32 = "+proj=utm +zone=32 +units=m +ellps=WGS84 +no_defs";

std::vector<std::string> names(const std::vector<CandidateOperation>& list) {
  std::vector<std::string> out;
  for (const auto& c : list) out.push_back(c.name);
  return out;
}

crs::DbOtherTransformation other(std::string code, std::string name, std::optional<double> accuracy,
                                    std::optional<std::string> extent = std::nullopt) {
  crs::DbOtherTransformation r;
  r.code = std::move(code);
  r.name = std::move(name);
  r.accuracy = accuracy;
  r.method_name = "Offset";
  r.proj_string = "+proj=affine +xoff=0.001";
  r.extent_code = std::move(extent);
  return r;
}

Crs compound_of(Crs horizontal, std::string name = "compound") {
  CompoundCrs c;
  c.name = std::move(name);
  c.components.push_back(std::move(horizontal));
  VerticalCrs v;
  v.name = "height";
  c.components.push_back(Crs(v));
  return Crs(c);
}

TEST(CreateOperations, IdentityForEqualTextsWithoutAskingTheDatabase) {
  FakeLookup lookup;
  auto list = create_operations(crs_of(kWgs84), crs_of(kWgs84), OperationOptions{}, &lookup);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Identity transformation");
  EXPECT_EQ(list[0].method, "Identity");
  EXPECT_EQ(list[0].accuracy, std::optional<double>(0.0));
  EXPECT_FALSE(list[0].ballpark);
  EXPECT_EQ(lookup.calls, 0);
}

// The 3D and 2D twins of one datum only add or drop a height in metres: an identity both ways, which a
// height in feet is not.
TEST(CreateOperations, GeographicTwinsOfOneDatumAreAnIdentity) {
  FakeLookup lookup;
  const Crs twin3d = crs_of(std::string(kWgs84) + " +vunits=m");
  for (const auto& [from, to] : {std::pair{twin3d, crs_of(kWgs84)}, std::pair{crs_of(kWgs84), twin3d}}) {
    auto list = create_operations(from, to, OperationOptions{}, &lookup);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].name, "Identity transformation");
    EXPECT_EQ(list[0].accuracy, std::optional<double>(0.0));
  }
  auto feet = create_operations(crs_of(std::string(kWgs84) + " +vunits=ft"), crs_of(kWgs84),
                                OperationOptions{}, &lookup);
  ASSERT_FALSE(feet.empty());
  EXPECT_NE(feet[0].name, "Identity transformation");
}

TEST(CreateOperations, IdentityDependsOnDatumCodes) {
  FakeLookup lookup;
  lookup.datums["1"] = "6326";
  lookup.datums["2"] = "6258";
  lookup.others[{"1", "2"}] = {other("10", "offset", 1.0)};
  const Crs one = lookup.coded(crs_of(kWgs84), "1");
  const Crs two = lookup.coded(crs_of(kWgs84), "2");
  auto differ = create_operations(one, two, OperationOptions{}, &lookup);
  EXPECT_EQ(names(differ)[0], "offset");
  lookup.datums.erase("2");
  auto unknown = create_operations(one, two, OperationOptions{}, &lookup);
  EXPECT_EQ(names(unknown), std::vector<std::string>{"Identity transformation"});
}

TEST(CreateOperations, ConversionsAndFallbacksWithoutDatabase) {
  auto geocentric = create_operations(crs_of(kWgs84), crs_of("+proj=geocent +ellps=WGS84 +no_defs"),
                                      OperationOptions{}, nullptr);
  EXPECT_EQ(names(geocentric), std::vector<std::string>{"Geographic to geocentric conversion"});
  auto back =
      create_operations(crs_of("+proj=geocent +ellps=WGS84 +no_defs"), crs_of(kUtm32), OperationOptions{}, nullptr);
  EXPECT_EQ(names(back), std::vector<std::string>{"Geocentric to geographic conversion"});
  auto ballpark = create_operations(crs_of(kUtm32), crs_of(kIntl), OperationOptions{}, nullptr);
  ASSERT_EQ(ballpark.size(), 1u);
  EXPECT_TRUE(ballpark[0].ballpark);
  VerticalCrs v;
  v.name = "depth";
  EXPECT_TRUE(create_operations(Crs(v), crs_of(kWgs84), OperationOptions{}, nullptr).empty());
}

TEST(CreateOperations, CompoundPairsWrapTheHorizontalCandidates) {
  auto list = create_operations(compound_of(crs_of(kWgs84), "a"), compound_of(crs_of(kWgs84), "b"),
                                OperationOptions{}, nullptr);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Identity transformation + ballpark vertical transformation");
  EXPECT_EQ(list[0].operation.text,
            "+proj=pipeline +step +proj=push +v_3 +step +proj=noop +step +proj=pop +v_3");
  // A compound whose first component is itself compound has no geodetic base: only the ballpark hub,
  // which cannot be built either.
  EXPECT_TRUE(create_operations(compound_of(compound_of(crs_of(kWgs84))), crs_of(kIntl), OperationOptions{}, nullptr)
                  .empty());
}

// A bound CRS is transformed as its source with the bound shift on its datum: the projection and the
// shift of a bound projected CRS both take part. The source's own shift (none here) is not the one used.
TEST(CreateOperations, BoundCrsIsItsSourceWithTheShift) {
  const Crs wgs84 = crs_of("+proj=longlat +datum=WGS84 +no_defs");
  Crs tmerc = crs_of("+proj=tmerc +lon_0=9 +x_0=3500000 +ellps=bessel +units=m +no_defs");
  Crs bound(BoundCrs{"b", std::nullopt, Towgs84::three(598.1, 73.7, 418.2), tmerc, wgs84});
  auto list = create_operations(bound, wgs84, OperationOptions{}, nullptr);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].operation.text,
            "+proj=pipeline +step +proj=tmerc +lon_0=9 +x_0=3500000 +units=m +ellps=bessel +inv +step +proj=cart "
            "+ellps=bessel +step +proj=helmert +x=598.1 +y=73.7 +z=418.2 +step +proj=cart +ellps=WGS84 +inv");
  // A shift to another datum than WGS 84 has no candidate, rather than one without the shift.
  std::get<BoundCrs>(bound.payload()).target = crs_of(kIntl);
  EXPECT_TRUE(create_operations(bound, crs_of(kWgs84), OperationOptions{}, nullptr).empty());
}

// A CRS that states its own shift to WGS 84 is transformed with it even when it names an EPSG code whose
// database operations are other shifts; without a stated shift the code's operations are taken.
TEST(CreateOperations, AStatedShiftOutranksTheCodesOperations) {
  FakeLookup lookup;
  lookup.helmert[{"1", "2"}] = {helmert_record("h1", "database shift", 1, 2, 3, 1.0)};
  const Crs target = lookup.coded(crs_of(kWgs84), "2");
  auto stated = create_operations(with_epsg(crs_of(kIntl), "1"), target, OperationOptions{}, &lookup);
  ASSERT_EQ(stated.size(), 1u);
  EXPECT_NE(stated[0].operation.text.find("+proj=helmert +x=-87 +y=-98 +z=-121"), std::string::npos)
      << stated[0].operation.text;
  auto coded = create_operations(lookup.coded(crs_of("+proj=longlat +ellps=intl +no_defs"), "1"), target,
                                 OperationOptions{}, &lookup);
  ASSERT_FALSE(coded.empty());
  EXPECT_EQ(coded[0].name, "database shift");
}

// A compound CRS writes the PROJ text of its horizontal part and height unit, whatever its vertical
// datum: two compound CRSs on one horizontal CRS with different heights are no identity of each other.
TEST(CreateOperations, CompoundTextsAloneMakeNoIdentity) {
  Crs a = compound_of(crs_of(kWgs84), "a");
  Crs b = compound_of(crs_of(kWgs84), "b");
  std::get<VerticalCrs>(std::get<CompoundCrs>(b.payload()).components[1].payload()).datum.name = "other heights";
  auto list = create_operations(a, b, OperationOptions{}, nullptr);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Identity transformation + ballpark vertical transformation");
  EXPECT_TRUE(list[0].ballpark);
}

// A geographic 2D CRS paired with a vertical CRS uses the operations of the geographic 3D CRS on its datum;
// an operation held back by a grid that is not installed names that grid.
TEST(CreateOperations, HeightsBorrowTheGeographic3dOperationsAndNameMissingGrids) {
  FakeLookup lookup;
  lookup.three_d["4326"] = "4979";
  crs::DbGridTransformation geoid;
  geoid.code = "10084";
  geoid.name = "WGS 84 to EGM96 height (1)";
  geoid.grids = {"no_such_geoid_grid.gtx"};
  geoid.proj_string = "+proj=vgridshift +grids=no_such_geoid_grid.gtx +multiplier=1";
  lookup.grids[{"4979", "5773"}] = {geoid};
  VerticalCrs v;
  v.name = "EGM96 height";
  // The stamps count: the lookup holds the CRSs of their codes.
  Crs egm96 = lookup.coded(Crs(v), "5773");
  const Crs wgs84 = lookup.coded(crs_of(kWgs84), "4326");
  std::vector<std::string> missing;
  auto list = create_operations(wgs84, egm96, OperationOptions{}, &lookup, &missing);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(missing, std::vector<std::string>{"no_such_geoid_grid.gtx"});
  // The other way round, and without the 3D CRS in the database: nothing found, nothing named.
  missing.clear();
  EXPECT_TRUE(
      create_operations(egm96, wgs84, OperationOptions{}, &lookup, &missing).empty());
  EXPECT_EQ(missing, std::vector<std::string>{"no_such_geoid_grid.gtx"});
  missing.clear();
  lookup.three_d.clear();
  EXPECT_TRUE(
      create_operations(wgs84, egm96, OperationOptions{}, &lookup, &missing).empty());
  EXPECT_TRUE(missing.empty());
}

class DatabaseSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    lookup.extents["near"] = {175, 0, 179, 10};
    lookup.extents["far"] = {10, 0, 20, 10};
  }
  std::vector<CandidateOperation> run(const OperationOptions& options) {
    return create_operations(source, target, options, &lookup);
  }
  FakeLookup lookup;
  // Coded CRSs that state no shift of their own: their operations are the database's.
  Crs source = lookup.coded(crs_of("+proj=longlat +ellps=intl +no_defs"), "1");
  Crs target = lookup.coded(crs_of(kWgs84), "2");
};

TEST_F(DatabaseSearch, GroupOrderSortAndTrailingBallpark) {
  lookup.helmert[{"1", "2"}] = {helmert_record("h1", "helmert forward", 1, 2, 3, 3.0)};
  lookup.helmert[{"2", "1"}] = {helmert_record("h2", "helmert reverse", 1, 2, 3, 3.0)};
  lookup.others[{"1", "2"}] = {other("o1", "other forward", 1.0), other("o2", "other unknown", std::nullopt)};
  lookup.others[{"2", "1"}] = {other("o3", "other reverse", 3.0)};
  auto list = run(OperationOptions{});
  // Neither CRS carries an area of use, so nothing covers it and the ballpark hub closes the list.
  EXPECT_EQ(names(list), (std::vector<std::string>{"other forward", "helmert forward", "helmert reverse",
                                                   "other reverse", "other unknown",
                                                   "Ballpark geographic offset via WGS 84 geocentric hub"}));
  OperationOptions no_coverage;
  no_coverage.ensure_area_coverage = false;
  EXPECT_EQ(run(no_coverage).size(), 5u);
}

// Records that rank alike, one recorded each way between the two CRSs: the search from the source and
// the one from the target list them in one order, that of their names (not the order in which each search
// meets them, its own direction first), so that a transformer and the one built the other way choose the
// same record.
TEST_F(DatabaseSearch, EquallyRankedRecordsInOneOrderEitherWay) {
  lookup.helmert[{"1", "2"}] = {helmert_record("h1", "B to A", 1, 2, 3, 3.0)};
  lookup.helmert[{"2", "1"}] = {helmert_record("h2", "A to B", 4, 5, 6, 3.0)};
  lookup.others[{"1", "2"}] = {other("o1", "C to D", 3.0)};
  lookup.others[{"2", "1"}] = {other("o2", "B to C", 3.0)};
  OperationOptions options;
  options.ensure_area_coverage = false;
  const auto there = run(options);
  const auto back = create_operations(target, source, options, &lookup);
  EXPECT_EQ(names(there), (std::vector<std::string>{"A to B", "B to A", "B to C", "C to D"}));
  EXPECT_EQ(names(back), names(there));
}

TEST_F(DatabaseSearch, AccuracyAndAreaFilters) {
  lookup.others[{"1", "2"}] = {other("o1", "exact limit", 1.0), other("o2", "too coarse", 1.5),
                               other("o3", "unknown", std::nullopt), other("o4", "near", 0.5, "near"),
                               other("o5", "far", 0.5, "far")};
  OperationOptions options;
  options.ensure_area_coverage = false;
  options.max_accuracy = 1.0;
  // Equally accurate candidates in the order of their records' names.
  EXPECT_EQ(names(run(options)), (std::vector<std::string>{"far", "near", "exact limit", "unknown"}));
  options.max_accuracy.reset();
  options.area_of_interest = GeoBox{170, 0, -170, 10};
  EXPECT_EQ(names(run(options)), (std::vector<std::string>{"near", "exact limit", "too coarse", "unknown"}));
}

TEST_F(DatabaseSearch, GridCheckUnlessMissingGridsAreAllowed) {
  // A grid directory of our own, named through the environment as the grid layer reads it.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "meridra_factory_grids";
  std::filesystem::create_directories(dir);
  // A grid its reader reads (a GTX grid of 2 x 2 nodes): a file there that cannot be read holds its record
  // back as a missing one does.
  const test::Bytes grid = test::gtx_file(0, 0, 1, 1, 2, 2, {1, 2, 3, 4});
  std::ofstream(dir / "present.tif", std::ios::binary)
      .write(reinterpret_cast<const char*>(grid.data()), static_cast<std::streamsize>(grid.size()));
  std::ofstream(dir / "unreadable.tif") << "grid";
  const char* old_data = std::getenv("PROJ_DATA");
  const std::optional<std::string> saved = old_data ? std::optional<std::string>(old_data) : std::nullopt;
  setenv("PROJ_DATA", dir.string().c_str(), 1);
  auto with_grids = [](crs::DbOtherTransformation r, std::vector<std::string> grids) {
    r.grids = std::move(grids);
    return r;
  };
  lookup.others[{"1", "2"}] = {with_grids(other("o1", "present", 1.0), {"NULL", "", "present.tif"}),
                               with_grids(other("o2", "missing", 1.0), {"null", "missing.tif"}),
                               with_grids(other("o3", "unreadable", 1.0), {"unreadable.tif"})};
  OperationOptions options;
  options.ensure_area_coverage = false;
  EXPECT_EQ(names(run(options)), std::vector<std::string>{"present"});
  options.allow_missing_grids = true;
  EXPECT_EQ(names(run(options)), (std::vector<std::string>{"missing", "present", "unreadable"}));
  if (saved.has_value()) {
    setenv("PROJ_DATA", saved->c_str(), 1);
  } else {
    unsetenv("PROJ_DATA");
  }
  std::filesystem::remove_all(dir);
}

TEST_F(DatabaseSearch, SupersededOperationsAndUsedHelmertCodes) {
  lookup.helmert[{"1", "2"}] = {helmert_record("h1", "old", 1, 2, 3, 1.0)};
  lookup.superseded = {{{"helmert_transformation", "h1"}, {"grid_transformation", "g1"}}};
  lookup.datums["1"] = "6230";
  lookup.datums["2"] = "6326";
  lookup.to_wgs84["1"] = {helmert_record("h1", "old", 1, 2, 3, 1.0)};
  OperationOptions options;
  options.ensure_area_coverage = false;
  // Superseded: the record between the two datums, marked with its generation (the choice per point has it
  // give way where a current record holds the point); its code, met directly, keeps the hub search from
  // repeating it.
  std::vector<CandidateOperation> found = run(options);
  ASSERT_EQ(names(found), std::vector<std::string>{"old"});
  EXPECT_EQ(found[0].superseded, 1);
  EXPECT_TRUE(found[0].recorded);
  // In accuracy order beside a current record, the nearer to current first among equals, the ballpark last.
  lookup.helmert[{"1", "2"}].push_back(helmert_record("h2", "new", 4, 5, 6, 5.0));
  lookup.helmert[{"1", "2"}].push_back(helmert_record("h3", "as old", 4, 5, 6, 1.0));
  options.ensure_area_coverage = true;
  found = run(options);
  EXPECT_EQ(names(found), (std::vector<std::string>{"as old", "old", "new",
                                                    "Ballpark geographic offset via WGS 84 geocentric hub"}));
  EXPECT_EQ(found[1].superseded, 1);
  EXPECT_FALSE(found[3].recorded);
  options.discard_superseded = false;
  found = run(options);
  EXPECT_EQ(names(found), (std::vector<std::string>{"as old", "old", "new",
                                                    "Ballpark geographic offset via WGS 84 geocentric hub"}));
  EXPECT_EQ(found[1].superseded, 0);
}

TEST_F(DatabaseSearch, CoverageDecidesTheBallpark) {
  source = with_area(std::move(source), 0, 0, 10, 10);
  lookup.others[{"1", "2"}] = {other("o1", "covers", 1.0, "wide")};
  lookup.extents["wide"] = {-10, -10, 20, 20};
  EXPECT_EQ(names(run(OperationOptions{})), std::vector<std::string>{"covers"});
  lookup.extents["wide"] = {5, 5, 20, 20};
  EXPECT_EQ(run(OperationOptions{}).size(), 2u);
}

}  // namespace
}  // namespace meridra::crs
