/*
 * Checks how parse_stat1_row splits a stat text into a table's row count and an index's numbers,
 * and how stat1_lookup finds those numbers again by table and index name.
 */
#include "sql/core/schema/statistics.hpp"

#include <gtest/gtest.h>

namespace quorl::core {
namespace {

using Numbers = std::vector<std::int64_t>;

TEST(Statistics, RowsBuildTheMap) {
  StatisticsMap map;
  parse_stat1_row(map, "t", "i", "100 10 1");
  EXPECT_EQ(map["t"].row_count, 100);
  // The first number is the table's row count and the rest belong to the index, so "100 10 1"
  // gives 100 and {10, 1}.
  EXPECT_EQ(*stat1_lookup(map, "t", "i"), (Numbers{10, 1}));
  parse_stat1_row(map, "t", std::nullopt, "250");
  EXPECT_EQ(map["t"].row_count, 250);
  EXPECT_EQ(map["t"].index_stats.size(), 1u);
  parse_stat1_row(map, "t", "j", "40 2");
  EXPECT_EQ(map["t"].row_count, 250);  // the larger count stays
  parse_stat1_row(map, "t", "i", "12 3 word 7");
  EXPECT_EQ(*stat1_lookup(map, "t", "i"), (Numbers{3}));  // replaced, cut at the word
  parse_stat1_row(map, "u", "k", "\t5  \xE2\x80\x83 6\n");  // tabs, runs, Unicode space
  EXPECT_EQ(*stat1_lookup(map, "u", "k"), (Numbers{6}));
  EXPECT_EQ(map["u"].row_count, 5);
  parse_stat1_row(map, "v", "k", "+7 -1");
  EXPECT_EQ(*stat1_lookup(map, "v", "k"), (Numbers{-1}));
}

TEST(Statistics, BadRowsLeaveNoTrace) {
  StatisticsMap map;
  // The first word must be a whole number that fits 64 bits, or no table entry is made; "1x" is
  // not read as 1.
  for (const char* stat : {"word 1 2", "", "   ", "-", "99999999999999999999 1", "1x 2"}) {
    parse_stat1_row(map, "t", "i", stat);
  }
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(stat1_lookup(map, "t", "i"), nullptr);
  parse_stat1_row(map, "T", "I", "3");
  EXPECT_EQ(stat1_lookup(map, "t", "I"), nullptr);  // table names are matched byte for byte
  EXPECT_EQ(stat1_lookup(map, "T", "i"), nullptr);
  ASSERT_NE(stat1_lookup(map, "T", "I"), nullptr);
  // A lone "3" still records the index, with an empty list rather than the null an unknown name
  // gives.
  EXPECT_TRUE(stat1_lookup(map, "T", "I")->empty());
}

}  // namespace
}  // namespace quorl::core
