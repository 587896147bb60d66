// The projected CRSs of one figure by their false origin, rounded to cells twice as wide as the tolerance
// a search allows: the CRSs whose false easting and northing lie within the tolerance of a key are among
// those of at most four cells, so a search reads those cells instead of every CRS of the figure.
// Not thread-safe: the index that holds it guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace meridra::db {

class FalseOriginCells {
 public:
  // requires: tolerance > 0.
  explicit FalseOriginCells(double tolerance) : tolerance_(tolerance) {}

  // Files the entry `index` under its false origin; one whose easting or northing is no number is filed
  // nowhere, since no key meets it.
  void add(double false_easting, double false_northing, std::size_t index);

  // The entries whose false origin may lie within the tolerance of (false_easting, false_northing): every
  // one that does, and some that lie near it; each once, in no particular order.
  std::vector<std::size_t> near(double false_easting, double false_northing) const;

 private:
  struct CellHash {
    std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& c) const noexcept;
  };
  std::int64_t cell(double value) const;
  double tolerance_;
  std::unordered_map<std::pair<std::int64_t, std::int64_t>, std::vector<std::size_t>, CellHash> cells_;
};

}  // namespace meridra::db
