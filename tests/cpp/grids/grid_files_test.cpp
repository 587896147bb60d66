// NTv2 and GTX readers, with files built by the test.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grids/gtx.hpp"
#include "grids/ntv2.hpp"
#include "grid_file_builders.hpp"

namespace meridra::grids {
namespace {

using test::Bytes;
using test::SubgridSpec;
using test::gtx_file;
using test::ntv2_file;

std::string sub_name(const GridSet& g) { return std::get<source::NTv2>(g.source).sub_grid; }

TEST(Ntv2, ReadsBandsInModelLayout) {
  // 3 rows (0..2 degrees north), 2 columns (longitudes -1 .. 0 east, i.e. 0..3600 seconds west).
  const Bytes file = ntv2_file({{"A", "NONE", 0, 7200, 0, 3600, 3600, 3600}});
  for (bool big : {false, true}) {
    auto r = read_ntv2(big ? ntv2_file({{"A", "NONE", 0, 7200, 0, 3600, 3600, 3600}}, true) : file, "a.gsb");
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->size(), 1u);
    const GridSet& g = (*r)[0];
    EXPECT_EQ(g.bands[0].extent, (GridExtent{0, -1, 2, 0, 1, 1}));
    // Model index 0 is the north-west node: file row 2 (from south), file column 1 (from east).
    EXPECT_EQ(g.bands[0].values[0], 2.0f);
    EXPECT_EQ(g.bands[1].values[0], -1.5f);
    EXPECT_EQ(g.bands[1].values[1], -0.5f);  // north-east node, file column 0
    EXPECT_EQ(std::get<source::NTv2>(g.source).path, "a.gsb");
    EXPECT_EQ(sub_name(g), "A");
  }
}

TEST(Ntv2, SubgridsComeDeepestFirst) {
  auto nested = read_ntv2(ntv2_file({{"A", "NONE", 0, 36000, 0, 36000, 3600, 3600},
                                     {"B", "A", 3600, 7200, 3600, 7200, 1800, 1800},
                                     {"C", "B", 3600, 5400, 3600, 5400, 900, 900}}),
                          "n.gsb");
  ASSERT_TRUE(nested.ok());
  EXPECT_EQ(sub_name((*nested)[0]), "C");
  EXPECT_EQ(sub_name((*nested)[1]), "B");
  EXPECT_EQ(sub_name((*nested)[2]), "A");
  auto siblings = read_ntv2(ntv2_file({{"A", "none", 0, 36000, 0, 36000, 3600, 3600},
                                       {"D", "A", 3600, 7200, 3600, 7200, 1800, 1800},
                                       {"E", "A", 7200, 10800, 3600, 7200, 1800, 1800},
                                       {"F", "MISSING", 0, 3600, 0, 3600, 3600, 3600}}),
                            "s.gsb");
  ASSERT_TRUE(siblings.ok());
  EXPECT_EQ(sub_name((*siblings)[0]), "D");
  EXPECT_EQ(sub_name((*siblings)[1]), "E");
  EXPECT_EQ(sub_name((*siblings)[2]), "A");
  EXPECT_EQ(sub_name((*siblings)[3]), "F");
  // A cycle of parents ends at the cap instead of looping.
  EXPECT_TRUE(read_ntv2(ntv2_file({{"X", "Y", 0, 3600, 0, 3600, 3600, 3600}, {"Y", "X", 0, 3600, 0, 3600, 3600, 3600}}),
                        "c.gsb")
                  .ok());
}

TEST(Ntv2, RejectsDamagedFiles) {
  const SubgridSpec ok{"A", "NONE", 0, 7200, 0, 3600, 3600, 3600};
  Bytes truncated = ntv2_file({ok});
  truncated.resize(truncated.size() - 5);
  Bytes byte11 = ntv2_file({ok});
  byte11[8] = 0;  // byte 8 zero but byte 11 not 11: read as little-endian, NUM_OREC unused
  struct Case { Bytes data; bool ok; };
  const Case cases[] = {
      {Bytes(351, 0), false},
      {ntv2_file({ok}, false, "SECONDSX"), true},
      {ntv2_file({ok}, false, "seconds"), false},
      {ntv2_file({ok}, false, "MINUTES"), false},
      {truncated, false},
      {ntv2_file({{"A", "NONE", 0, 7200, 3600, 3600, 3600, 3600}}), false},  // W_LONG == E_LONG
      {ntv2_file({{"A", "NONE", 0, 7200, 0, 3600, 3600, 3600, 1}}), false},   // count not rows x cols
      {ntv2_file({{"A", "NONE", 0, 7200, 0, 3600, std::nan(""), 3600}}), false},
      {ntv2_file({{"A", "NONE", 0, 1000, 0, 3600, 3600, 3600}}), true},  // less than half a spacing: one row
      {byte11, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto r = read_ntv2(cases[i].data, "x");
    EXPECT_EQ(r.ok(), cases[i].ok) << i;
    if (!r.ok()) EXPECT_EQ(r.error().fmt(), "file not found or with invalid content");
  }
  // NUM_FILE far beyond what the file holds.
  Bytes many = ntv2_file({ok});
  many[40] = 0xFF;
  many[41] = 0xFF;
  many[42] = 0xFF;
  EXPECT_FALSE(read_ntv2(many, "x").ok());
}

TEST(Gtx, ReadsRowsFromTheSouthAndMarksNoData) {
  auto one = read_gtx(gtx_file(10, 20, 1, 1, 1, 1, {3.5f}), "g.gtx");
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one->bands[0].extent, (GridExtent{10, 20, 10, 20, 1, 1}));
  auto r = read_gtx(gtx_file(0, 350, 0.5, 0.25, 2, 3, {1, -88.8888f, 3, 1000.0f, -999.9f, 1000.5f}), "g.gtx");
  ASSERT_TRUE(r.ok());
  const auto& v = r->bands[0].values;
  EXPECT_EQ(r->bands[0].extent, (GridExtent{0, 350, 0.5, 350.5, 0.5, 0.25}));
  // First file value (south-west) lands in the last row, first column.
  EXPECT_EQ(v[3], 1.0f);
  EXPECT_TRUE(std::isnan(v[4]));
  EXPECT_EQ(v[0], 1000.0f);
  EXPECT_EQ(v[1], -999.9f);
  EXPECT_TRUE(std::isnan(v[2]));
  EXPECT_TRUE(std::isnan(read_gtx(gtx_file(0, 0, 1, 1, 1, 1, {-88.88885f}), "g")->bands[0].values[0]));
}

TEST(Gtx, RejectsBadHeaders) {
  const Bytes bad[] = {
      Bytes(43, 0),
      gtx_file(0, 0, 1, 1, 0, 1, {}),
      gtx_file(0, 0, 1, 1, 1, -1, {}),
      gtx_file(0, 0, 0, 1, 1, 1, {1}),
      gtx_file(90.5, 0, 1, 1, 1, 1, {1}),
      gtx_file(0, -361, 1, 1, 1, 1, {1}),
      gtx_file(std::nan(""), 0, 1, 1, 1, 1, {1}),
      gtx_file(0, 0, 1, 1, 10, 10, std::vector<float>(99, 0)),
  };
  for (const Bytes& b : bad) EXPECT_FALSE(read_gtx(b, "g").ok());
}

}  // namespace
}  // namespace meridra::grids
