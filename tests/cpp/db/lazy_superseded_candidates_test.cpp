// A superseded record serves only where no record nearer to current holds the point: its candidate is
// compiled when a point first takes it, not when the transformer is built. Aratu to WGS 84 keeps its
// superseded records prepared; points that current records hold leave them so; a point west of those
// records' areas (48.37 W, 20.80 S, where Aratu to WGS 84 (1) serves) compiles that candidate alone; batches
// on several threads sharing a fresh transformer take it at once and give the points one thread gives.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "dataset_operations.hpp"
#include "transformers.hpp"

namespace meridra::db {
namespace {

constexpr double kWestLon = -48.37, kWestLat = -20.80;

// The middle of the area of a current Aratu to WGS 84 record.
std::pair<double, double> current_record_point() {
  const testing::DatasetOperations& d = testing::dataset_operations();
  for (const auto& [code, op] : d.operations) {
    if (!op.deprecated && op.source == "4208" && op.target == "4326" && d.generation(code) == 0 &&
        !op.boxes.empty()) {
      return op.boxes.front().at(0.5, 0.5);
    }
  }
  ADD_FAILURE() << "no current Aratu to WGS 84 record";
  return {0, 0};
}

std::vector<const transformer::FacadeCandidate*> superseded_of(const transformer::Facade& f) {
  std::vector<const transformer::FacadeCandidate*> out;
  for (const transformer::FacadeCandidate& c : f.candidates()) {
    if (c.superseded != 0) out.push_back(&c);
  }
  return out;
}

TEST(LazySupersededCandidates, CompiledWhenAPointFirstTakesOne) {
  const std::optional<transformer::Facade> f = testing::facade_between("4208", "4326");
  ASSERT_TRUE(f.has_value());
  const auto superseded = superseded_of(*f);
  ASSERT_FALSE(superseded.empty());
  for (const transformer::FacadeCandidate* c : superseded) {
    ASSERT_NE(c->lazy, nullptr) << c->name << " was compiled at the build";
    EXPECT_FALSE(c->lazy->compiled()) << c->name;
  }
  // The current ones are compiled at the build, but those of Helmert records alone, which are left to
  // compile when a point takes one too (lazy_helmert_candidates_test.cpp); none is compiled yet.
  for (const transformer::FacadeCandidate& c : f->candidates()) {
    if (c.superseded == 0 && c.lazy != nullptr) {
      EXPECT_FALSE(c.lazy->compiled()) << c.name << " was compiled at the build";
    }
  }
  const auto [lon, lat] = current_record_point();
  ASSERT_TRUE(f->transform_3d(lon, lat, 0).ok());
  for (const transformer::FacadeCandidate* c : superseded) EXPECT_FALSE(c->lazy->compiled()) << c->name;
  ASSERT_TRUE(f->transform_3d(kWestLon, kWestLat, 0).ok());
  const std::string taken = f->last_operation().value_or("");
  std::size_t compiled = 0;
  for (const transformer::FacadeCandidate* c : superseded) {
    EXPECT_EQ(c->lazy->compiled(), c->name == taken) << c->name << " (took " << taken << ")";
    compiled += c->lazy->compiled();
  }
  EXPECT_EQ(compiled, 1u) << "took " << taken;
}

TEST(LazySupersededCandidates, ThreadsSharingATransformerCompileItOnce) {
  const std::optional<transformer::Facade> one = testing::facade_between("4208", "4326");
  ASSERT_TRUE(one.has_value());
  const auto want = one->transform_3d(kWestLon, kWestLat, 0);
  ASSERT_TRUE(want.ok());
  ASSERT_GT(std::fabs(want->x - kWestLon), 1e-4);  // not the ballpark
  for (int round = 0; round < 4; ++round) {
    const std::optional<transformer::Facade> shared = testing::facade_between("4208", "4326");
    ASSERT_TRUE(shared.has_value());
    constexpr std::size_t kThreads = 4, kPoints = 300;
    std::vector<std::vector<double>> xs(kThreads, std::vector<double>(kPoints, kWestLon)),
        ys(kThreads, std::vector<double>(kPoints, kWestLat));
    std::vector<std::size_t> failed(kThreads, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        std::vector<std::pair<std::size_t, transformer::FacadeError>> failures;
        shared->transform_block(xs[t].data(), ys[t].data(), nullptr, kPoints, {}, failures);
        failed[t] = failures.size();
      });
    }
    for (std::thread& t : threads) t.join();
    for (std::size_t t = 0; t < kThreads; ++t) {
      EXPECT_EQ(failed[t], 0u);
      for (std::size_t i = 0; i < kPoints; ++i) {
        ASSERT_EQ(xs[t][i], want->x) << "thread " << t << " point " << i;
        ASSERT_EQ(ys[t][i], want->y) << "thread " << t << " point " << i;
      }
    }
  }
}

}  // namespace
}  // namespace meridra::db
