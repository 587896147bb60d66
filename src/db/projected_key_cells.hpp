// The projected CRSs of one figure by the rest of their key (false easting and northing, longitude of
// origin), each rounded to cells four times as wide as the tolerance a search allows it: the CRSs whose key lies
// within the tolerances of a search's are among those of a few cells, so a search reads those cells instead
// of every CRS of the figure. Longitudes that differ by whole turns are one meridian; a CRS whose longitude
// is unknown (NaN) meets every longitude, and a search for an unknown longitude meets every CRS.
//
// A search runs inside the build of a transformation, where little of the table is in the caches: the cells
// are one flat table of open addressing over one contiguous list of the entries, cell by cell, so that a cell
// costs a slot or two and its entries one run of memory, and no node, list or string is allocated for it.
// Entries added since the last search are put in place by the next one.
// Not thread-safe, not even the const search: the index that holds it guards it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace meridra::db {

class ProjectedKeyCells {
 public:
  // requires: both tolerances > 0.
  ProjectedKeyCells(double metres, double degrees) : metres_(metres), degrees_(degrees) {}

  // Files the entry `index` under its key; one whose false easting or northing is no number is filed
  // nowhere, since no search meets it.
  void add(double false_easting, double false_northing, double longitude, std::size_t index);

  // Appends to `out` the entries whose key may lie within the tolerances of this one: every one that does,
  // and some that lie near it; each once, in no particular order.
  void near(double false_easting, double false_northing, double longitude, std::vector<std::size_t>& out) const;
  // The same entries in a list of their own.
  std::vector<std::size_t> near(double false_easting, double false_northing, double longitude) const;

 private:
  using Cell = std::array<std::int64_t, 3>;
  struct Filed {
    Cell cell;
    std::size_t index;
  };
  // A cell of the table and its entries in `entries_`; an empty slot has none.
  struct Slot {
    Cell cell{};
    std::uint32_t first = 0, count = 0;
  };
  static constexpr std::int64_t kAnyLongitude = INT64_MIN;
  static std::int64_t cell(double value, double tolerance);
  static std::size_t hash(const Cell& c);
  void build() const;
  void add_cells(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1, std::int64_t l,
                 std::vector<std::size_t>& out) const;
  double metres_, degrees_;
  // Every entry filed, by its cell once the table is built: the table's entries are in the same order.
  mutable std::vector<Filed> filed_;
  mutable std::vector<std::size_t> entries_;
  mutable std::vector<Slot> slots_;  // a power of two of them, at most half used; empty before the first build
  mutable std::size_t built_ = 0;    // the entries of `filed_` the table holds
};

}  // namespace meridra::db
