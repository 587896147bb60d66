// NTv2, GTX and NGS binary readers, with files built by the test.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grids/gtx.hpp"
#include "grids/ngs_bin.hpp"
#include "grids/ntv2.hpp"
#include "grids/vertical_grid.hpp"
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
                                       {"F", "", 0, 3600, 0, 3600, 3600, 3600}}),
                            "s.gsb");
  ASSERT_TRUE(siblings.ok());
  EXPECT_EQ(sub_name((*siblings)[0]), "D");
  EXPECT_EQ(sub_name((*siblings)[1]), "E");
  EXPECT_EQ(sub_name((*siblings)[2]), "A");
  EXPECT_EQ(sub_name((*siblings)[3]), "F");
}

// PARENT links that make no hierarchy refuse the file, naming it and the links: a point inside the finest
// subgrid would take a coarser one's shift.
TEST(Ntv2, RefusesParentLinksThatMakeNoHierarchy) {
  const struct {
    std::vector<SubgridSpec> subgrids;
    std::string why;
  } cases[] = {
      {{{"X", "Y", 0, 3600, 0, 3600, 3600, 3600}, {"Y", "X", 0, 3600, 0, 3600, 3600, 3600}},
       "the PARENT links of its subgrids run in a loop: \"X\" -> \"Y\" -> \"X\""},
      {{{"A", "NONE", 0, 36000, 0, 36000, 3600, 3600}, {"B", "C", 3600, 7200, 3600, 7200, 1800, 1800},
        {"C", "B", 3600, 5400, 3600, 5400, 900, 900}},
       "the PARENT links of its subgrids run in a loop: \"B\" -> \"C\" -> \"B\""},
      {{{"A", "A", 0, 3600, 0, 3600, 3600, 3600}}, "its subgrid \"A\" names itself as its parent (PARENT)"},
      {{{"A", "NONE", 0, 36000, 0, 36000, 3600, 3600}, {"F", "MISSING", 0, 3600, 0, 3600, 3600, 3600}},
       "its subgrid \"F\" names the parent \"MISSING\" (PARENT), which is none of its 2 subgrids"},
  };
  for (const auto& c : cases) {
    auto r = read_ntv2(ntv2_file(c.subgrids), "c.gsb");
    ASSERT_FALSE(r.ok()) << c.why;
    EXPECT_EQ(r.error().kind(), engine::OpErrorKind::FileNotFoundOrInvalid);
    EXPECT_EQ(r.error().message(), "grid file \"c.gsb\" is not an NTv2 grid: " + c.why);
  }
}

TEST(Ntv2, RejectsDamagedFiles) {
  const SubgridSpec ok{"A", "NONE", 0, 7200, 0, 3600, 3600, 3600};
  Bytes truncated = ntv2_file({ok});
  truncated.resize(truncated.size() - 5);
  Bytes no_records = ntv2_file({ok});
  no_records[8] = 0;  // NUM_OREC 0 in either byte order: no NTv2 overview header
  Bytes ntv1_count = ntv2_file({ok}, true);
  ntv1_count[11] = 12;  // the older NTv1 layout has 12 overview records and 8-byte shifts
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
      {no_records, false},
      {ntv1_count, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto r = read_ntv2(cases[i].data, "x.gsb");
    EXPECT_EQ(r.ok(), cases[i].ok) << i;
    if (!r.ok()) {
      EXPECT_EQ(r.error().kind(), engine::OpErrorKind::FileNotFoundOrInvalid);
      EXPECT_TRUE(r.error().fmt().starts_with("grid file \"x.gsb\" is not an NTv2 grid: ")) << r.error().fmt();
    }
  }
  EXPECT_NE(read_ntv2(ntv1_count, "x").error().fmt().find("declares 12 records (NUM_OREC, bytes 8 to 11) where an "
                                                          "NTv2 file has 11"),
            std::string::npos);
  EXPECT_NE(read_ntv2(truncated, "x").error().fmt().find("declares 6 nodes of 16 bytes, more than the 91 bytes"),
            std::string::npos)
      << read_ntv2(truncated, "x").error().fmt();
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

// The published layout is the 40-byte header and 4 bytes per node, nothing more: a file of another size is
// refused, and among them the NGS binary geoid grid, whose header of the same fields and a 4-byte kind makes
// it 4 bytes longer. Taken as GTX, that file gave every node the value of its neighbour to the west (the
// first node the kind, 1 read as a 32-bit real).
TEST(Gtx, TakesOnlyAFileOfExactlyItsHeaderAndValues) {
  const std::vector<float> values = {1, 2, 3, 4, 5, 6};
  const Bytes exact = gtx_file(30, 250, 1, 1, 2, 3, values);
  ASSERT_EQ(exact.size(), 40u + 4 * 6);
  auto read = read_gtx(exact, "g.gtx");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->bands[0].values, (std::vector<float>{4, 5, 6, 1, 2, 3}));
  Bytes longer = exact;
  longer.push_back(0);
  Bytes shorter = exact;
  shorter.pop_back();
  const Bytes ngs = test::ngs_bin_file(30, 250, 1, 1, 2, 3, values, true);
  struct Case { const Bytes& file; std::string why; };
  const Case cases[] = {
      {longer, "it has 65 bytes, where its header's 2 x 3 nodes make exactly 64 (40 bytes of header and 4 per node)"},
      {shorter, "it has 63 bytes, where its header's 2 x 3 nodes make exactly 64"},
      {ngs, "it has 68 bytes, where its header's 2 x 3 nodes make exactly 64"},
      {Bytes(43, 0), "it has 43 bytes, fewer than the 40-byte header and one value"},
      {gtx_file(90.5, 0, 1, 1, 1, 1, {1}), "its header (south latitude 90.5, west longitude 0, spacings 1 and 1 "
                                           "degrees, 1 rows, 1 columns) is not that of a grid of latitude"},
  };
  for (const Case& c : cases) {
    auto r = read_gtx(c.file, "g.bin");
    ASSERT_FALSE(r.ok()) << c.why;
    EXPECT_EQ(r.error().kind(), engine::OpErrorKind::FileNotFoundOrInvalid);
    EXPECT_TRUE(r.error().fmt().starts_with("grid file \"g.bin\" is not a GTX grid: " + c.why)) << r.error().fmt();
  }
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

// A spacing so small that the nodes do not lie apart in degrees (4e-310 added to a longitude of 10 is 10)
// made an extent of one column where the header states three, and the values were read with rows of one
// node. GTX and NGS files share the header and are refused alike (an NTv2 subgrid's counts come from its
// corners and spacings, so there a spacing that small gives more nodes than the subgrid declares).
TEST(LatticeFiles, RefuseASpacingTooSmallToSetTheirNodesApart) {
  const std::vector<float> values = {1, 2, 3, 4, 5, 6};
  const std::string columns =
      "its spacings of 1 (latitude) and 4.000000e-310 (longitude) degrees are too small for its 2 x 3 nodes: its "
      "corner nodes come out 1 and 0 degrees apart, which hold 2 x 1 nodes";
  const std::string rows =
      "its spacings of 2.000000e-311 (latitude) and 1 (longitude) degrees are too small for its 2 x 3 nodes: its "
      "corner nodes come out 0 and 2 degrees apart, which hold 1 x 3 nodes";
  struct Case { Bytes file; bool ngs; std::string why; };
  const Case cases[] = {
      {gtx_file(40, 10, 1, 4e-310, 2, 3, values), false, columns},
      {gtx_file(40, 10, 2e-311, 1, 2, 3, values), false, rows},
      {test::ngs_bin_file(40, 10, 1, 4e-310, 2, 3, values, false), true, columns},
      {test::ngs_bin_file(40, 10, 2e-311, 1, 2, 3, values, true), true, rows},
  };
  for (const Case& c : cases) {
    auto r = c.ngs ? read_ngs_bin(c.file, "g") : read_gtx(c.file, "g");
    ASSERT_FALSE(r.ok()) << c.why;
    EXPECT_EQ(r.error().kind(), engine::OpErrorKind::FileNotFoundOrInvalid);
    EXPECT_TRUE(r.error().fmt().ends_with(c.why)) << r.error().fmt();
  }
}

// Damaged files of every layout, with counts that may claim more than the file holds, end in an error or
// a grid, never in a read past the end.
TEST(GridFiles, MutatedFilesNeverCrash) {
  const std::vector<float> values = {1, 2, 3, 4, 5, 6};
  const Bytes seeds[] = {
      gtx_file(24, 260, 0.5, 0.25, 2, 3, values),
      test::ngs_bin_file(24, 260, 0.5, 0.25, 2, 3, values, false),
      test::ngs_bin_file(24, -100, 0.5, 0.25, 2, 3, values, true),
      ntv2_file({{"A", "NONE", 0, 7200, 0, 3600, 3600, 3600}, {"B", "A", 0, 3600, 0, 3600, 1800, 1800}}),
  };
  std::mt19937 rng(48);
  for (int i = 0; i < 20000; ++i) {
    Bytes m = seeds[rng() % std::size(seeds)];
    const int flips = 1 + static_cast<int>(rng() % 6);
    for (int k = 0; k < flips; ++k) m[rng() % m.size()] = static_cast<std::uint8_t>(rng());
    if (rng() % 6 == 0) m.resize(rng() % (m.size() + 8));
    (void)read_gtx(m, "x");
    (void)read_ngs_bin(m, "x");
    (void)read_vertical_grid(m, "x");
    (void)read_ntv2(m, "x");
  }
}

}  // namespace
}  // namespace meridra::grids
