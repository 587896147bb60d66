/*
 * Builds uniform cell grids over the triangles of a network, finds the triangle that holds a point
 * and carries the point across with barycentric weights. load_tin_shift validates and parses the
 * bytes, builds the grids and moves the file in last. forward and inverse then hand the file and
 * one grid to find_triangle, which tries the triangles of a single cell and, if none holds the
 * point, turns to a scan of the network. A grid must be queried with the same TinPoints it was
 * built from, because the boxes of wide triangles are computed again from the vertices during the
 * query.
 */
#include "grids/tinshift/tinshift_index.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "common/saturating_cast.hpp"
#include "common/utf8.hpp"
#include "engine/core/debug_text.hpp"

namespace meridra::grids {
namespace {

struct Pt {
  double x;
  double y;
};

// Vertex i's point in the chosen set: source (columns 0, 1) or target (columns 2, 3).
Pt point_of(const TinShiftFile& f, std::uint64_t i, TinPoints which) {
  // Target is valid only for a horizontal shift; without one those columns hold other data or lie
  // past the row. With 5 columns, the target of vertex 3 is read at 3 * 5 + 2 = 17 and 18.
  const std::uint64_t base = i * f.vertices_column_count + (which == TinPoints::Target ? 2 : 0);
  return {f.vertices[base], f.vertices[base + 1]};
}

// Call only when transform_vertical is set: the offset comes after the target pair if there is
// one, else directly after the source pair, and without it this index runs into the next vertex or
// past the end.
double offset_of(const TinShiftFile& f, std::uint64_t i) {
  return f.vertices[i * f.vertices_column_count + (f.transform_horizontal ? 4 : 2)];
}

std::array<Pt, 3> triangle_points(const TinShiftFile& f, std::uint64_t k, TinPoints which) {
  const auto& t = f.triangles[k];
  return {point_of(f, t[0], which), point_of(f, t[1], which), point_of(f, t[2], which)};
}

// Cell number of a coordinate: a negative quotient counts as 0, the result is capped at n - 1.
std::uint64_t cell_number(double value, double min, double cell, std::uint64_t n) {
  const double q = std::floor((value - min) / cell);
  // The negated test also sends NaN to cell 0. At the upper edge the cap matters: value 10, min 0,
  // cell 2.5 and n = 4 give a quotient of 4, which becomes cell 3.
  if (!(q > 0)) return 0;
  return std::min(common::saturating_cast<std::uint64_t>(q), n - 1);
}

// The determinant travels with the weights so that a caller can tell a collapsed triangle from a
// usable one.
struct Bary {
  double det;
  std::array<double, 3> lambda;
};

// The determinant is twice the signed area, and the third weight is the remainder, so that the
// three sum to one up to rounding. For (0,0), (1,0), (0,1) and the point (0.25, 0.25) it is 1 and
// the weights are 0.5, 0.25, 0.25. A zero determinant yields infinite or NaN weights, which
// inside() turns down.
Bary barycentric(const std::array<Pt, 3>& p, double x, double y) {
  const auto [x1, y1] = p[0];
  const auto [x2, y2] = p[1];
  const auto [x3, y3] = p[2];
  const double det = (y1 - y3) * (x3 - x2) + (x1 - x3) * (y2 - y3);
  const double l1 = ((x3 - x2) * (y - y3) + (x - x3) * (y2 - y3)) / det;
  const double l2 = ((y - y3) * (x1 - x3) + (x - x3) * (y3 - y1)) / det;
  return {det, {l1, l2, (1.0 - l1) - l2}};
}

// The first two weights get a slack of 1e-10 for rounding on an edge, the third gets none at zero.
// Its upper bound follows from the other two. Comparisons with NaN are false, so NaN weights never
// match.
bool inside(const std::array<double, 3>& l) {
  constexpr double lo = -1e-10;
  constexpr double hi = 1.0000000001;
  return l[0] >= lo && l[0] <= hi && l[1] >= lo && l[1] <= hi && l[2] >= 0;
}

// t is the foot of the perpendicular as a fraction of the way from u to v; outside 0..1 the nearer
// end counts. For u (0,0), v (4,0) and p (1,3), t = 4/16 = 0.25 and the result is 9. The ends must
// differ, or the division is by zero.
double sq_dist_to_segment(Pt p, Pt u, Pt v) {
  const double dx = v.x - u.x;
  const double dy = v.y - u.y;
  const double t = ((p.x - u.x) * dx + (p.y - u.y) * dy) / (dx * dx + dy * dy);
  auto sq = [](double ax, double ay) { return ax * ax + ay * ay; };
  if (t <= 0) return sq(p.x - u.x, p.y - u.y);
  if (t >= 1) return sq(p.x - v.x, p.y - v.y);
  return sq(p.x - (u.x + t * dx), p.y - (u.y + t * dy));
}

double sq_len(Pt a, Pt b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// The nearest usable triangle by the file's fallback; none without a fallback or a usable triangle.
std::optional<std::uint64_t> nearest_triangle(const TinShiftFile& f, TinPoints which, double x, double y) {
  if (f.fallback_strategy == TinFallback::None || f.triangles.empty()) return std::nullopt;
  // One distance in two forms: squared for comparing candidates, plain for the box test. Starting
  // at infinity lets the first triangles through that test.
  double best_sq = std::numeric_limits<double>::infinity();
  double best = best_sq;
  std::optional<std::uint64_t> found;
  const Pt p{x, y};
  for (std::uint64_t k = 0; k < f.triangles.size(); ++k) {
    const auto t = triangle_points(f, k, which);
    const auto [a, b, c] = t;
    // The sides and the centroid lie within the triangle's bounding box, so a box farther away
    // than the best distance cannot improve on it. With best = 2 and x = 10, a triangle starting
    // at x = 12.5 is skipped.
    if (std::min({a.x, b.x, c.x}) > x + best || std::max({a.x, b.x, c.x}) < x - best ||
        std::min({a.y, b.y, c.y}) > y + best || std::max({a.y, b.y, c.y}) < y - best) {
      continue;
    }
    // Drops triangles with a side shorter than 1e-5, which also keeps a zero length out of the
    // division in sq_dist_to_segment.
    if (sq_len(a, b) < 1e-10 || sq_len(b, c) < 1e-10 || sq_len(a, c) < 1e-10) continue;
    double d2;
    if (f.fallback_strategy == TinFallback::NearestCentroid) {
      const double cx = p.x - (a.x + b.x + c.x) / 3;
      const double cy = p.y - (a.y + b.y + c.y) / 3;
      d2 = cx * cx + cy * cy;
    } else {
      d2 = std::min({sq_dist_to_segment(p, a, b), sq_dist_to_segment(p, b, c), sq_dist_to_segment(p, a, c)});
    }
    // The strict comparison keeps the lowest index on a tie.
    if (d2 < best_sq) {
      best_sq = d2;
      best = std::sqrt(d2);
      found = k;
    }
  }
  // Still infinite if every triangle was skipped or none gave a finite distance, as with NaN
  // coordinates.
  if (!std::isfinite(best)) return std::nullopt;
  return found;
}

std::string index_list_debug(const std::vector<std::uint64_t>& list) {
  std::string s = "[";
  for (std::size_t j = 0; j < list.size(); ++j) {
    if (j) s += ", ";
    s += std::to_string(list[j]);
  }
  return s + "]";
}

std::string grid_cells_debug(const std::vector<std::vector<std::uint64_t>>& cells) {
  std::string s = "[";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i) s += ", ";
    s += index_list_debug(cells[i]);
  }
  return s + "]";
}

}  // namespace

std::string SpatialGrid::debug() const {
  return engine::DebugText("SpatialGrid")
      .field("x_min", x_min)
      .field("y_min", y_min)
      .field("x_max", x_max)
      .field("y_max", y_max)
      .raw("cols", std::to_string(cols))
      .raw("rows", std::to_string(rows))
      .field("cell_x", cell_x)
      .field("cell_y", cell_y)
      .raw("cells", grid_cells_debug(cells))
      .raw("wide", index_list_debug(wide))
      .str();
}

std::string TinShiftIndex::debug() const {
  return engine::DebugText("TinShiftIndex")
      .raw("file", file.debug())
      .raw("forward_grid", forward_grid.debug())
      .raw("inverse_grid", inverse_grid ? "Some(" + inverse_grid->debug() + ")" : std::string("None"))
      .str();
}

// Uses the same cell_number as the point query, which never decreases as the coordinate grows, so
// a point within the triangle's box always falls in a covered cell. The box may include cells the
// triangle itself does not touch.
CellBox cell_box(const TinShiftFile& file, const SpatialGrid& g, TinPoints points, std::uint64_t k) {
  const auto [a, b, c] = triangle_points(file, k, points);
  return {cell_number(std::min({a.x, b.x, c.x}), g.x_min, g.cell_x, g.cols),
          cell_number(std::max({a.x, b.x, c.x}), g.x_min, g.cell_x, g.cols),
          cell_number(std::min({a.y, b.y, c.y}), g.y_min, g.cell_y, g.rows),
          cell_number(std::max({a.y, b.y, c.y}), g.y_min, g.cell_y, g.rows)};
}

SpatialGrid build_tin_index(const TinShiftFile& file, TinPoints points) {
  SpatialGrid g;
  const std::uint64_t nv = file.vertex_count();
  if (nv == 0) {
    // Reversed bounds make the range test in find_triangle fail for every point, and the single
    // cell matches the default cols and rows of 1.
    constexpr double big = std::numeric_limits<double>::max();
    g.x_min = g.y_min = big;
    g.x_max = g.y_max = -big;
    g.cells.resize(1);
    return g;
  }
  g.x_min = g.y_min = std::numeric_limits<double>::infinity();
  g.x_max = g.y_max = -std::numeric_limits<double>::infinity();
  for (std::uint64_t i = 0; i < nv; ++i) {
    const Pt p = point_of(file, i, points);
    g.x_min = std::min(g.x_min, p.x);
    g.y_min = std::min(g.y_min, p.y);
    g.x_max = std::max(g.x_max, p.x);
    g.y_max = std::max(g.y_max, p.y);
  }
  // Gives a network of zero width some extent. At a coordinate of 5000000 the addition is lost to
  // rounding, which is why the cell sizes below still need their 1.0 for a zero width.
  g.x_max += 1e-10;
  g.y_max += 1e-10;
  const double root = std::ceil(std::sqrt(static_cast<double>(file.triangles.size())));
  // Aims at about one cell per triangle: 1000 triangles give 32 by 32 cells, 10 give the minimum
  // of 4 by 4, and the cap holds the grid to 40000 cells.
  const std::uint64_t n = std::clamp<std::uint64_t>(common::saturating_cast<std::uint64_t>(root), 4, 200);
  g.cols = g.rows = n;
  const double nd = static_cast<double>(n);
  g.cell_x = g.x_max - g.x_min > 0 ? (g.x_max - g.x_min) / nd : 1.0;
  g.cell_y = g.y_max - g.y_min > 0 ? (g.y_max - g.y_min) / nd : 1.0;
  g.cells.resize(n * n);
  for (std::uint64_t k = 0; k < file.triangles.size(); ++k) {
    const CellBox box = cell_box(file, g, points, k);
    // A box of 16 by 16 cells is still listed cell by cell; 17 by 16 makes 272 and goes to the
    // wide list.
    if ((box.c1 - box.c0 + 1) * (box.r1 - box.r0 + 1) > kMaxTriangleCells) {
      g.wide.push_back(k);
      continue;
    }
    for (std::uint64_t r = box.r0; r <= box.r1; ++r) {
      for (std::uint64_t col = box.c0; col <= box.c1; ++col) g.cells[r * n + col].push_back(k);
    }
  }
  return g;
}

std::optional<TinHit> find_triangle(const TinShiftFile& file, const SpatialGrid& grid, TinPoints points, double x,
                                    double y) {
  if (x >= grid.x_min && x <= grid.x_max && y >= grid.y_min && y <= grid.y_max) {
    const std::uint64_t c = cell_number(x, grid.x_min, grid.cell_x, grid.cols);
    const std::uint64_t r = cell_number(y, grid.y_min, grid.cell_y, grid.rows);
    // The cell's own list and the wide triangles covering it, merged in increasing index order.
    const auto& own = grid.cells[r * grid.cols + c];
    std::size_t i = 0, w = 0;
    while (i < own.size() || w < grid.wide.size()) {
      std::uint64_t k;
      // A triangle is in one list or the other, so the indices never tie. The order decides the
      // result where triangles overlap or share an edge: the lowest index wins. Own {2, 7} and
      // wide {5} are tried as 2, 5, 7.
      if (w == grid.wide.size() || (i < own.size() && own[i] < grid.wide[w])) {
        k = own[i++];
      } else {
        k = grid.wide[w++];
        // The wide list belongs to the whole grid, so triangles that do not cover this cell are
        // passed over, just as if they had been listed per cell.
        if (!cell_box(file, grid, points, k).contains(c, r)) continue;
      }
      const Bary b = barycentric(triangle_points(file, k, points), x, y);
      if (inside(b.lambda)) return TinHit{k, b.lambda};
    }
  }
  // Reached both from outside the bounds and from gaps between triangles inside them.
  const auto k = nearest_triangle(file, points, x, y);
  if (!k) return std::nullopt;
  // The point lies outside this triangle, so weights may be negative or above 1 and the shift is
  // extrapolated.
  const Bary b = barycentric(triangle_points(file, *k, points), x, y);
  // Nearly collinear vertices would blow the weights up; the negated test refuses a NaN
  // determinant too.
  if (!(std::fabs(b.det) >= 1e-10)) return std::nullopt;
  return TinHit{*k, b.lambda};
}

std::optional<engine::Coord3> TinShiftIndex::forward(double x, double y, double z) const {
  const auto hit = find_triangle(file, forward_grid, TinPoints::Source, x, y);
  if (!hit) return std::nullopt;
  const auto& t = file.triangles[hit->triangle];
  const auto& l = hit->lambda;
  engine::Coord3 out{x, y, z};
  if (file.transform_horizontal) {
    const auto p = triangle_points(file, hit->triangle, TinPoints::Target);
    out.x = (l[1] * p[1].x + l[0] * p[0].x) + l[2] * p[2].x;
    out.y = (l[1] * p[1].y + l[0] * p[0].y) + l[2] * p[2].y;
  }
  if (file.transform_vertical) {
    // With z = 100, offsets 1, 2, 4 and weights 0.5, 0.25, 0.25 the result is 102.
    out.z = ((z + l[0] * offset_of(file, t[0])) + l[1] * offset_of(file, t[1])) + l[2] * offset_of(file, t[2]);
  }
  return out;
}

std::optional<engine::Coord3> TinShiftIndex::inverse(double x, double y, double z) const {
  const bool horizontal = file.transform_horizontal && inverse_grid;
  // Without a horizontal shift x and y are the same on both sides, so the source grid finds the
  // triangle that forward used.
  const auto hit = horizontal ? find_triangle(file, *inverse_grid, TinPoints::Target, x, y)
                              : find_triangle(file, forward_grid, TinPoints::Source, x, y);
  if (!hit) return std::nullopt;
  const auto& t = file.triangles[hit->triangle];
  const auto& l = hit->lambda;
  engine::Coord3 out{x, y, z};
  if (horizontal) {
    const auto p = triangle_points(file, hit->triangle, TinPoints::Source);
    out.x = (l[1] * p[1].x + l[0] * p[0].x) + l[2] * p[2].x;
    out.y = (l[1] * p[1].y + l[0] * p[0].y) + l[2] * p[2].y;
  }
  if (file.transform_vertical) {
    // The offsets are summed first and then subtracted, while forward adds them to z one by one; a
    // round trip can differ in the last bits.
    out.z = z - ((l[0] * offset_of(file, t[0]) + l[1] * offset_of(file, t[1])) + l[2] * offset_of(file, t[2]));
  }
  return out;
}

engine::OpResult<TinShiftIndex> load_tin_shift(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Must come before the parser, which requires valid UTF-8.
  if (!common::is_valid_utf8(text)) return engine::illegal_value();
  MERIDRA_TRY(auto file, parse_tinshift_json(text));
  TinShiftIndex index;
  index.forward_grid = build_tin_index(file, TinPoints::Source);
  if (file.transform_horizontal) index.inverse_grid = build_tin_index(file, TinPoints::Target);
  // Both grid builds read the file, so it can be moved only after them.
  index.file = std::move(file);
  return index;
}

}  // namespace meridra::grids
