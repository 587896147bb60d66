#include "crs/factory/ordering.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "crs/factory/basic_candidates.hpp"
#include "crs/factory/pipeline_text.hpp"
#include "factory_test_support.hpp"

namespace meridra::crs {
namespace {

using testing::crs_of;
using testing::FakeLookup;

const double kNan = std::numeric_limits<double>::quiet_NaN();

CandidateOperation candidate(std::string name, std::optional<double> accuracy, bool ballpark = false,
                             std::optional<GeoBox> box = std::nullopt) {
  auto op = crs_to_crs_pipeline(crs_of("+proj=longlat +ellps=WGS84"), crs_of("+proj=longlat +ellps=WGS84"));
  CandidateOperation c = make_candidate_record(std::move(op).value(), std::move(name), "Test");
  c.accuracy = accuracy;
  c.ballpark = ballpark;
  if (box.has_value()) c.area_of_use = usage_of(*box);
  return c;
}

std::vector<std::string> names(const std::vector<CandidateOperation>& list) {
  std::vector<std::string> out;
  for (const auto& c : list) out.push_back(c.name);
  return out;
}

TEST(SortCandidates, BallparkLastThenKnownSmallerAccuracyThenAreaScore) {
  std::vector<CandidateOperation> list;
  list.push_back(candidate("ballpark", 0.1, true));
  // A fallback, however accurate, comes after every other candidate but the ballpark.
  list.push_back(candidate("fallback", 0.01));
  list.back().fallback = true;
  list.push_back(candidate("unknown", std::nullopt));
  list.push_back(candidate("coarse", 5.0));
  list.push_back(candidate("fine", 1.0));
  list.push_back(candidate("fine-contains", 1.0, false, GeoBox{0, 0, 20, 20}));
  list.push_back(candidate("unknown2", std::nullopt));
  OperationOptions options;
  sort_candidates(list, options, nullptr);
  EXPECT_EQ(names(list), (std::vector<std::string>{"fine", "fine-contains", "coarse", "unknown", "unknown2",
                                                   "fallback", "ballpark"}));
  options.area_of_interest = GeoBox{5, 5, 10, 10};
  sort_candidates(list, options, nullptr);
  EXPECT_EQ(names(list), (std::vector<std::string>{"fine-contains", "fine", "coarse", "unknown", "unknown2",
                                                   "fallback", "ballpark"}));
}

// A NaN accuracy compares equal to every accuracy, so the order is no strict weak ordering; the sort must
// still be well defined, keep every element, and never move an element past one it does not beat.
TEST(SortCandidates, NanAccuracyIsHandledWithoutBreakingTheSort) {
  std::vector<CandidateOperation> list;
  list.push_back(candidate("three", 3.0));
  list.push_back(candidate("nan", kNan));
  list.push_back(candidate("one", 1.0));
  list.push_back(candidate("two", 2.0));
  sort_candidates(list, OperationOptions{}, nullptr);
  EXPECT_EQ(names(list), (std::vector<std::string>{"three", "nan", "one", "two"}));
  EXPECT_EQ(compare_candidates(list[0], list[1], OperationOptions{}, nullptr), Ordering::Equal);

  std::vector<CandidateOperation> many;
  for (int i = 0; i < 40; ++i) many.push_back(candidate(std::to_string(i), i % 3 == 0 ? kNan : 40.0 - i));
  sort_candidates(many, OperationOptions{}, nullptr);
  ASSERT_EQ(many.size(), 40u);
  for (std::size_t i = 1; i < many.size(); ++i) {
    EXPECT_NE(compare_candidates(many[i], many[i - 1], OperationOptions{}, nullptr), Ordering::Less) << i;
  }
}

// Candidates that rank alike go in the order of the names of their records, whichever way each record
// runs: the words that say so ("Inverse of", the hub a route passes) play no part, so the searches of a
// pair one way and the other order the candidates alike.
TEST(SortCandidates, EitherWayByRecordNamesWithoutTheWordsOfTheirDirection) {
  auto sorted = [](const std::vector<std::string>& list) {
    std::vector<CandidateOperation> out;
    for (const std::string& name : list) out.push_back(candidate(name, 1.0));
    sort_candidates_either_way(out, OperationOptions{}, nullptr);
    return names(out);
  };
  EXPECT_EQ(sorted({"B to A", "Inverse of A to B"}), (std::vector<std::string>{"Inverse of A to B", "B to A"}));
  // A route through WGS 84 names its records in the order it runs them, and the hub after the last one.
  EXPECT_EQ(sorted({"M (a)", "M + N (via hub 4326)"}), (std::vector<std::string>{"M + N (via hub 4326)", "M (a)"}));
  EXPECT_EQ(sorted({"Inverse of M (a)", "N + M (via hub 4326)"}),
            (std::vector<std::string>{"N + M (via hub 4326)", "Inverse of M (a)"}));
  // A route from a CRS known by its definition's shift names the hub after the record; the way back not.
  EXPECT_EQ(sorted({"M (a)", "M (to WGS 84 hub)"}), (std::vector<std::string>{"M (to WGS 84 hub)", "M (a)"}));
  EXPECT_EQ(sorted({"Inverse of M (a)", "Inverse of M"}),
            (std::vector<std::string>{"Inverse of M", "Inverse of M (a)"}));
  // The ranking keys come first.
  EXPECT_EQ(sorted({"B", "A"}), (std::vector<std::string>{"A", "B"}));
  std::vector<CandidateOperation> ranked;
  ranked.push_back(candidate("A", 2.0));
  ranked.push_back(candidate("B", 1.0));
  sort_candidates_either_way(ranked, OperationOptions{}, nullptr);
  EXPECT_EQ(names(ranked), (std::vector<std::string>{"B", "A"}));
}

TEST(PairAreaOfUse, SmallerAreaWinsTiesGoToTheSource) {
  auto s = testing::with_area(crs_of("+proj=longlat +ellps=WGS84"), 0, 0, 10, 10);
  auto t = testing::with_area(crs_of("+proj=longlat +ellps=GRS80"), 0, 0, 5, 5);
  EXPECT_EQ(pair_area_of_use(s, t), (GeoBox{0, 0, 5, 5}));
  EXPECT_EQ(pair_area_of_use(t, s), (GeoBox{0, 0, 5, 5}));
  auto t2 = testing::with_area(crs_of("+proj=longlat +ellps=GRS80"), 10, 0, 20, 10);
  EXPECT_EQ(pair_area_of_use(s, t2), (GeoBox{0, 0, 10, 10}));
  EXPECT_EQ(pair_area_of_use(crs_of("+proj=longlat +ellps=GRS80"), t2), (GeoBox{10, 0, 20, 10}));
  EXPECT_FALSE(pair_area_of_use(crs_of("+proj=longlat +ellps=GRS80"), crs_of("+proj=longlat +ellps=GRS80")));
}

TEST(SelectByArea, SkipsBallparkAndGridCandidates) {
  auto s = testing::with_area(crs_of("+proj=longlat +ellps=WGS84"), 0, 0, 10, 10);
  auto t = crs_of("+proj=longlat +ellps=GRS80");
  std::vector<CandidateOperation> list;
  list.push_back(candidate("ballpark", std::nullopt, true, GeoBox{-180, -90, 180, 90}));
  list.push_back(candidate("grid", 1.0, false, GeoBox{-180, -90, 180, 90}));
  list.back().grid_names = {"g.tif"};
  list.push_back(candidate("small", 1.0, false, GeoBox{0, 0, 5, 5}));
  list.push_back(candidate("covers", 1.0, false, GeoBox{-1, -1, 11, 11}));
  EXPECT_EQ(select_by_area(list, s, t, nullptr), std::optional<std::size_t>(3));
  EXPECT_FALSE(select_by_area(list, crs_of("+proj=longlat +ellps=WGS84"), t, nullptr).has_value());
  // A candidate known only by its extent code is boxed through the lookup.
  std::vector<CandidateOperation> coded;
  coded.push_back(candidate("coded", 1.0));
  coded.back().extent_code = "1262";
  FakeLookup lookup;
  EXPECT_FALSE(select_by_area(coded, s, t, &lookup).has_value());
  lookup.extents["1262"] = GeoBox{-180, -90, 180, 90};
  EXPECT_EQ(select_by_area(coded, s, t, &lookup), std::optional<std::size_t>(0));
}

TEST(ExtentIntersection, PiecewiseOverTheAntimeridian) {
  FakeLookup lookup;
  lookup.extents["a"] = {0, 0, 20, 20};
  lookup.extents["b"] = {10, 5, 30, 30};
  lookup.extents["far"] = {50, 0, 60, 10};
  lookup.extents["cross"] = {170, -10, -170, 10};
  lookup.extents["east"] = {175, 0, 180, 5};
  lookup.extents["cross2"] = {160, -5, -175, 20};
  auto box = [&](const char* x, const char* y) -> std::optional<GeoBox> {
    auto u = extent_intersection(x ? std::optional<std::string>(x) : std::nullopt,
                                 y ? std::optional<std::string>(y) : std::nullopt, lookup);
    if (!u.has_value()) return std::nullopt;
    EXPECT_FALSE(u->area.has_value());
    return GeoBox{u->west, u->south, u->east, u->north};
  };
  EXPECT_EQ(box("a", "b"), (GeoBox{10, 5, 20, 20}));
  EXPECT_EQ(box("a", "far"), (GeoBox{0, 90, 0, -90}));
  EXPECT_EQ(box("a", nullptr), (GeoBox{0, 0, 20, 20}));
  EXPECT_EQ(box(nullptr, "b"), (GeoBox{10, 5, 30, 30}));
  EXPECT_EQ(box(nullptr, nullptr), std::nullopt);
  EXPECT_EQ(box("missing", "also-missing"), std::nullopt);
  EXPECT_EQ(box("cross", "east"), (GeoBox{175, 0, 180, 5}));
  EXPECT_EQ(box("cross", "cross2"), (GeoBox{170, -5, -175, 10}));
  EXPECT_EQ(box("cross", "a"), (GeoBox{0, 90, 0, -90}));
  // A NaN west follows the one box rule: the box crosses the antimeridian, and the missing bound leaves
  // its first piece open, so the other box's longitudes are kept whole.
  lookup.extents["nan-west"] = {kNan, 0, 20, 20};
  EXPECT_EQ(box("nan-west", "b"), (GeoBox{10, 5, 30, 20}));
}

}  // namespace
}  // namespace meridra::crs
