#include "db/projected_key_cells.hpp"

#include <algorithm>
#include <cmath>

#include "common/saturating_cast.hpp"

namespace meridra::db {
namespace {

// Cells are four times the tolerance wide and centred on the multiples of their width, so the window of a
// search (its value, give or take the tolerance) spans two of them at most, and one where the value lies
// about the middle of a cell: the round values that false origins and longitudes mostly are (500 km, 9
// degrees) do, and their search reads one cell for each part of the key instead of two. floor keeps the
// order of values: a value inside the window has its cell between the cells of the window's ends.
std::int64_t cell_of(double value, double tolerance) {
  return common::saturating_cast<std::int64_t>(std::floor(value / (4 * tolerance) + 0.5));
}

// A longitude on the turn from -180 to 180 degrees (either end may come out).
double on_one_turn(double degrees) { return std::remainder(degrees, 360.0); }

}  // namespace

// The three parts mixed so that neighbouring cells, which a search reads together, fall far apart.
std::size_t ProjectedKeyCells::hash(const Cell& c) {
  std::uint64_t h = static_cast<std::uint64_t>(c[0]) * 0x9e3779b97f4a7c15ULL;
  h = (h ^ (h >> 29) ^ static_cast<std::uint64_t>(c[1])) * 0xbf58476d1ce4e5b9ULL;
  h = (h ^ (h >> 31) ^ static_cast<std::uint64_t>(c[2])) * 0x94d049bb133111ebULL;
  return static_cast<std::size_t>(h ^ (h >> 32));
}

std::int64_t ProjectedKeyCells::cell(double value, double tolerance) {
  const std::int64_t c = cell_of(value, tolerance);
  // The lowest cell stands for an unknown longitude; a value that low is far beyond any key.
  return c == kAnyLongitude ? c + 1 : c;
}

void ProjectedKeyCells::add(double false_easting, double false_northing, double longitude, std::size_t index) {
  if (std::isnan(false_easting) || std::isnan(false_northing)) return;
  const std::int64_t l = std::isnan(longitude) ? kAnyLongitude : cell(on_one_turn(longitude), degrees_);
  filed_.push_back({{cell(false_easting, metres_), cell(false_northing, metres_), l}, index});
}

// Orders the entries by cell (those of a cell in the order they came) and files each cell's run in a slot.
void ProjectedKeyCells::build() const {
  built_ = filed_.size();
  std::stable_sort(filed_.begin(), filed_.end(), [](const Filed& x, const Filed& y) { return x.cell < y.cell; });
  entries_.resize(filed_.size());
  std::size_t cells = 0;
  for (std::size_t i = 0; i < filed_.size(); ++i) {
    entries_[i] = filed_[i].index;
    cells += i == 0 || filed_[i].cell != filed_[i - 1].cell;
  }
  std::size_t size = 8;
  while (size < 2 * cells) size *= 2;
  slots_.assign(size, Slot{});
  for (std::size_t i = 0; i < filed_.size();) {
    std::size_t end = i + 1;
    while (end < filed_.size() && filed_[end].cell == filed_[i].cell) ++end;
    std::size_t at = hash(filed_[i].cell) & (size - 1);
    while (slots_[at].count != 0) at = (at + 1) & (size - 1);
    slots_[at] = Slot{filed_[i].cell, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(end - i)};
    i = end;
  }
}

// The entries of the cells [x0, x1] x [y0, y1] x {l}, counted to the last cell rather than past it: a
// cell at the end of the range has no successor.
void ProjectedKeyCells::add_cells(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1,
                                  std::int64_t l, std::vector<std::size_t>& out) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::int64_t x = x0;; ++x) {
    for (std::int64_t y = y0;; ++y) {
      const Cell c{x, y, l};
      for (std::size_t at = hash(c) & mask; slots_[at].count != 0; at = (at + 1) & mask) {
        if (slots_[at].cell != c) continue;
        const auto first = entries_.begin() + slots_[at].first;
        out.insert(out.end(), first, first + slots_[at].count);
        break;
      }
      if (y == y1) break;
    }
    if (x == x1) break;
  }
}

std::vector<std::size_t> ProjectedKeyCells::near(double false_easting, double false_northing,
                                                 double longitude) const {
  std::vector<std::size_t> out;
  near(false_easting, false_northing, longitude, out);
  return out;
}

void ProjectedKeyCells::near(double false_easting, double false_northing, double longitude,
                             std::vector<std::size_t>& out) const {
  if (filed_.size() != built_) build();
  if (std::isnan(false_easting) || std::isnan(false_northing) || slots_.empty()) return;
  const std::int64_t x0 = cell(false_easting - metres_, metres_), x1 = cell(false_easting + metres_, metres_);
  const std::int64_t y0 = cell(false_northing - metres_, metres_), y1 = cell(false_northing + metres_, metres_);
  if (std::isnan(longitude)) {
    for (const Slot& s : slots_) {
      const Cell& c = s.cell;
      if (s.count != 0 && c[0] >= x0 && c[0] <= x1 && c[1] >= y0 && c[1] <= y1) {
        out.insert(out.end(), entries_.begin() + s.first, entries_.begin() + s.first + s.count);
      }
    }
    return;
  }
  add_cells(x0, x1, y0, y1, kAnyLongitude, out);
  // The window about the longitude, and about the same meridian a turn either way: a window at one end
  // of the turn continues at the other. The three windows are a turn apart and never share a cell.
  const double lon = on_one_turn(longitude);
  for (double turn : {-360.0, 0.0, 360.0}) {
    // Keys are filed on the turn from -180 to 180 degrees: a window wholly outside it meets none.
    if (lon + turn + degrees_ < -180.0 || lon + turn - degrees_ > 180.0) continue;
    const std::int64_t l0 = cell(lon + turn - degrees_, degrees_), l1 = cell(lon + turn + degrees_, degrees_);
    for (std::int64_t l = l0;; ++l) {
      add_cells(x0, x1, y0, y1, l, out);
      if (l == l1) break;
    }
  }
}

}  // namespace meridra::db
