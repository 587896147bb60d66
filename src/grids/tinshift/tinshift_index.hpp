// The TIN shift index: the parsed network with a uniform cell grid over its triangles (one over the source
// points and, for a horizontal shift, one over the target points), and the point queries that find a
// point's triangle (or the nearest one, by the file's fallback) and interpolate linearly in it.
// Immutable after load_tin_shift; any number of threads may query one index at once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/coord.hpp"
#include "engine/core/op_error.hpp"
#include "grids/tinshift/tinshift_file.hpp"

namespace meridra::grids {

enum class TinPoints : std::uint8_t { Source, Target };

inline constexpr std::uint64_t kMaxTriangleCells = 256;

struct SpatialGrid {
  double x_min = 0;
  double y_min = 0;
  double x_max = 0;  // largest vertex x plus 1e-10
  double y_max = 0;
  std::uint64_t cols = 1;  // equal to rows: 4..200 for a network, 1 for an empty one
  std::uint64_t rows = 1;
  double cell_x = 1;
  double cell_y = 1;
  std::vector<std::vector<std::uint64_t>> cells;  // row-major, triangle indices in increasing order
  // Triangles whose box covers more than kMaxTriangleCells cells, in increasing order: they count as
  // members of every cell they cover, without one entry per cell (a few hundred kilobytes of wide
  // triangles would otherwise fill gigabytes of cell lists).
  std::vector<std::uint64_t> wide;

  std::string debug() const;
};

// The box of cells a triangle covers (inclusive), in a grid's cell numbers.
struct CellBox {
  std::uint64_t c0, c1, r0, r1;
  bool contains(std::uint64_t c, std::uint64_t r) const noexcept { return c >= c0 && c <= c1 && r >= r0 && r <= r1; }
};

struct TinHit {
  std::uint64_t triangle = 0;
  std::array<double, 3> lambda{};  // barycentric coordinates, in the triangle's vertex order
};

struct TinShiftIndex {
  TinShiftFile file;
  SpatialGrid forward_grid;
  std::optional<SpatialGrid> inverse_grid;  // present exactly with a horizontal shift

  // None when the point lies outside the network and no fallback applies.
  std::optional<engine::Coord3> forward(double x, double y, double z) const;
  std::optional<engine::Coord3> inverse(double x, double y, double z) const;

  std::string debug() const;
};

SpatialGrid build_tin_index(const TinShiftFile& file, TinPoints points);
// Cells covered by the box of triangle k (the grid's bounds and cell sizes must be set).
CellBox cell_box(const TinShiftFile& file, const SpatialGrid& grid, TinPoints points, std::uint64_t k);
std::optional<TinHit> find_triangle(const TinShiftFile& file, const SpatialGrid& grid, TinPoints points, double x,
                                    double y);

// Kind IllegalArgValue for bytes that are not UTF-8 and for every fault of the file.
engine::OpResult<TinShiftIndex> load_tin_shift(std::span<const std::uint8_t> bytes);

}  // namespace meridra::grids
