#include "transformer/selection.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <tuple>

#include "../crs/factory/factory_test_support.hpp"
#include "route_facts.hpp"
#include "crs/factory/basic_candidates.hpp"
#include "crs/factory/giving_way.hpp"
#include "crs/factory/pipeline_text.hpp"

namespace meridra::transformer {
namespace {

using crs::testing::crs_of;

const double kNan = std::numeric_limits<double>::quiet_NaN();

FacadeCandidate fc(std::string name, std::optional<double> accuracy, std::optional<crs::GeoBox> box) {
  auto op = crs::crs_to_crs_pipeline(crs_of("+proj=longlat +ellps=WGS84"), crs_of("+proj=longlat +ellps=WGS84"));
  crs::CandidateOperation c = crs::make_candidate_record(std::move(op).value(), std::move(name), "Test");
  c.accuracy = accuracy;
  if (box.has_value()) c.area_of_use = usage_of(*box);
  auto made = make_candidate(c, nullptr);
  MERIDRA_INVARIANT(made.has_value(), "test candidate does not compile");
  return std::move(*made);
}

template <class... C>
std::vector<FacadeCandidate> list_of(C&&... c) {
  std::vector<FacadeCandidate> out;
  (out.push_back(std::forward<C>(c)), ...);
  return out;
}

std::optional<std::size_t> pick(const std::vector<FacadeCandidate>& list, double lon, double lat,
                                ExclusionSlots slots = {}) {
  return select_candidate_for_point(list, lon, lat, slots);
}

TEST(MakeCandidate, FlagsAndAreaKey) {
  FacadeCandidate a = fc("X to Y - Offshore", 1.0, crs::GeoBox{0, 0, 10, 10});
  EXPECT_TRUE(a.offshore);
  EXPECT_FALSE(a.no_extent);
  EXPECT_NEAR(a.area_key, std::sin(10 * 0.017453292519943295) * 10 * 0.017453292519943295, 1e-15);
  FacadeCandidate b = fc("Old GDA94 to WGS 84 (1) variant", std::nullopt, std::nullopt);
  EXPECT_TRUE(b.preferred);
  EXPECT_TRUE(b.no_extent);
  EXPECT_EQ(b.area_key, std::numeric_limits<double>::max());
  EXPECT_FALSE(fc("gda94 to wgs 84 (1)", 1.0, std::nullopt).preferred);  // case-sensitive
  // A crossing box measures the long way round the east bound.
  FacadeCandidate c = fc("c", 1.0, crs::GeoBox{170, 0, -170, 10});
  EXPECT_NEAR(c.area_key, std::sin(10 * 0.017453292519943295) * 20 * 0.017453292519943295, 1e-12);
}

TEST(SelectCandidateForPoint, ContainmentIncludingAntimeridianBoxes) {
  std::vector<FacadeCandidate> west_side = list_of(fc("w", 1.0, crs::GeoBox{-180, -90, -160, 90}));
  EXPECT_EQ(pick(west_side, 190, 0), std::optional<std::size_t>(0));  // alt = -170
  EXPECT_EQ(pick(west_side, -170 - 720, 0), std::optional<std::size_t>(0));
  EXPECT_EQ(pick(west_side, 0, 0), std::nullopt);
  std::vector<FacadeCandidate> crossing = list_of(fc("x", 1.0, crs::GeoBox{170, -10, -170, 10}));
  EXPECT_EQ(pick(crossing, 175, 0), std::optional<std::size_t>(0));
  EXPECT_EQ(pick(crossing, -175, 0), std::optional<std::size_t>(0));
  EXPECT_EQ(pick(crossing, 185, 0), std::optional<std::size_t>(0));
  EXPECT_EQ(pick(crossing, 0, 0), std::nullopt);
  EXPECT_EQ(pick(crossing, 175, 20), std::nullopt);
  EXPECT_EQ(pick(crossing, 175, kNan), std::nullopt);  // a NaN coordinate lies in no box, as in the area check
  EXPECT_EQ(pick(crossing, kNan, 0), std::nullopt);
  std::vector<FacadeCandidate> open = list_of(fc("open", 1.0, std::nullopt));
  EXPECT_EQ(pick(open, kNan, kNan), std::optional<std::size_t>(0));
  EXPECT_EQ(pick(std::vector<FacadeCandidate>{}, 0, 0), std::nullopt);
}

TEST(SelectCandidateForPoint, AccuracyThenSmallestExtentWithNameExceptions) {
  const crs::GeoBox big{-20, -20, 20, 20}, small{-5, -5, 5, 5};
  struct Case {
    const char* what;
    std::vector<FacadeCandidate> list;
    std::optional<std::size_t> expected;
  };
  std::vector<Case> cases;
  cases.reserve(16);
  cases.push_back({"more accurate wins", {}, 1});
  cases.back().list.push_back(fc("a", 2.0, small));
  cases.back().list.push_back(fc("b", 1.0, big));
  cases.push_back({"equal accuracy, smaller extent wins", {}, 1});
  cases.back().list.push_back(fc("a", 1.0, big));
  cases.back().list.push_back(fc("b", 1.0, small));
  cases.push_back({"preferred keeps its place", {}, 0});
  cases.back().list.push_back(fc("NAD83 to NAD83(HARN) (47)", 1.0, big));
  cases.back().list.push_back(fc("b", 1.0, small));
  cases.push_back({"offshore never displaces", {}, 0});
  cases.back().list.push_back(fc("a", 1.0, big));
  cases.back().list.push_back(fc("b - OFFSHORE", 0.5, small));
  cases.push_back({"offshore first stays", {}, 0});
  cases.back().list.push_back(fc("b - offshore", 1.0, small));
  cases.back().list.push_back(fc("a", 2.0, big));
  cases.push_back({"unknown accuracy never displaces a known one", {}, 0});
  cases.back().list.push_back(fc("a", 1.0, big));
  cases.back().list.push_back(fc("b", std::nullopt, small));
  cases.push_back({"a known accuracy never displaces an unknown first one", {}, 0});
  cases.back().list.push_back(fc("a", std::nullopt, big));
  cases.back().list.push_back(fc("b", 1.0, small));
  cases.push_back({"extent beats no extent at equal accuracy", {}, 1});
  cases.back().list.push_back(fc("a", 1.0, std::nullopt));
  cases.back().list.push_back(fc("b", 1.0, big));
  cases.push_back({"NaN accuracy never counts as better", {}, 0});
  cases.back().list.push_back(fc("a", 1.0, big));
  cases.back().list.push_back(fc("b", kNan, small));
  for (const Case& c : cases) EXPECT_EQ(pick(c.list, 0, 0), c.expected) << c.what;
}

// A fallback (a compound route whose horizontal values come through another datum) serves a point only
// where no other candidate holds it, however accurate it is; among fallbacks the usual rules choose.
TEST(SelectCandidateForPoint, AFallbackRunsOnlyWhereNoOtherCandidateHoldsThePoint) {
  const crs::GeoBox big{-20, -20, 20, 20}, small{-5, -5, 5, 5};
  auto fallback = [](FacadeCandidate c) {
    c.fallback = true;
    return c;
  };
  const std::vector<FacadeCandidate> list =
      list_of(fc("direct", 2.0, small), fallback(fc("through", 1.0, big)), fallback(fc("finer", 0.5, big)));
  const std::vector<ChoiceFacts> facts = choice_facts_of(list);
  for (const auto& [lon, lat, expected] : {std::tuple<double, double, std::optional<std::size_t>>{0, 0, 0},
                                           {10, 10, 2}, {30, 30, std::nullopt}}) {
    EXPECT_EQ(pick(list, lon, lat), expected) << lon << " " << lat;
    EXPECT_EQ(select_candidate_for_point(facts, lon, lat, {}), expected) << lon << " " << lat;
  }
  EXPECT_EQ(pick(list, 0, 0, {0, std::nullopt}), std::optional<std::size_t>(2));
  crs::CandidateOperation record = crs::make_candidate_record(
      std::move(crs::crs_to_crs_pipeline(crs_of("+proj=longlat +ellps=WGS84"), crs_of("+proj=longlat +ellps=WGS84")))
          .value(),
      "through", "Test");
  record.fallback = true;
  EXPECT_TRUE(make_candidate(record, nullptr)->fallback);
}

// A compound candidate beside a geographic CRS is marked by its horizontal part first (a ballpark there,
// else a route through the heights' datum, 2), then by its height operation (a route with a ballpark on
// its way, 1): a point runs the most accurate candidate among those of the lowest marks that hold it, in
// that order, whatever the accuracies of the others. Listed as the factory orders them.
TEST(SelectCandidateForPoint, MarksAndBallparksRankBeforeAccuracy) {
  const crs::GeoBox big{-20, -20, 20, 20}, small{-5, -5, 5, 5};
  auto marked = [](FacadeCandidate c, std::uint8_t mark, bool ballpark) {
    c.fallback = mark;
    c.ballpark = ballpark;
    return c;
  };
  const std::vector<FacadeCandidate> list = list_of(
      marked(fc("records, height by records", 4.0, small), 0, false),
      marked(fc("records, height through a ballpark", 0.5, small), 1, false),
      marked(fc("through the heights' datum, height by records", 0.6, big), 2, false),
      marked(fc("through the heights' datum, height through a ballpark", 0.1, big), 3, false),
      marked(fc("ballpark, height by records", 0.05, std::nullopt), 0, true),
      marked(fc("ballpark, height through a ballpark", 0.01, std::nullopt), 1, true));
  const std::vector<ChoiceFacts> facts = choice_facts_of(list);
  for (const auto& [lon, lat, slots, expected] :
       {std::tuple<double, double, ExclusionSlots, std::size_t>{0, 0, {}, 0},
        {0, 0, {0, std::nullopt}, 1},
        {10, 10, {}, 2},
        {10, 10, {2, std::nullopt}, 3},
        {30, 30, {}, 4},
        {30, 30, {4, std::nullopt}, 5}}) {
    EXPECT_EQ(pick(list, lon, lat, slots), std::optional<std::size_t>(expected)) << lon << " " << lat;
    EXPECT_EQ(select_candidate_for_point(facts, lon, lat, slots), std::optional<std::size_t>(expected));
  }
}

// A record between the two datums that the dataset marks as superseded gives way, wherever it holds the
// point, to the records between them of a lower generation (current ones, or ones superseded nearer to a
// current one), however accurate it is, and ranks by accuracy against routes through other datums; a
// route made of a superseded record gives way to every candidate of a lower generation. In whatever order
// the candidates come; before the ballpark, and after the candidates of a lower mark.
TEST(SelectCandidateForPoint, ASupersededRecordGivesWayToOneNearerToCurrentWhereThatHoldsThePoint) {
  const crs::GeoBox big{-20, -20, 20, 20}, small{-5, -5, 5, 5}, east{6, -5, 15, 5}, wide{-25, -25, 25, 25};
  auto made = [](FacadeCandidate c, std::uint8_t generation, bool recorded, std::uint8_t mark = 0,
                 bool ballpark = false) {
    c.superseded = generation;
    c.recorded = recorded;
    c.fallback = mark;
    c.ballpark = ballpark;
    return c;
  };
  const std::vector<FacadeCandidate> listed = list_of(
      made(fc("current", 10.0, small), 0, true), made(fc("superseded by current", 1.0, big), 1, true),
      made(fc("superseded in turn", 0.5, big), 2, true), made(fc("superseded, finer", 0.1, east), 2, true),
      made(fc("route", 3.0, big), 0, false), made(fc("route of a superseded record", 0.2, big), 1, false),
      made(fc("current fallback", 0.01, wide), 0, true, 1),
      made(fc("ballpark", std::nullopt, std::nullopt), 0, false, 0, true));
  struct Case {
    double lon, lat;
    ExclusionSlots slots;
    std::size_t expected;
  };
  const Case cases[] = {
      {0, 0, {}, 4},                // the superseded records give way to the current one; the route is finer
      {0, 0, {4, std::nullopt}, 0},  // the route failed there: the current record, ten times less accurate
      {0, 0, {0, 4}, 5},            // both failed: generation 1, record or route, by accuracy
      {10, 0, {}, 1},               // outside the current record: a superseded record against the route
      {10, 0, {1, std::nullopt}, 3},  // generation 2 where 1 failed: the finer
      {10, 0, {1, 3}, 2},
      {22, 22, {}, 6},              // the fallback after every record, superseded or not
      {30, 30, {}, 7},              // the ballpark where no record holds the point
  };
  // In the factory's order, and with the six records and routes reversed: the generations decide, not the
  // order (the fallback and the ballpark stay last, as the factory orders them).
  for (const bool reversed : {false, true}) {
    const auto index = [&](std::size_t i) { return reversed && i < 6 ? 5 - i : i; };
    std::vector<FacadeCandidate> list;
    for (std::size_t i = 0; i < listed.size(); ++i) {
      const FacadeCandidate& at = listed[index(i)];
      list.push_back(made(fc(at.name, at.accuracy, at.extent), at.superseded, at.recorded, at.fallback, at.ballpark));
    }
    const std::vector<ChoiceFacts> facts = choice_facts_of(list);
    for (const Case& c : cases) {
      ExclusionSlots slots;
      for (int k = 0; k < 2; ++k) {
        if (c.slots[k].has_value()) slots[k] = index(*c.slots[k]);
      }
      EXPECT_EQ(pick(list, c.lon, c.lat, slots), std::optional<std::size_t>(index(c.expected)))
          << c.lon << " " << c.lat << (reversed ? " reversed" : "");
      EXPECT_EQ(select_candidate_for_point(facts, c.lon, c.lat, slots), std::optional<std::size_t>(index(c.expected)));
    }
  }
  crs::CandidateOperation record = crs::make_candidate_record(
      std::move(crs::crs_to_crs_pipeline(crs_of("+proj=longlat +ellps=WGS84"), crs_of("+proj=longlat +ellps=WGS84")))
          .value(),
      "superseded", "Test");
  record.superseded = 2;
  record.recorded = true;
  const ChoiceFacts facts = choice_facts_of(list_of(*make_candidate(record, nullptr))).front();
  EXPECT_EQ(facts.superseded, 2);
  EXPECT_TRUE(facts.recorded);
}

// The choice with superseded candidates is the plain choice among the candidates that give way to none
// holding the point (crs::gives_way, pair by pair: to a lower generation, or superseded elsewhere to an as
// accurate one of the generation that is not), over lists made at random, longer than the 64 candidates the
// choice keeps its tests of for.
TEST(SelectCandidateForPoint, GivingWayIsThePairwiseRule) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int set = 0; set < 300; ++set) {
    std::vector<ChoiceFacts> facts(1 + set % 90);
    for (ChoiceFacts& f : facts) {
      const double west = std::round(unit(rng) * 40 - 20), south = std::round(unit(rng) * 40 - 20);
      if (unit(rng) < 0.9) f.extent = crs::GeoBox{west, south, west + 1 + std::round(unit(rng) * 20), south + 10};
      f.no_extent = !f.extent.has_value();
      f.area_key = f.extent ? crs::box_area(*f.extent) : std::numeric_limits<double>::max();
      if (unit(rng) < 0.8) f.accuracy = std::round(unit(rng) * 6) / 2;
      f.superseded = unit(rng) < 0.5 ? static_cast<std::uint8_t>(unit(rng) * 3) : 0;
      f.superseded_elsewhere = unit(rng) < 0.25;
      f.recorded = unit(rng) < 0.6;
      f.fallback = unit(rng) < 0.15 ? 1 : 0;
      f.ballpark = unit(rng) < 0.1;
    }
    for (int p = 0; p < 40; ++p) {
      const double lon = unit(rng) * 50 - 25, lat = unit(rng) * 50 - 25;
      const ExclusionSlots slots{unit(rng) < 0.3 ? std::optional<std::size_t>(p % facts.size()) : std::nullopt,
                                 std::nullopt};
      const auto holds = [&](std::size_t i) {
        const ChoiceFacts& f = facts[i];
        return slots[0] != i && (!f.extent || (f.extent->south <= lat && lat <= f.extent->north &&
                                               f.extent->west <= lon && lon <= f.extent->east));
      };
      // The plain choice: the candidates that give way dropped, the others' generations cleared.
      std::vector<ChoiceFacts> plain;
      std::vector<std::size_t> at;
      for (std::size_t i = 0; i < facts.size(); ++i) {
        bool gives_way = false;
        for (std::size_t j = 0; j < facts.size() && !gives_way; ++j) {
          gives_way = holds(i) && holds(j) && crs::gives_way(facts[i], facts[j]);
        }
        if (gives_way || !holds(i)) continue;
        plain.push_back(facts[i]);
        plain.back().superseded = 0;
        plain.back().superseded_elsewhere = false;
        at.push_back(i);
      }
      const std::optional<std::size_t> want = select_candidate_for_point(plain, lon, lat, {});
      EXPECT_EQ(select_candidate_for_point(facts, lon, lat, slots),
                want.has_value() ? std::optional<std::size_t>(at[*want]) : std::nullopt)
          << "set " << set << " at " << lon << " " << lat;
    }
  }
}

TEST(SelectCandidateForPoint, ExclusionSlotsSkipFailedCandidates) {
  std::vector<FacadeCandidate> list =
      list_of(fc("a", 1.0, std::nullopt), fc("b", 2.0, std::nullopt), fc("c", 3.0, std::nullopt));
  EXPECT_EQ(pick(list, 0, 0), std::optional<std::size_t>(0));
  EXPECT_EQ(pick(list, 0, 0, {0, std::nullopt}), std::optional<std::size_t>(1));
  EXPECT_EQ(pick(list, 0, 0, {0, 1}), std::optional<std::size_t>(2));
  std::vector<FacadeCandidate> two = list_of(fc("a", 1.0, std::nullopt), fc("b", 2.0, std::nullopt));
  EXPECT_EQ(pick(two, 0, 0, {1, 0}), std::nullopt);
}

}  // namespace
}  // namespace meridra::transformer

namespace meridra::transformer {
namespace {

using testing::leg_facts;
using testing::route_candidates;

std::size_t pair_at(const std::vector<ChoiceFacts>& route, std::size_t source, std::size_t target) {
  for (std::size_t k = 0; k < route.size(); ++k) {
    if (route[k].leg_source == source && route[k].leg_target == target) return k;
  }
  return route.size();
}

// A route through WGS 84 takes at a point the record each side's datum takes to WGS 84 alone there: the
// route's own ranking (summed accuracy, then the smaller common part, the later generation of the two) may
// point elsewhere.
TEST(SelectCandidateForPoint, ARouteThroughWgs84JoinsEachSidesOwnChoice) {
  struct Case {
    const char* what;
    std::vector<ChoiceFacts> source, target;
    std::size_t source_choice, target_choice;
  };
  const crs::GeoBox square{0, 0, 10, 10}, band{-100, 4, 100, 6}, wide{-20, -20, 20, 20}, west{-20, -20, 3, 20};
  const std::vector<Case> cases = {
      // The band is the larger area, so its side takes the square; the band's common part with the other
      // side's square is the smaller, which the route's own ranking took.
      {"the smaller own area, not the smaller common part", {leg_facts(square, 1), leg_facts(band, 1)},
       {leg_facts(square, 1)}, 0, 0},
      // The other side's current record does not hold the point, so both routes there are of generation 1;
      // the route's ranking then took the more accurate superseded record of this side, which gives way on
      // its own side to the current one.
      {"a superseded record gives way on its own side only",
       {leg_facts(wide, 5), leg_facts(wide, 1, 1)}, {leg_facts(wide, 1, 1), leg_facts(west, 5)}, 0, 0},
  };
  for (const Case& c : cases) {
    auto legs = std::make_shared<RouteLegs>(RouteLegs{c.source, c.target});
    const std::vector<ChoiceFacts> route = route_candidates(legs);
    EXPECT_EQ(select_candidate_for_point(route, 5, 5, {}), pair_at(route, c.source_choice, c.target_choice))
        << c.what;
  }
}

// Over routes made at random, beside candidates of other kinds: where each side's ranking takes a record,
// the route's candidates alone give the one of those two, and among the others a route's candidate is
// taken only as that one; where a side takes none, none of the route's.
TEST(SelectCandidateForPoint, ARouteRunsOnlyThePairItsSidesTake) {
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> unit(0, 1);
  const auto random_box = [&]() -> std::optional<crs::GeoBox> {
    if (unit(rng) < 0.05) return std::nullopt;
    const double west = std::round(unit(rng) * 30 - 20), south = std::round(unit(rng) * 30 - 20);
    return crs::GeoBox{west, south, west + 1 + std::round(unit(rng) * 15), south + 1 + std::round(unit(rng) * 15)};
  };
  const auto random_leg = [&]() {
    ChoiceFacts f = leg_facts(random_box(), unit(rng) < 0.9 ? std::optional(std::round(unit(rng) * 6) / 2)
                                                            : std::nullopt,
                              unit(rng) < 0.3 ? static_cast<std::uint8_t>(1 + unit(rng) * 2) : 0);
    f.superseded_elsewhere = unit(rng) < 0.15;
    f.offshore = unit(rng) < 0.1;
    f.preferred = unit(rng) < 0.1;
    return f;
  };
  std::size_t taken = 0, others = 0;
  for (int set = 0; set < 300; ++set) {
    auto legs = std::make_shared<RouteLegs>();
    for (int i = 0, n = 1 + set % 7; i < n; ++i) legs->source.push_back(random_leg());
    for (int i = 0, n = 1 + set % 5; i < n; ++i) legs->target.push_back(random_leg());
    const std::vector<ChoiceFacts> route = route_candidates(legs);
    std::vector<ChoiceFacts> mixed = route;
    for (int i = 0; i < set % 4; ++i) {
      ChoiceFacts other = random_leg();
      other.recorded = unit(rng) < 0.5;
      mixed.insert(mixed.begin() + static_cast<std::ptrdiff_t>(unit(rng) * static_cast<double>(mixed.size())), other);
    }
    for (int p = 0; p < 60; ++p) {
      const double lon = unit(rng) * 40 - 25, lat = unit(rng) * 40 - 25;
      const std::optional<std::size_t> s = select_candidate_for_point(legs->source, lon, lat, {});
      const std::optional<std::size_t> t = select_candidate_for_point(legs->target, lon, lat, {});
      const std::optional<std::size_t> want =
          s.has_value() && t.has_value() ? std::optional(pair_at(route, *s, *t)) : std::nullopt;
      EXPECT_EQ(select_candidate_for_point(route, lon, lat, {}), want) << "set " << set << " at " << lon << " " << lat;
      const std::optional<std::size_t> chosen = select_candidate_for_point(mixed, lon, lat, {});
      if (!chosen.has_value() || mixed[*chosen].legs == nullptr) {
        ++others;
        continue;
      }
      ++taken;
      EXPECT_TRUE(s.has_value() && t.has_value() && mixed[*chosen].leg_source == *s && mixed[*chosen].leg_target == *t)
          << "set " << set << " at " << lon << " " << lat;
    }
  }
  EXPECT_GT(taken, 1000u);
  EXPECT_GT(others, 1000u);
}

}  // namespace
}  // namespace meridra::transformer
