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

// A supersession by a record between other datums makes no chain: a record superseded so alone is marked
// `elsewhere` with generation 0, one superseded by it is of generation 1, and one superseded both ways takes
// its generation from its own datums' successor.
TEST(SupersededGenerations, SupersessionsBetweenOtherDatumsMakeNoChain) {
  const auto elsewhere = [](const char* code, const char* replacement) {
    Supersession s = by("helmert_transformation", code, "helmert_transformation", replacement);
    s.elsewhere = true;
    return s;
  };
  // h1 by h9 elsewhere; h2 by h1; h3 by h9 elsewhere and by h4, which h5 supersedes elsewhere.
  const SupersededSet g = superseded_generations({
      elsewhere("1", "9"),
      by("helmert_transformation", "2", "helmert_transformation", "1"),
      elsewhere("3", "9"),
      by("helmert_transformation", "3", "helmert_transformation", "4"),
      elsewhere("4", "5"),
  });
  const auto marks = [&](const char* code) { return marks_in(g, {"helmert_transformation", code}); };
  EXPECT_EQ(marks("1").generation, 0);
  EXPECT_TRUE(marks("1").elsewhere);
  EXPECT_EQ(marks("2").generation, 1);
  EXPECT_FALSE(marks("2").elsewhere);
  EXPECT_EQ(marks("3").generation, 1);
  EXPECT_FALSE(marks("3").elsewhere);
  EXPECT_EQ(marks("4").generation, 0);
  EXPECT_TRUE(marks("4").elsewhere);
  EXPECT_FALSE(marks("9").elsewhere);
  EXPECT_EQ(marks("9").generation, 0);
}

}  // namespace
}  // namespace meridra::crs
