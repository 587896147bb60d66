// Bilinear and biquadratic sampling of the grid model.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "common/saturating_cast.hpp"
#include "grids/grid_model.hpp"
#include "grids/lazy_rows.hpp"

namespace meridra::grids {

namespace {

// A point this close outside a lattice's edge (in degrees, about a centimetre) is on it: a point meant on
// an edge reaches the grid through radians and back, or the edge through a header's seconds or a GeoTIFF's
// half cell, and either may land an ulp outside.
constexpr double kEdgeTolerance = 1e-7;

// Brings lon into the lattice's longitude range by one turn at most. `east` is e.east_limit(), computed
// once per sample by the caller.
double normalise_lon(const GridExtent& e, double east, double lon) noexcept {
  if (lon < e.ll_lon) {
    if (lon + 360 <= east + kEdgeTolerance) return lon + 360;
  } else if (lon > east) {
    if (lon - 360 >= e.ll_lon - kEdgeTolerance) return lon - 360;
  }
  return lon;
}

// Both axes take the edge tolerance; NaN is never inside.
bool contains(const GridExtent& e, double east, double lat, double lon) noexcept {
  return lon >= e.ll_lon - kEdgeTolerance && lat >= e.ll_lat - kEdgeTolerance && lat <= e.ur_lat + kEdgeTolerance &&
         lon <= east + kEdgeTolerance;
}

std::uint64_t floor_index(double v) noexcept {
  return common::saturating_cast<std::uint64_t>(std::floor(v));
}

bool usable(double v) noexcept { return std::isfinite(v); }

// The values of one row of a band that are there, reached column by column: all `cols` of a well-formed
// band held in memory, fewer at the end of a band made in memory with too few values; of a band read from a
// file, those of the block the column asked for lies in (a block may hold part of a row), none where the
// block cannot be read.
class RowView {
 public:
  RowView(const GridBand& band, std::uint64_t r, std::uint64_t cols) noexcept : band_(band), r_(r), cols_(cols) {
    if (band.lazy != nullptr) {
      cols_ = std::min(cols, band.lazy->cols());
      return;
    }
    const std::uint64_t n = band.values.size();
    // r < rows and cols <= n / r + 1 in a well-formed band, so the product is checked by division first.
    if (cols == 0 || r >= n / cols + 1) return;
    const std::uint64_t start = r * cols;
    if (start >= n) return;
    span_ = LazyRows::RowSpan{band.values.data() + start, 0, std::min(cols, n - start)};
  }

  // The value in column c, or none beyond the values there.
  std::optional<double> at(std::uint64_t c) noexcept {
    if (c - span_.first >= span_.count) {  // also when c < first: the difference wraps around
      if (band_.lazy == nullptr || c >= cols_) return std::nullopt;
      span_ = band_.lazy->row(band_.lazy_band, r_, c);
      if (c - span_.first >= span_.count) return std::nullopt;
    }
    return static_cast<double>(span_.values[c - span_.first]);
  }

 private:
  const GridBand& band_;
  std::uint64_t r_, cols_;
  LazyRows::RowSpan span_;
};

// The biquadratic rule of one band; none when the point or a stencil node has no value.
std::optional<double> biquadratic(const GridBand& band, double lat, double lon) {
  const GridExtent& e = band.extent;
  const std::uint64_t cols = e.cols();
  const std::uint64_t rows = e.rows();
  if (cols < 3 || rows < 3) {
    // Too small for a 3 x 3 stencil: the bilinear value of this band alone.
    GridSet one;
    one.bands.push_back(band);
    auto v = one.sample(lat, lon);
    if (!v) return std::nullopt;
    return (*v)[0];
  }
  const double w = (e.lon_inc + e.lat_inc) * 1e-5;
  if (lon < e.ll_lon - w) lon += 360;
  else if (lon > e.ur_lon + w) lon -= 360;

  const double x = (lon - e.ll_lon) / e.lon_inc;
  const double y = (lat - e.ll_lat) / e.lat_inc;
  // Only a point within one cell of the lattice can be on it after the edge fix below. Deciding that in
  // doubles first keeps the indices small (a point at 1e300 or infinity would saturate them, and the
  // edge arithmetic would then overflow) and sends NaN outside too.
  if (!(x > -1 && x < static_cast<double>(cols) && y > -1 && y < static_cast<double>(rows))) return std::nullopt;
  std::int64_t i = common::saturating_cast<std::int64_t>(std::floor(x));
  double u = x - static_cast<double>(i);
  std::int64_t j = common::saturating_cast<std::int64_t>(std::floor(y));
  double v = y - static_cast<double>(j);

  // Edges: a point a hair outside the first or last node is evaluated on it.
  auto fix_edge = [](std::int64_t& idx, double& frac, std::uint64_t count) {
    const auto n = static_cast<std::int64_t>(count);
    if (idx < 0) {
      if (idx == -1 && frac > 0.9999) {
        idx = 0;
        frac = 0;
        return true;
      }
      return false;
    }
    if (idx >= n - 1) {
      if (idx + 1 == n && frac < 1e-4) {
        idx = n - 2;
        frac = 1;
        return true;
      }
      return false;
    }
    return true;
  };
  if (!fix_edge(i, u, cols) || !fix_edge(j, v, rows)) return std::nullopt;

  auto centre = [](std::int64_t& idx, double& frac, std::uint64_t count) {
    if (idx + 2 == static_cast<std::int64_t>(count) || (idx != 0 && frac <= 0.5)) {
      idx -= 1;
      frac += 1;
    }
  };
  centre(i, u, cols);
  centre(j, v, rows);

  double q[3];
  const double h = u * 0.5 * (u - 1);
  for (int k = 0; k < 3; ++k) {
    RowView row(band, rows - 1 - static_cast<std::uint64_t>(j + k), cols);
    double node[3];
    for (int c = 0; c < 3; ++c) {
      const std::optional<double> v = row.at(static_cast<std::uint64_t>(i + c));
      if (!v || !usable(*v)) return std::nullopt;
      node[c] = *v;
    }
    const double a = node[0], b = node[1], cc = node[2];
    q[k] = ((cc - b) - (b - a)) * h + (b - a) * u + a;
  }
  const double d = q[1] - q[0];
  return (v - 1) * v * 0.5 * ((q[2] - q[1]) - d) + d * v + q[0];
}

}  // namespace

std::optional<double> GridBand::sample(double lat, double lon) const noexcept {
  const GridExtent& e = extent;
  const std::uint64_t rows = e.rows();
  const std::uint64_t cols = e.cols();
  const bool global = e.is_global();
  const double east = e.east_limit();
  lon = normalise_lon(e, east, lon);
  if (!contains(e, east, lat, lon)) return std::nullopt;
  if (rows == 0 || cols == 0) return std::nullopt;
  // A point within the tolerance outside an edge takes the edge's values.
  lat = std::clamp(lat, e.ll_lat, e.ur_lat);
  const double y = (e.ur_lat - lat) / e.lat_inc;
  const double x = (lon - e.ll_lon) / e.lon_inc;
  const std::uint64_t r0 = floor_index(y);
  std::uint64_t c0 = floor_index(x);
  if (c0 > cols - 1) c0 = cols - 1;
  const std::uint64_t r1 = r0 + 1 < rows - 1 ? r0 + 1 : rows - 1;
  std::uint64_t c1;
  if (global) {
    c1 = c0 + 1 < cols ? c0 + 1 : 0;
  } else {
    c1 = c0 + 1 < cols - 1 ? c0 + 1 : cols - 1;
  }
  if (r0 >= rows || c0 >= cols || c1 >= cols || r1 >= rows) return std::nullopt;
  RowView north(*this, r0, cols), south(*this, r1, cols);
  const std::optional<double> n00 = north.at(c0), n01 = north.at(c1), n10 = south.at(c0), n11 = south.at(c1);
  if (!n00 || !n01 || !n10 || !n11) return std::nullopt;
  const double s00 = *n00, s01 = *n01, s10 = *n10, s11 = *n11;
  if (!usable(s00) || !usable(s01) || !usable(s10) || !usable(s11)) return std::nullopt;
  const double fy = y - static_cast<double>(r0);
  const double fx = x - static_cast<double>(c0);
  return (1 - fy) * (1 - fx) * s00 + (1 - fy) * fx * s01 + fy * (1 - fx) * s10 + fy * fx * s11;
}

std::optional<std::vector<double>> GridSet::sample(double lat, double lon) const {
  if (bands.empty()) return std::nullopt;
  const GridExtent& e = bands.front().extent;
  const double east = e.east_limit();
  lon = normalise_lon(e, east, lon);
  if (!contains(e, east, lat, lon)) return std::nullopt;
  std::vector<double> out;
  out.reserve(bands.size());
  for (const GridBand& b : bands) {
    auto v = b.sample(lat, lon);
    if (!v) return std::nullopt;
    out.push_back(*v);
  }
  return out;
}

std::optional<std::vector<double>> GridSet::sample_with(InterpolationMethod method, double lat, double lon) const {
  if (method == InterpolationMethod::Bilinear) return sample(lat, lon);
  if (bands.empty()) return std::nullopt;
  std::vector<double> out;
  out.reserve(bands.size());
  for (const GridBand& b : bands) {
    auto v = biquadratic(b, lat, lon);
    if (!v) return std::nullopt;
    out.push_back(*v);
  }
  return out;
}

}  // namespace meridra::grids
