// The generations of superseded records: how many supersessions part each from a current record along its
// shortest chain, whatever the kinds of the records, and a circle that never reaches one.
#include <gtest/gtest.h>

#include "crs/superseded_generations.hpp"

namespace meridra::crs {
namespace {

Supersession by(const char* table, const char* code, const char* replacement_table, const char* replacement) {
  return {{table, code}, {replacement_table, replacement}};
}

TEST(SupersededGenerations, ShortestChainToACurrentRecord) {
  // h1 -> h2 -> g3 (current); h4 -> h1 and h4 -> g3; c5 -> h4; o6 -> o7 -> o6 (a circle), o8 -> o6.
  const std::vector<Supersession> list = {
      by("helmert_transformation", "1", "helmert_transformation", "2"),
      by("helmert_transformation", "2", "grid_transformation", "3"),
      by("helmert_transformation", "4", "helmert_transformation", "1"),
      by("helmert_transformation", "4", "grid_transformation", "3"),
      by("concatenated_operation", "5", "helmert_transformation", "4"),
      by("other_transformation", "6", "other_transformation", "7"),
      by("other_transformation", "7", "other_transformation", "6"),
      by("other_transformation", "8", "other_transformation", "6"),
  };
  // In any order of the list: each pass settles what the one before left.
  for (bool reversed : {false, true}) {
    std::vector<Supersession> order = list;
    if (reversed) std::reverse(order.begin(), order.end());
    const SupersededSet g = superseded_generations(order);
    EXPECT_EQ(g.size(), 7u);
    EXPECT_EQ(generation_in(g, {"helmert_transformation", "2"}), 1);
    EXPECT_EQ(generation_in(g, {"helmert_transformation", "1"}), 2);
    EXPECT_EQ(generation_in(g, {"helmert_transformation", "4"}), 1);
    EXPECT_EQ(generation_in(g, {"concatenated_operation", "5"}), 2);
    EXPECT_EQ(generation_in(g, {"other_transformation", "6"}), kLastGeneration);
    EXPECT_EQ(generation_in(g, {"other_transformation", "8"}), kLastGeneration);
    // Current records, and a code under another table than its supersession's.
    EXPECT_EQ(generation_in(g, {"grid_transformation", "3"}), 0);
    EXPECT_EQ(generation_in(g, {"grid_transformation", "2"}), 0);
  }
  EXPECT_TRUE(superseded_generations({}).empty());
}

}  // namespace
}  // namespace meridra::crs
