// The projected CRSs of one figure by the rest of their key (false easting and northing, longitude of
// origin), each rounded to cells four times as wide as the tolerance a search allows it: the CRSs whose key lies
// within the tolerances of a search's are among those of a few cells, so a search reads those cells instead
// of every CRS of the figure. Longitudes that differ by whole turns are one meridian; a CRS whose longitude
// is unknown (NaN) meets every longitude, and a search for an unknown longitude meets every CRS.
// Not thread-safe: the index that holds it guards it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace meridra::db {

class ProjectedKeyCells {
 public:
  // requires: both tolerances > 0.
  ProjectedKeyCells(double metres, double degrees) : metres_(metres), degrees_(degrees) {}

  // Files the entry `index` under its key; one whose false easting or northing is no number is filed
  // nowhere, since no search meets it.
  void add(double false_easting, double false_northing, double longitude, std::size_t index);

  // The entries whose key may lie within the tolerances of this one: every one that does, and some that
  // lie near it; each once, in no particular order.
  std::vector<std::size_t> near(double false_easting, double false_northing, double longitude) const;

 private:
  using Cell = std::array<std::int64_t, 3>;
  struct CellHash {
    std::size_t operator()(const Cell& c) const noexcept;
  };
  static constexpr std::int64_t kAnyLongitude = INT64_MIN;
  static std::int64_t cell(double value, double tolerance);
  void add_cells(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1, std::int64_t l,
                 std::vector<std::size_t>& out) const;
  double metres_, degrees_;
  std::unordered_map<Cell, std::vector<std::size_t>, CellHash> cells_;
};

}  // namespace meridra::db
