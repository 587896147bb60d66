/*
 * Loads TIN shift documents into a TinShiftIndex and checks the grids it builds and the answers it
 * gives through them. A query picks a grid cell, tries the triangles listed there and in the wide
 * list, and interpolates with the barycentric weights of the one that holds the point; outside the
 * network the fallback strategy decides. Expected numbers are worked out by hand from small
 * networks, and the last test feeds randomly damaged bytes to the same path.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "grids/tinshift/tinshift_index.hpp"
#include "tin_doc.hpp"

namespace meridra::grids {
namespace {

using test::TinDoc;

// Throws on a refusal so that callers can use the index directly; gtest reports the exception as a
// failure, with the document's text in it.
TinShiftIndex load(const TinDoc& d) {
  auto r = load_tin_shift(d.bytes());
  if (!r.ok()) throw std::runtime_error("load failed: " + d.text());
  return std::move(r).value();
}

TinDoc with_fallback(const char* strategy) {
  TinDoc d;
  d.head = std::string(R"("file_type": "x", "format_version": "1.1", "fallback_strategy": ")") + strategy + "\"";
  return d;
}

TEST(TinShiftIndex, CellGridsOverSourceAndTarget) {
  const TinShiftIndex idx = load(TinDoc{});
  const SpatialGrid& g = idx.forward_grid;
  EXPECT_EQ(g.cols, 4u);  // two triangles: ceil(sqrt 2) = 2, raised to 4
  EXPECT_EQ(g.rows, 4u);
  EXPECT_EQ(g.x_min, 0.0);
  // The upper edge lies slightly past the data, so a point at x = 10 divides to just under 4 and
  // stays in the last column, 3.
  EXPECT_EQ(g.x_max, 10 + 1e-10);
  EXPECT_EQ(g.cell_x, (10 + 1e-10) / 4);
  ASSERT_EQ(g.cells.size(), 16u);
  // The two triangles halve the same square, so both boxes cover it fully and each cell lists
  // both.
  EXPECT_EQ(g.cells[0], (std::vector<std::uint64_t>{0, 1}));
  ASSERT_TRUE(idx.inverse_grid.has_value());
  EXPECT_EQ(idx.inverse_grid->x_min, 1.0);
  EXPECT_EQ(idx.inverse_grid->y_max, 12 + 1e-10);

  TinDoc vertical;
  vertical.comps = R"(["vertical"])";
  EXPECT_FALSE(load(vertical).inverse_grid.has_value());

  // A thin strip of many triangles: each lands only in the cells its box covers, in index order.
  TinDoc strip;
  strip.comps = "[]";
  strip.vcols = R"(["source_x", "source_y"])";
  strip.verts = "[";
  strip.tris = "[";
  // Each step adds the vertices (i, 0) and (i, 1) at indices 2i and 2i + 1, so triangle i below
  // has a box from x = i to i + 1.
  for (int i = 0; i <= 25; ++i) {
    strip.verts += (i ? ", [" : "[") + std::to_string(i) + ", 0], [" + std::to_string(i) + ", 1]";
  }
  for (int i = 0; i < 25; ++i) {
    strip.tris += (i ? ", [" : "[") + std::to_string(2 * i) + ", " + std::to_string(2 * i + 2) + ", " +
                  std::to_string(2 * i + 1) + "]";
  }
  strip.verts += "]";
  strip.tris += "]";
  const SpatialGrid s = load(strip).forward_grid;
  EXPECT_EQ(s.cols, 5u);
  EXPECT_EQ(s.cells[0], (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5}));  // x 0..6 reaches cell 1 at 5.0000..
  // Cells are stored row by row, so row 4, column 4 of the 5 by 5 grid is the last one.
  EXPECT_EQ(s.cells[4 * 5 + 4].back(), 24u);

  TinDoc empty;
  empty.verts = "[]";
  empty.tris = "[]";
  const TinShiftIndex none = load(empty);
  // With no vertices the bounds stay inverted, minimum above maximum, so no point can lie inside
  // them.
  EXPECT_EQ(none.forward_grid.x_min, std::numeric_limits<double>::max());
  EXPECT_EQ(none.forward_grid.x_max, -std::numeric_limits<double>::max());
  EXPECT_EQ(none.forward_grid.cells.size(), 1u);
  EXPECT_FALSE(none.forward(0, 0, 0).has_value());
}

// Triangles whose box covers many cells are kept once, in the grid's wide list, and are still found in
// index order among each cell's own triangles.
TEST(TinShiftIndex, WideTrianglesAreKeptOnce) {
  TinDoc d;
  d.comps = "[]";
  d.vcols = R"(["source_x", "source_y"])";
  d.verts = "[[0, 0], [100, 0], [100, 100], [0, 100], [1, 1], [1.1, 1], [1, 1.1]]";
  d.tris = "[";
  // 298 identical triangles, all inside the first cell, which is about 5.6 wide; the lowest index
  // has to win among them.
  for (int i = 0; i < 298; ++i) d.tris += "[4, 5, 6], ";
  d.tris += "[0, 1, 2], [0, 2, 3]]";
  const TinShiftIndex idx = load(d);
  const SpatialGrid& g = idx.forward_grid;
  EXPECT_EQ(g.cols, 18u);  // ceil(sqrt 300)
  EXPECT_EQ(g.wide, (std::vector<std::uint64_t>{298, 299}));
  std::size_t entries = 0;
  for (const auto& cell : g.cells) entries += cell.size();
  // One entry for each small triangle. The two large ones would have added 18 * 18 entries each.
  EXPECT_EQ(entries, 298u);
  struct Case {
    double x, y;
    std::uint64_t triangle;
  };
  // (1.03, 1.02) lies in the small triangles and in 298 as well, and the lower index is returned.
  // (1.5, 1.2) is in the same cell but misses the small ones, so the wide list supplies 298.
  const Case cases[] = {{1.03, 1.02, 0}, {50, 20, 298}, {20, 50, 299}, {1.5, 1.2, 298}, {99.9, 99.95, 299}};
  for (const Case& c : cases) {
    auto hit = find_triangle(idx.file, g, TinPoints::Source, c.x, c.y);
    ASSERT_TRUE(hit.has_value()) << c.x << " " << c.y;
    EXPECT_EQ(hit->triangle, c.triangle) << c.x << " " << c.y;
  }
}

TEST(TinShiftIndex, InterpolatesForwardAndInverse) {
  const TinShiftIndex idx = load(TinDoc{});
  struct Case {
    double x, y, tx, ty, dz;
  };
  const std::vector<Case> cases = {
      {2.5, 5, 4.75, 7, 1.25},    // upper triangle, whose third vertex moves differently
      {7.5, 2.5, 8.5, 4.5, 1.25},  // lower triangle, a plain (1, 2) shift
      {10, 10, 11, 12, 3},         // a corner vertex
      {0, 10, 6, 12, 2},
  };
  for (const Case& c : cases) {
    auto f = idx.forward(c.x, c.y, 100);
    ASSERT_TRUE(f.has_value()) << c.x << " " << c.y;
    EXPECT_NEAR(f->x, c.tx, 1e-12);
    EXPECT_NEAR(f->y, c.ty, 1e-12);
    EXPECT_NEAR(f->z, 100 + c.dz, 1e-12);
    // The inverse starts from the forward result, so it must find the same triangle among the
    // target points and subtract the offset that was added.
    auto i = idx.inverse(f->x, f->y, f->z);
    ASSERT_TRUE(i.has_value());
    EXPECT_NEAR(i->x, c.x, 1e-12);
    EXPECT_NEAR(i->y, c.y, 1e-12);
    EXPECT_NEAR(i->z, 100, 1e-12);
  }
  auto hit = find_triangle(idx.file, idx.forward_grid, TinPoints::Source, 2.5, 5);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->triangle, 1u);
  // Weights follow the triangle's vertex order (0,0), (10,10), (0,10): x = 0.25 * 10 = 2.5 and y =
  // 0.25 * 10 + 0.25 * 10 = 5.
  EXPECT_NEAR(hit->lambda[0], 0.5, 1e-15);
  EXPECT_NEAR(hit->lambda[1], 0.25, 1e-15);
  EXPECT_NEAR(hit->lambda[2], 0.25, 1e-15);

  // Vertical only: x and y untouched, the inverse searches the source network.
  TinDoc v;
  v.comps = R"(["vertical"])";
  const TinShiftIndex vi = load(v);
  auto f = vi.forward(7.5, 2.5, 0);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->x, 7.5);
  EXPECT_EQ(f->y, 2.5);
  EXPECT_NEAR(f->z, 1.25, 1e-15);
  EXPECT_NEAR(vi.inverse(7.5, 2.5, 0)->z, -1.25, 1e-15);
}

TEST(TinShiftIndex, FallbacksOutsideTheNetwork) {
  struct Case {
    const char* strategy;
    double x, y;
    std::optional<double> tx, ty;
  };
  // At (-5, 5) the upper triangle's weights are 0.5, -0.5 and 1, so x = 0.5 * 1 - 0.5 * 11 + 1 * 6
  // = 1; the lower triangle would give -4. At (12, 5) the lower one's plain shift gives 13.
  const std::vector<Case> cases = {
      {"none", -5, 5, std::nullopt, std::nullopt},
      {"none", 10.5, 5, std::nullopt, std::nullopt},
      // Both pick the upper triangle and extrapolate linearly in it.
      {"nearest_side", -5, 5, 1.0, 7.0},
      {"nearest_centroid", -5, 5, 1.0, 7.0},
      {"nearest_side", 12, 5, 13.0, 7.0},
  };
  for (const Case& c : cases) {
    const TinShiftIndex idx = load(with_fallback(c.strategy));
    auto f = idx.forward(c.x, c.y, 0);
    ASSERT_EQ(f.has_value(), c.tx.has_value()) << c.strategy << " " << c.x;
    if (!f) continue;
    EXPECT_NEAR(f->x, *c.tx, 1e-12);
    EXPECT_NEAR(f->y, *c.ty, 1e-12);
  }

  // Degenerate triangles never contain a point and are never a fallback.
  TinDoc flat = with_fallback("nearest_side");
  // A repeated vertex leaves zero area, so there are no weights to compute, even for (5, 0), which
  // lies on the first triangle's line.
  flat.tris = "[[0, 1, 1], [0, 2, 0]]";
  const TinShiftIndex idx = load(flat);
  EXPECT_FALSE(idx.forward(5, 0, 0).has_value());
  EXPECT_FALSE(idx.forward(-5, 5, 0).has_value());
  // A point inside the bounds in a cell whose triangles miss it falls back too.
  TinDoc one = with_fallback("nearest_centroid");
  // Only the lower triangle is left. (2.5, 5) is inside its box but above its diagonal, and its
  // shift of 1 gives 3.5 where the upper triangle gave 4.75.
  one.tris = "[[0, 1, 2]]";
  auto f = load(one).forward(2.5, 5, 0);
  ASSERT_TRUE(f.has_value());
  EXPECT_NEAR(f->x, 3.5, 1e-12);
}

TEST(TinShiftIndex, RefusesBadBytes) {
  // 0xE9 opens a three-byte UTF-8 sequence, but a quote follows, so the bytes are not valid UTF-8.
  const std::vector<std::uint8_t> latin1 = {'{', '"', 0xE9, '"', ':', '1', '}'};
  auto r = load_tin_shift(latin1);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code(), 3);
}

// Random mutations of a valid file: every outcome is a kind-3 refusal or an index that answers queries.
TEST(TinShiftIndex, SurvivesMutatedFiles) {
  // A fallback strategy makes queries outside the network run the nearest-triangle search too.
  const std::vector<std::uint8_t> base = with_fallback("nearest_side").bytes();
  const std::string alphabet = "[]{},:\"0123456789-.eE \\u";
  // The fixed seed repeats the same mutations on each run, so a failing round can be reproduced.
  std::mt19937 rng(20240611);
  for (int round = 0; round < 4000; ++round) {
    std::vector<std::uint8_t> b = base;
    const int edits = 1 + static_cast<int>(rng() % 4);
    // Truncation at position 0 can empty the buffer, and rng() % b.size() would then divide by
    // zero.
    for (int e = 0; e < edits && !b.empty(); ++e) {
      const std::size_t pos = rng() % b.size();
      switch (rng() % 5) {
        case 0: b[pos] = static_cast<std::uint8_t>(alphabet[rng() % alphabet.size()]); break;
        case 1: b[pos] = static_cast<std::uint8_t>(rng()); break;
        case 2: b.erase(b.begin() + static_cast<std::ptrdiff_t>(pos)); break;
        case 3: b.resize(pos); break;
        default: {
          const std::size_t len = std::min<std::size_t>(rng() % 40, b.size() - pos);
          // The span is copied first because a vector may not insert a range of its own elements
          // into itself.
          std::vector<std::uint8_t> span(b.begin() + static_cast<std::ptrdiff_t>(pos),
                                         b.begin() + static_cast<std::ptrdiff_t>(pos + len));
          b.insert(b.begin() + static_cast<std::ptrdiff_t>(pos), span.begin(), span.end());
        }
      }
    }
    auto r = load_tin_shift(b);
    if (!r.ok()) {
      EXPECT_EQ(r.error().code(), 3);
      continue;
    }
    for (double x : {-5.0, 0.0, 2.5, 7.5, 12.0}) {
      (void)r->forward(x, 5, 0);
      (void)r->inverse(x, 5, 0);
    }
    EXPECT_FALSE(r->debug().empty());
  }
}

}  // namespace
}  // namespace meridra::grids
