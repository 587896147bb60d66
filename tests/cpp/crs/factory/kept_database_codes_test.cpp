// A CRS object keeps what identification found at its first transformer: the later ones ask the database
// nothing and get what a fresh search gets, and threads that ask at once all get it.
#include "crs/factory/kept_database_codes.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "crs/datum_name_key.hpp"
#include "crs/factory/database_code.hpp"
#include "crs/identification_match.hpp"
#include "crs/proj_string_writer.hpp"
#include "factory_test_support.hpp"

namespace meridra::crs {
namespace {

using testing::crs_of;
using testing::FakeLookup;

// The British National Grid as an ESRI .prj states it: no code, its datum known by name only.
Crs esri_grid() {
  Crs c = crs_of("+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy");
  std::get<ProjectedCrs>(c.payload()).base.datum.name = "D_OSGB_1936";
  return c;
}

FakeLookup osgb_lookup() {
  FakeLookup lookup;
  const FigureKey airy = figure_key(crs_of("+proj=longlat +ellps=airy").as_geodetic()->datum);
  lookup.named_datums[datum_name_key("OSGB 1936")] = {{"6277", "4277", airy}};
  return lookup;
}

// What a search gives the CRS: its base the code of the one datum its name names.
std::optional<Identifier> base_code(const std::optional<Crs>& coded) {
  if (!coded.has_value() || coded->as_projected() == nullptr) return std::nullopt;
  return coded->as_projected()->base.identifier;
}

TEST(KeptDatabaseCodes, SearchedOnceAndTheSameAsAFreshSearch) {
  FakeLookup lookup = osgb_lookup();
  const Crs crs = esri_grid();
  const std::optional<Crs> fresh = with_database_codes(crs, lookup);
  ASSERT_EQ(base_code(fresh), (Identifier{"EPSG", "4277"}));

  KeptDatabaseCodes kept;
  lookup.calls = 0;
  const auto first = kept.of(crs, lookup);
  const int searched = lookup.calls;
  EXPECT_GT(searched, 0);
  const auto second = kept.of(crs, lookup);
  EXPECT_EQ(lookup.calls, searched) << "the kept answer was searched again";
  EXPECT_EQ(first.get(), second.get());
  ASSERT_TRUE(second->has_value());
  EXPECT_EQ(base_code(*second), base_code(fresh));
  EXPECT_EQ(to_proj_string(**second).value(), to_proj_string(*fresh).value());

  // A CRS the database does not know keeps that answer too.
  FakeLookup empty;
  KeptDatabaseCodes none;
  EXPECT_FALSE(none.of(crs, empty)->has_value());
  const int asked = empty.calls;
  EXPECT_FALSE(none.of(crs, empty)->has_value());
  EXPECT_EQ(empty.calls, asked);
}

TEST(KeptDatabaseCodes, ThreadsAskingAtOnceGetOneAnswer) {
  const Crs crs = esri_grid();
  KeptDatabaseCodes kept;
  constexpr int kThreads = 8;
  // One lookup per thread, all of the same database, as each build opens its own.
  std::vector<FakeLookup> lookups(kThreads, osgb_lookup());
  std::vector<std::shared_ptr<const std::optional<Crs>>> answers(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 50; ++round) answers[i] = kept.of(crs, lookups[i]);
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_NE(answers[i], nullptr);
    EXPECT_EQ(answers[i].get(), answers[0].get()) << i;
    EXPECT_EQ(base_code(*answers[i]), (Identifier{"EPSG", "4277"}));
  }
}

}  // namespace
}  // namespace meridra::crs
