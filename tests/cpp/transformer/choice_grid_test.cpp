// The choice grid answers as the choice itself (select_candidate_for_point with nothing excluded) for
// every point it answers for, over sets of candidate extents made at random (boxes across the
// antimeridian, nested and equal boxes, ties of accuracy, candidates without extent, superseded records of
// two generations, records and routes, routes through WGS 84 whose records each side ranks), and it leaves
// only the points it cannot place to the choice: those on a bound, beyond 180 degrees or not numbers.
#include "transformer/choice_grid.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "route_facts.hpp"

namespace meridra::transformer {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

std::size_t linear_choice(const std::vector<ChoiceFacts>& facts, double lon, double lat) {
  const std::optional<std::size_t> pick = select_candidate_for_point(facts, lon, lat, {});
  return pick.has_value() ? *pick : kNone;
}

std::vector<ChoiceFacts> random_facts(std::mt19937_64& rng, std::size_t count) {
  std::uniform_real_distribution<double> lon(-180, 180), lat(-90, 90), span(0.5, 60), unit(0, 1);
  std::vector<ChoiceFacts> out;
  for (std::size_t i = 0; i < count; ++i) {
    ChoiceFacts f;
    const double u = unit(rng);
    if (u < 0.1) {
      f.no_extent = true;
      f.area_key = std::numeric_limits<double>::max();
    } else {
      const double west = std::round(lon(rng));
      const double south = std::round(lat(rng) * 4) / 4;
      double east = west + std::round(span(rng));
      if (east > 180) east -= 360;  // crosses the antimeridian
      const crs::GeoBox box{west, south, east, std::min(90.0, south + std::round(span(rng)))};
      f.extent = u < 0.2 && !out.empty() && out.back().extent ? out.back().extent : box;  // some boxes alike
      f.area_key = crs::box_area(*f.extent);
    }
    if (unit(rng) < 0.8) f.accuracy = std::round(unit(rng) * 4) / 2;  // ties are common
    f.offshore = unit(rng) < 0.15;
    if (unit(rng) < 0.3) f.superseded = unit(rng) < 0.5 ? 1 : 2;
    f.recorded = unit(rng) < 0.5;
    f.preferred = unit(rng) < 0.1;
    out.push_back(f);
  }
  return out;
}

// The points the grid answers for and those it leaves to the choice, over random points and the points on
// and beside every bound of the candidates' extents (and of their routes' records); a fault where it
// answers otherwise than the choice itself.
std::array<std::size_t, 2> answered_and_asked(const std::vector<ChoiceFacts>& facts, std::mt19937_64& rng, int set) {
  std::uniform_real_distribution<double> lon(-180, 180), lat(-95, 95);
  const ChoiceGrid grid = ChoiceGrid::build(facts);
  std::vector<std::array<double, 2>> points;
  for (int i = 0; i < 2000; ++i) points.push_back({lon(rng), lat(rng)});
  std::vector<ChoiceFacts> bounded = facts;
  for (const ChoiceFacts& f : facts) {
    if (f.legs == nullptr) continue;
    bounded.insert(bounded.end(), f.legs->source.begin(), f.legs->source.end());
    bounded.insert(bounded.end(), f.legs->target.begin(), f.legs->target.end());
  }
  // The bounds themselves, and the values just beside them.
  for (const ChoiceFacts& f : bounded) {
    if (!f.extent) continue;
    for (const double v : {f.extent->west, f.extent->east}) {
      points.push_back({v, f.extent->south + 0.1});
      points.push_back({std::nextafter(v, 1e9), f.extent->south + 0.1});
      points.push_back({std::nextafter(v, -1e9), f.extent->south + 0.1});
    }
    for (const double v : {f.extent->south, f.extent->north}) {
      points.push_back({f.extent->west + 0.1, v});
      points.push_back({f.extent->west + 0.1, std::nextafter(v, 1e9)});
      points.push_back({f.extent->west + 0.1, std::nextafter(v, -1e9)});
    }
  }
  std::array<std::size_t, 2> counts{0, 0};
  for (const auto& [x, y] : points) {
    const std::size_t chosen = grid.choose(x, y);
    if (chosen == ChoiceGrid::kAsk) {
      ++counts[1];
      continue;
    }
    ++counts[0];
    EXPECT_EQ(chosen, linear_choice(facts, x, y)) << "set " << set << " at (" << x << ", " << y << ")";
  }
  return counts;
}

TEST(ChoiceGrid, AnswersAsTheChoiceItself) {
  std::mt19937_64 rng(7);
  std::size_t answered = 0, asked = 0;
  for (int set = 0; set < 60; ++set) {
    const auto [a, b] = answered_and_asked(random_facts(rng, 1 + set % 12), rng, set);
    answered += a;
    asked += b;
  }
  // Only points on a bound are left to the choice.
  EXPECT_GT(answered, 50 * asked);
}

// A route through WGS 84 runs a point only where its records are its sides' choices, which the bounds of
// those records' areas decide as well.
TEST(ChoiceGrid, AnswersAsTheChoiceItselfBesideRoutesThroughWgs84) {
  std::mt19937_64 rng(17);
  std::size_t answered = 0, asked = 0;
  for (int set = 0; set < 40; ++set) {
    auto legs = std::make_shared<RouteLegs>();
    legs->source = random_facts(rng, 1 + set % 5);
    legs->target = random_facts(rng, 1 + set % 3);
    for (std::vector<ChoiceFacts>* side : {&legs->source, &legs->target}) {
      for (ChoiceFacts& f : *side) f.recorded = true;
    }
    std::vector<ChoiceFacts> facts = testing::route_candidates(legs);
    for (const ChoiceFacts& other : random_facts(rng, set % 4)) facts.push_back(other);
    if (facts.empty()) continue;
    const auto [a, b] = answered_and_asked(facts, rng, set);
    answered += a;
    asked += b;
  }
  EXPECT_GT(answered, 20 * asked);
}

TEST(ChoiceGrid, LeavesToTheChoiceWhatItCannotPlace) {
  std::vector<ChoiceFacts> facts(2);
  facts[0].extent = crs::GeoBox{170, -10, -170, 10};
  facts[0].accuracy = 1;
  facts[1].extent = crs::GeoBox{-20, -10, 20, 10};
  facts[1].accuracy = 2;
  const ChoiceGrid grid = ChoiceGrid::build(facts);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& [x, y] : std::vector<std::array<double, 2>>{
           {190, 0}, {-190, 0}, {nan, 0}, {0, nan}, {20, 0}, {0, 10}, {170, 5}}) {
    EXPECT_EQ(grid.choose(x, y), ChoiceGrid::kAsk) << x << ", " << y;
  }
  EXPECT_EQ(grid.choose(180, 0), 0u);
  EXPECT_EQ(grid.choose(-175, 0), 0u);
  EXPECT_EQ(grid.choose(5, 5), 1u);
  EXPECT_EQ(grid.choose(5, 50), kNone);
  EXPECT_EQ(grid.choose(0, std::numeric_limits<double>::infinity()), kNone);
  // Too many candidates for a table: every point is left to the choice.
  const ChoiceGrid none = ChoiceGrid::build(std::vector<ChoiceFacts>(65, facts[1]));
  EXPECT_EQ(none.choose(5, 5), ChoiceGrid::kAsk);
}

}  // namespace
}  // namespace meridra::transformer
