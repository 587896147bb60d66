// A pair may have dozens of candidates of Helmert records alone, each holding its own area (ED50 to ETRS89
// through WGS 84, NAD27 to WGS 84), of which a point takes one: the search leaves them prepared and the
// transformer compiles one when a point first takes it, so that building the transformer costs none of
// them. Left so, a candidate must still be what the build compiled before: every one of them compiles (one
// that did not was dropped at the search, and the points' choice would differ), and a point gives what the
// transformer whose candidates were all compiled before any point gives, to the bit. Swept over every pair
// of CRSs an EPSG transformation joins, at the middle of each candidate's area.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dataset_operations.hpp"
#include "transformers.hpp"

namespace meridra::db {
namespace {

bool via_hub(const transformer::FacadeCandidate& c) { return c.name.find(crs::kViaHubName) != std::string::npos; }

// Bit for bit: a NaN equals a NaN of the same bits.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(LazyHelmertCandidates, CompiledWhenAPointTakesOne) {
  for (const auto& [source, target] : std::vector<std::pair<std::string, std::string>>{
           {"4230", "4258"}, {"23031", "25831"}, {"4230", "4326"}}) {
    SCOPED_TRACE(source + " to " + target);
    const std::optional<transformer::Facade> f = testing::facade_between(source, target);
    ASSERT_TRUE(f.has_value());
    const std::vector<transformer::FacadeCandidate>& cands = f->candidates();
    std::vector<std::size_t> left;  // current candidates the build did not compile
    for (std::size_t i = 1; i < cands.size(); ++i) {
      if (via_hub(cands[i])) {
        EXPECT_NE(cands[i].lazy, nullptr) << cands[i].name << " was compiled at the build";
      }
      if (cands[i].lazy == nullptr || cands[i].superseded != 0) continue;
      EXPECT_FALSE(cands[i].lazy->compiled()) << cands[i].name;
      left.push_back(i);
    }
    ASSERT_GE(left.size(), 5u);
    // A point that takes one compiles that one alone (points of a geographic source come as they are).
    if (testing::epsg_crs_of(source)->kind() != crs::CrsKind::Geographic) continue;
    bool taken = false;
    for (std::size_t i : left) {
      if (!cands[i].extent.has_value()) continue;
      const crs::GeoBox& b = *cands[i].extent;
      const std::optional<transformer::Facade> fresh = testing::facade_between(source, target);
      ASSERT_TRUE(fresh.has_value());
      if (!fresh->transform_3d((b.west + b.east) / 2, (b.south + b.north) / 2, 0).ok() ||
          fresh->last_operation() != cands[i].name) {
        continue;
      }
      std::size_t compiled = 0;
      for (const transformer::FacadeCandidate& c : fresh->candidates()) {
        if (c.lazy == nullptr || !c.lazy->compiled()) continue;
        ++compiled;
        EXPECT_EQ(c.name, cands[i].name);
      }
      EXPECT_EQ(compiled, 1u);
      taken = true;
      break;
    }
    EXPECT_TRUE(taken) << "no point took a candidate left prepared";
  }
}

TEST(LazyHelmertCandidates, EveryPairGivesThePointsOfItsCandidatesCompiledAtTheBuild) {
  const testing::DatasetOperations& d = testing::dataset_operations();
  std::set<std::pair<std::string, std::string>> pairs;
  for (const auto& [code, op] : d.operations) {
    if (!op.deprecated && !op.source.empty() && !op.target.empty()) pairs.insert({op.source, op.target});
  }
  std::size_t left = 0, points = 0;
  for (const auto& [source, target] : pairs) {
    const std::optional<crs::Crs> s = testing::epsg_crs_of(source), t = testing::epsg_crs_of(target);
    if (!s.has_value() || !t.has_value()) continue;
    const std::optional<transformer::Facade> lazy = testing::facade_between(*s, *t);
    if (!lazy.has_value()) continue;
    // Every candidate left prepared compiles, as the search compiled it before.
    for (const transformer::FacadeCandidate& c : lazy->candidates()) {
      if (c.lazy == nullptr) continue;
      ++left;
      EXPECT_NE(c.lazy->get(), nullptr) << source << " to " << target << ": " << c.name << " does not compile";
    }
    if (s->kind() != crs::CrsKind::Geographic) continue;
    // The points of a fresh transformer, compiling as they go, against those of one whose candidates
    // were all compiled first.
    const std::optional<transformer::Facade> fresh = testing::facade_between(*s, *t);
    const std::optional<transformer::Facade> eager = testing::facade_between(*s, *t);
    ASSERT_TRUE(fresh.has_value() && eager.has_value());
    for (const transformer::FacadeCandidate& c : eager->candidates()) {
      if (c.lazy != nullptr) c.lazy->get();
    }
    for (const transformer::FacadeCandidate& c : eager->candidates()) {
      if (!c.extent.has_value()) continue;
      const double lon = (c.extent->west + c.extent->east) / 2, lat = (c.extent->south + c.extent->north) / 2;
      const auto a = fresh->transform_3d(lon, lat, 10);
      const auto b = eager->transform_3d(lon, lat, 10);
      ASSERT_EQ(a.ok(), b.ok()) << source << " to " << target << " at " << lon << ", " << lat;
      if (!a.ok()) continue;
      ++points;
      EXPECT_TRUE(same_bits(a->x, b->x) && same_bits(a->y, b->y) && same_bits(a->z, b->z))
          << source << " to " << target << " at " << lon << ", " << lat << ": " << a->x << ", " << a->y << ", "
          << a->z << " against " << b->x << ", " << b->y << ", " << b->z;
      EXPECT_EQ(fresh->last_operation(), eager->last_operation()) << source << " to " << target;
    }
  }
  // The sweep met the candidates it is about.
  EXPECT_GT(left, 1000u);
  EXPECT_GT(points, 1000u);
}

}  // namespace
}  // namespace meridra::db
