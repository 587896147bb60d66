#include "transformer/facade.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "../crs/factory/factory_test_support.hpp"
#include "db/crs_database.hpp"
#include "engine/core/angles.hpp"

namespace meridra::transformer {
namespace {

using crs::testing::crs_of;
using crs::testing::FakeLookup;
using crs::testing::offset_record;

using engine::kRadToDeg;
constexpr const char* kWgs84 = "+proj=longlat +ellps=WGS84 +no_defs";
constexpr const char* kIntl = "+proj=longlat +ellps=intl +towgs84=-87,-98,-121 +no_defs";

TEST(BuildFacade, SameCrsGivesTheIdentityAndNoPerPointChoice) {
  auto f = build_facade(crs_of(kWgs84), crs_of(kWgs84), nullptr, crs::OperationOptions{}, nullptr);
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f->primary().name, "Identity transformation");
  EXPECT_EQ(f->primary().method, "Identity");
  EXPECT_TRUE(f->candidates().empty());
  EXPECT_FALSE(f->settings().per_point);
  EXPECT_TRUE(f->settings().always_xy);
  EXPECT_EQ(f->settings().area_check, AreaCheck::None);
  auto r = f->transform_3d(12.5, 47.25, 100);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->x, 12.5);
  EXPECT_EQ(r->y, 47.25);
  EXPECT_EQ(r->z, 100);
  EXPECT_EQ(f->last_operation(), std::optional<std::string>("Identity transformation"));
}

TEST(BuildFacade, WithoutDatabaseTheBallparkHubCarriesTheTowgsShift) {
  auto f = build_facade(crs_of(kIntl), crs_of(kWgs84), nullptr, crs::OperationOptions{}, nullptr);
  ASSERT_TRUE(f.ok());
  EXPECT_TRUE(f->primary().ballpark);
  EXPECT_EQ(f->operation_text(),
            "+proj=pipeline +step +proj=cart +ellps=intl +step +proj=helmert +x=-87 +y=-98 +z=-121 "
            "+step +proj=cart +ellps=WGS84 +inv");
  auto fwd = f->transform_2d(10, 50);
  ASSERT_TRUE(fwd.ok());
  EXPECT_GT(std::fabs(fwd->x - 10) + std::fabs(fwd->y - 50), 1e-4);
  auto back = f->transform_2d(fwd->x, fwd->y, PointCall{.inverse = true});
  ASSERT_TRUE(back.ok());
  // The 2D round trip drops the height the shift produced, which costs a few nanodegrees.
  EXPECT_NEAR(back->x, 10, 1e-7);
  EXPECT_NEAR(back->y, 50, 1e-7);
}

TEST(BuildFacade, NoCandidateFailsWithKind19NamingThePairAndTellsTheSink) {
  crs::VerticalCrs v;
  v.name = "unknown";
  crs::VerticalCrs w;
  w.name = "depth";
  std::vector<std::pair<DiagnosticLevel, std::string>> messages;
  DiagnosticsSink sink{[&](DiagnosticLevel level, const std::string& m) { messages.emplace_back(level, m); }};
  auto f = build_facade(crs::Crs(v), crs::Crs(w), &sink, crs::OperationOptions{}, nullptr);
  ASSERT_FALSE(f.ok());
  EXPECT_EQ(f.error().kind(), engine::OpErrorKind::Other);
  // The caller is told the pair too, not only "other error".
  EXPECT_EQ(f.error().fmt(), "no coordinate operation found from <unnamed> to depth");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], (std::pair<DiagnosticLevel, std::string>{
                             DiagnosticLevel::Error, "no coordinate operation found from <unnamed> to depth"}));
  sink.threshold = DiagnosticThreshold::NoticesOnly;
  messages.clear();
  EXPECT_FALSE(build_facade(crs::Crs(v), crs::Crs(w), &sink, crs::OperationOptions{}, nullptr).ok());
  EXPECT_TRUE(messages.empty());
}

TEST(BuildFacade, BallparkSelectionIsReportedAtLevelTwo) {
  std::vector<std::string> messages;
  DiagnosticsSink sink{[&](DiagnosticLevel level, const std::string& m) {
    if (level == DiagnosticLevel::Notice) messages.push_back(m);
  }};
  ASSERT_TRUE(build_facade(crs_of(kIntl), crs_of(kWgs84), &sink, crs::OperationOptions{}, nullptr).ok());
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "selected ballpark (low-accuracy) coordinate operation: Ballpark geographic offset via WGS "
                          "84 geocentric hub"}));
}

// Three database operations between two coded CRSs: one that fails everywhere (its x offset is infinite)
// but looks best, and two that work in different halves of the world.
class PerPointFacade : public ::testing::Test {
 protected:
  void SetUp() override {
    lookup.extents["e-bad"] = {0, 0, 10, 10};
    lookup.extents["e-east"] = {0, -20, 20, 20};
    lookup.extents["e-west"] = {-20, -20, 0, 20};
    lookup.extents["e-pacific"] = {170, -20, -170, 20};
    auto& list = lookup.others[{"1", "2"}];
    list.push_back(offset_record("10", "bad", 0.5, "e-bad", "+proj=affine +xoff=inf"));
    list.back().grids = {"missing-grid.tif"};
    list.push_back(offset_record("11", "east", 1.0, "e-east", "+proj=affine +xoff=0.001"));
    list.push_back(offset_record("12", "west", 1.0, "e-west", "+proj=affine +xoff=0.002"));
    list.push_back(offset_record("13", "pacific", 1.0, "e-pacific", "+proj=affine +xoff=0.003"));
    options.ensure_area_coverage = false;
    options.allow_missing_grids = true;
  }

  Facade build() {
    const crs::Crs source = lookup.coded(crs_of(kWgs84), "1");
    auto f = build_facade(source, lookup.coded(crs_of("+proj=longlat +ellps=GRS80"), "2"), nullptr, options, &lookup);
    MERIDRA_INVARIANT(f.ok(), "test facade does not build");
    return std::move(f).value();
  }

  FakeLookup lookup;
  crs::OperationOptions options;
};

TEST_F(PerPointFacade, ChoosesByExtentRetriesAndFallsBack) {
  Facade f = build();
  ASSERT_EQ(f.candidates().size(), 4u);
  EXPECT_TRUE(f.settings().per_point);
  EXPECT_EQ(f.primary().name, "bad");
  struct Case {
    double lon, lat, offset_rad;
    const char* used;
  };
  const Case cases[] = {
      {5, 5, 0.001, "east"},      // "bad" is tried first, fails, and "east" is next
      {-5, 5, 0.002, "west"},
      {175, 0, 0.003, "pacific"},  // boxes crossing the antimeridian hold points on both sides
      {-175, 0, 0.003, "pacific"},
      {100, 50, 0.001, "east"},  // no extent holds it: the first candidate without grids
  };
  for (const Case& c : cases) {
    auto r = f.transform_2d(c.lon, c.lat);
    ASSERT_TRUE(r.ok()) << c.lon;
    EXPECT_NEAR(r->x, c.lon + c.offset_rad * kRadToDeg, 1e-9) << c.lon;
    EXPECT_EQ(f.last_operation(), std::optional<std::string>(c.used)) << c.lon;
  }
}

TEST_F(PerPointFacade, PrimaryErrorIsReportedWhenEverythingFails) {
  lookup.others[{"1", "2"}].resize(1);  // only the failing operation and nothing else
  lookup.others[{"1", "2"}].push_back(offset_record("14", "also bad", 2.0, "e-bad", "+proj=affine +yoff=inf"));
  Facade f = build();
  ASSERT_EQ(f.candidates().size(), 2u);
  auto r = f.transform_2d(5, 5);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text(), "projection error: generic error of coordinate transformation");
  EXPECT_EQ(f.last_operation(), std::optional<std::string>("bad"));
}

TEST_F(PerPointFacade, InverseRunsEveryCandidateBackwards) {
  Facade f = build();
  auto r = f.transform_2d(-5 + 0.002 * kRadToDeg, 5, PointCall{.inverse = true});
  ASSERT_TRUE(r.ok());
  EXPECT_NEAR(r->x, -5, 1e-9);
  EXPECT_EQ(f.last_operation(), std::optional<std::string>("west"));
}

TEST_F(PerPointFacade, ManyThreadsShareOneFacade) {
  const Facade f = build();
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        const double lon = (t % 2 == 0) ? 5.0 : -5.0;
        auto r = f.transform_2d(lon, 1);
        const double expected = lon + (t % 2 == 0 ? 0.001 : 0.002) * kRadToDeg;
        if (!r.ok() || std::fabs(r->x - expected) > 1e-9) ++wrong[t];
        (void)f.last_operation();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, (std::vector<int>{0, 0, 0, 0}));
}

TEST(FacadeAreaCheck, StrictTestHandlesCrossingBoxes) {
  auto f = build_facade(crs_of(kWgs84), crs_of(kWgs84), nullptr, crs::OperationOptions{}, nullptr);
  ASSERT_TRUE(f.ok());
  f->set_area_of_use(usage_of(crs::GeoBox{170, -10, -170, 10}));
  f->settings().area_check = AreaCheck::RejectOutside;
  EXPECT_TRUE(f->transform_2d(175, 0).ok());
  EXPECT_TRUE(f->transform_2d(-175, 0).ok());
  auto outside = f->transform_2d(0, 0);
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error().text(), "coordinate is outside the area of use");
  EXPECT_FALSE(f->transform_2d(std::numeric_limits<double>::quiet_NaN(), 0).ok());
  EXPECT_TRUE(f->transform_2d(0, 0, PointCall{.inverse = true}).ok());  // the inverse direction makes no area test
}

// A database whose only extent is the world's, that of EPSG 4326, and that refuses other authorities.
class OneExtent : public FakeLookup {
 public:
  engine::OpResult<std::optional<crs::GeoBox>> extent_box(std::string_view authority, std::string_view code) override {
    if (authority != "EPSG") return common::Err{engine::OpError(engine::OpErrorKind::IllegalArgValue)};
    if (code == "4326") return std::optional<crs::GeoBox>(crs::GeoBox{-180, -90, 180, 90});
    return std::optional<crs::GeoBox>();
  }
};

// The caller opens the database and hands its lookup to the build; the area of use of an object comes
// from the database beside it, opened again.
TEST(FacadeDatabaseAccess, BuiltWithTheOpenedLookupAndAreaOfUseFromTheDatabase) {
  int opened = 0;
  db::set_database_opener([&]() -> engine::OpResult<std::unique_ptr<crs::DatabaseLookup>> {
    ++opened;
    return std::unique_ptr<crs::DatabaseLookup>(std::make_unique<OneExtent>());
  });
  auto lookup = db::open_crs_database();
  ASSERT_TRUE(lookup.ok());
  auto f = build_facade(crs_of(kWgs84), crs_of(kWgs84), nullptr, {}, lookup->get());
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(opened, 1);
  // Replaces the facade's area of use by the database extent; none found leaves it unchanged.
  const auto take_area = [](Facade& facade, std::string_view authority, std::string_view code) {
    auto box = db::area_of_use(authority, code);
    if (box.ok() && box->has_value()) facade.set_area_of_use(usage_of(**box));
    return box.ok();
  };
  ASSERT_TRUE(take_area(*f, "EPSG", "4326"));
  ASSERT_TRUE(f->area_of_use().has_value());
  EXPECT_EQ(f->area_of_use()->west, -180);
  ASSERT_TRUE(take_area(*f, "EPSG", "9999"));
  EXPECT_TRUE(f->area_of_use().has_value());  // left as it was
  EXPECT_FALSE(take_area(*f, "ESRI", "1"));
  EXPECT_EQ(opened, 4);
  db::set_database_opener({});
  EXPECT_FALSE(db::open_crs_database().ok());
  auto none = build_facade(crs_of(kWgs84), crs_of(kWgs84), nullptr, {}, nullptr);
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(take_area(*none, "EPSG", "4326"));
}

}  // namespace
}  // namespace meridra::transformer

namespace meridra::transformer {
namespace {

// The selection point of a projected or non-Greenwich side is placed on the globe before choosing.
TEST(FacadeSelectionPoint, ProjectedAndPrimeMeridianSides) {
  FakeLookup lookup;
  lookup.extents["zone32"] = {6, 0, 12, 84};
  lookup.extents["elsewhere"] = {100, 0, 120, 84};
  auto& list = lookup.others[{"1", "2"}];
  list.push_back(offset_record("20", "utm 33 (wrong here)", 0.5, "elsewhere", "+proj=utm +zone=33 +ellps=WGS84 +inv"));
  list.push_back(offset_record("21", "utm 32", 1.0, "zone32", "+proj=utm +zone=32 +ellps=WGS84 +inv"));
  crs::OperationOptions options;
  options.ensure_area_coverage = false;
  auto f = build_facade(lookup.coded(crs_of("+proj=utm +zone=32 +ellps=WGS84 +units=m +no_defs"), "1"),
                        lookup.coded(crs_of(kWgs84), "2"), nullptr, options, &lookup);
  ASSERT_TRUE(f.ok());
  ASSERT_TRUE(f->settings().per_point);
  auto r = f->transform_2d(500000, 5500000);
  ASSERT_TRUE(r.ok());
  EXPECT_NEAR(r->x, 9, 1e-9);
  EXPECT_EQ(f->last_operation(), std::optional<std::string>("utm 32"));

  FakeLookup pm_lookup;
  pm_lookup.extents["greenwich 2-3"] = {2, 40, 3, 50};
  pm_lookup.extents["greenwich -1-1"] = {-1, 40, 1, 50};
  auto& pm_list = pm_lookup.others[{"1", "2"}];
  pm_list.push_back(offset_record("30", "near greenwich", 1.0, "greenwich -1-1", "+proj=affine +xoff=0.001"));
  pm_list.push_back(offset_record("31", "paris", 1.0, "greenwich 2-3", "+proj=affine +xoff=0.002"));
  auto g = build_facade(pm_lookup.coded(crs_of("+proj=longlat +ellps=clrk80ign +pm=paris +no_defs"), "1"),
                        pm_lookup.coded(crs_of(kWgs84), "2"), nullptr, options, &pm_lookup);
  ASSERT_TRUE(g.ok());
  auto p = g->transform_2d(0.5, 45);
  ASSERT_TRUE(p.ok());
  // The operation sees the coordinates as given; only the choice uses the Greenwich longitude.
  EXPECT_NEAR(p->x, 0.5 + 0.002 * kRadToDeg, 1e-9);
  EXPECT_EQ(g->last_operation(), std::optional<std::string>("paris"));
}

}  // namespace
}  // namespace meridra::transformer

namespace meridra::transformer {
namespace {

// At most three candidates are tried per point; then the fallbacks (the default candidate chosen by area,
// the first candidate without grids, the primary operation) run regardless of the exclusions.
TEST(FacadeRetry, ThreeTriesThenTheFallbacks) {
  auto build = [](int failing, bool with_area) {
    FakeLookup lookup;
    lookup.extents["box"] = {0, 0, 10, 10};
    lookup.extents["wide"] = {-50, -50, 50, 50};
    auto& list = lookup.others[{"1", "2"}];
    for (int i = 0; i < failing; ++i) {
      list.push_back(offset_record("f" + std::to_string(i), "fails " + std::to_string(i), 0.1 * (i + 1), "box",
                                   "+proj=affine +xoff=inf"));
    }
    list.push_back(offset_record("g", "good", 5.0, "box", "+proj=affine +xoff=0.001"));
    list.push_back(offset_record("w", "wide", 9.0, "wide", "+proj=affine +xoff=0.002"));
    crs::OperationOptions options;
    options.ensure_area_coverage = false;
    crs::Crs source = lookup.coded(crs_of(kWgs84), "1");
    if (with_area) source = crs::testing::with_area(std::move(source), -20, -20, 20, 20);
    auto f = build_facade(std::move(source), lookup.coded(crs_of("+proj=longlat +ellps=GRS80"), "2"),
                          nullptr, options, &lookup);
    MERIDRA_INVARIANT(f.ok(), "test facade does not build");
    return std::move(f).value();
  };
  {
    Facade f = build(2, false);  // two failures, the third try succeeds
    ASSERT_TRUE(f.transform_2d(5, 5).ok());
    EXPECT_EQ(f.last_operation(), std::optional<std::string>("good"));
  }
  {
    Facade f = build(3, false);  // three failures: "good" is never tried, every fallback fails
    auto r = f.transform_2d(5, 5);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(f.last_operation(), std::optional<std::string>("fails 0"));
  }
  {
    Facade f = build(3, true);  // the source's area makes "wide" the default candidate
    ASSERT_EQ(f.default_candidate(), std::optional<std::size_t>(4));
    auto r = f.transform_2d(5, 5);
    ASSERT_TRUE(r.ok());
    EXPECT_NEAR(r->x, 5 + 0.002 * kRadToDeg, 1e-9);
    EXPECT_EQ(f.last_operation(), std::optional<std::string>("wide"));
  }
}

}  // namespace
}  // namespace meridra::transformer

namespace meridra::transformer {
namespace {

// A geocentric side places a point by its longitude and latitude on the side's ellipsoid, so the candidate
// whose extent holds the point runs, as from a geographic side; a point in neither extent, the ballpark.
TEST(FacadeBuild, GeocentricSidesChooseByThePointsPlace) {
  FakeLookup lookup;
  lookup.extents["e-east"] = {0, -20, 20, 20};
  lookup.extents["e-far-east"] = {100, -20, 120, 20};
  lookup.others[{"1", "2"}] = {offset_record("a", "a", 1.0, "e-east", "+proj=affine +xoff=1"),
                               offset_record("b", "b", 2.0, "e-far-east", "+proj=affine +xoff=2")};
  auto f = build_facade(lookup.coded(crs_of("+proj=geocent +ellps=WGS84 +no_defs"), "1"),
                        lookup.coded(crs_of("+proj=geocent +ellps=GRS80 +no_defs"), "2"), nullptr,
                        crs::OperationOptions{}, &lookup);
  ASSERT_TRUE(f.ok());
  EXPECT_TRUE(f->settings().per_point);
  const struct {
    double x, y, z, offset;
    const char* name;
  } cases[] = {
      {6378137 * std::cos(110 / kRadToDeg), 6378137 * std::sin(110 / kRadToDeg), 0, 2, "b"},  // 110 E, 0 N
      {6378137 * std::cos(10 / kRadToDeg), 6378137 * std::sin(10 / kRadToDeg), 0, 1, "a"},    // 10 E, 0 N
      {100, 200, 300, 0, "Ballpark geographic offset via WGS 84 geocentric hub"},
  };
  for (const auto& c : cases) {
    auto r = f->transform_3d(c.x, c.y, c.z);
    ASSERT_TRUE(r.ok()) << c.name;
    EXPECT_DOUBLE_EQ(r->x, c.x + c.offset) << c.name;  // geocentric sides: no degree conversion
    EXPECT_EQ(r->y, c.y) << c.name;
    EXPECT_EQ(f->last_operation(), std::optional<std::string>(c.name));
  }
}

}  // namespace
}  // namespace meridra::transformer
