/*
 * Evaluates a deformation model at a point and time, in both directions. Defmodel::fwd4d calls
 * defmodel_eval once, while inv4d calls it in rounds with the inverse flag set. defmodel_eval
 * brings the longitude into the model's extent, checks the time, lets add_component gather the
 * time-scaled displacements in one Sums, and applies the total as the model's unit and method ask.
 * Grid values come through node and Cell, where one corner without data fails the whole
 * evaluation, not just its component.
 */
#include "transformations/transformations/defmodel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

#include "common/saturating_cast.hpp"
#include "engine/core/angles.hpp"
#include "engine/core/debug_text.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord3;
using engine::Coord4;
using engine::OpErrorKind;

using engine::kDegToRad;
constexpr double kEps = 1e-10;
constexpr double kInverseMargin = 0.0017453292519943296;  // 0.1 degree
using engine::kTwoPi;

// The value of `band` at column c and row r counted from the south; none for a missing band or node and
// for a node without data (which would otherwise come out as a NaN result).
std::optional<double> node(const grids::GridSet& g, std::size_t band, std::uint64_t c, std::uint64_t r,
                           std::uint64_t cols, std::uint64_t rows) noexcept {
  if (band >= g.bands.size() || c >= cols || r >= rows) return std::nullopt;
  const auto& values = g.bands[band].values;
  // Values are stored with the northernmost row first: with 3 rows and 4 columns, column 1 of
  // southern row 0 sits at 2 * 4 + 1 = 9.
  const std::uint64_t row_from_north = rows - 1 - r;
  // Dividing here keeps the multiplication below from wrapping round; size - c cannot go below
  // zero, because c < cols <= size at this point.
  if (cols > values.size() || row_from_north > (values.size() - c) / cols) return std::nullopt;
  const std::uint64_t at = row_from_north * cols + c;
  if (at >= values.size()) return std::nullopt;
  const double v = values[at];
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// The grid cell around a point: i and j are the column and southern row of its first node, fx and
// fy the point's place inside it, from 0 to 1. The first digit of a weight's name steps the
// column, the second the row, so fx 0.25 and fy 0.5 give 0.375, 0.375, 0.125, 0.125.
struct Cell {
  std::uint64_t i, j, cols, rows;
  double fx, fy;
  std::array<double, 4> w;  // w00, w01, w10, w11

  // The four nodes of a band in weight order, each times `scale`; none when one is missing.
  std::optional<std::array<double, 4>> nodes(const grids::GridSet& g, std::size_t band, double scale) const {
    const auto s00 = node(g, band, i, j, cols, rows);
    const auto s01 = node(g, band, i, j + 1, cols, rows);
    const auto s10 = node(g, band, i + 1, j, cols, rows);
    const auto s11 = node(g, band, i + 1, j + 1, cols, rows);
    if (!s00 || !s01 || !s10 || !s11) return std::nullopt;
    return std::array<double, 4>{*s00 * scale, *s01 * scale, *s10 * scale, *s11 * scale};
  }
  std::optional<double> bilinear(const grids::GridSet& g, std::size_t band, double scale = 1.0) const {
    const auto s = nodes(g, band, scale);
    if (!s) return std::nullopt;
    return w[0] * (*s)[0] + w[1] * (*s)[1] + w[2] * (*s)[2] + w[3] * (*s)[3];
  }
};

struct Sums {
  double east = 0;   // longitude (radians) for degree models, else metres
  double north = 0;  // latitude (radians) for degree models, else metres
  double up = 0;
};

// Skipped leaves the total alone and lets the evaluation go on. Failed ends it without a result,
// so a half-updated Sums is never used.
enum class Visit { Added, Skipped, Failed };

// (east, north) at each node turned into geocentric vectors at the node, combined, and turned back at
// the point: interpolation that stays correct where meridians converge.
std::optional<std::array<double, 2>> geocentric_bilinear(const Comp& c, const Cell& cell, double lat) {
  const auto e = cell.nodes(*c.grid, 0, 1.0);
  const auto n = cell.nodes(*c.grid, 1, 1.0);
  if (!e || !n) return std::nullopt;
  const grids::GridExtent& ext = c.grid->bands[0].extent;
  const double dl = ext.lon_inc * kDegToRad;
  const double dp = ext.lat_inc * kDegToRad;
  const double pj = ext.ll_lat * kDegToRad + static_cast<double>(cell.j) * dp;
  const std::array<double, 4> node_lat{pj, pj + dp, pj, pj + dp};
  // Longitudes are measured from the middle of the cell, as only differences matter for the turn
  // into vectors and back. Both arrays follow the weight order of Cell::w.
  const std::array<double, 4> node_lon{-dl / 2, -dl / 2, dl / 2, dl / 2};
  double x = 0, y = 0, z = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const double sp = std::sin(node_lat[k]), cp = std::cos(node_lat[k]);
    const double sl = std::sin(node_lon[k]), cl = std::cos(node_lon[k]);
    x += cell.w[k] * (-sl * (*e)[k] - sp * cl * (*n)[k]);
    y += cell.w[k] * (cl * (*e)[k] - sp * sl * (*n)[k]);
    z += cell.w[k] * (cp * (*n)[k]);
  }
  const double l = (cell.fx - 0.5) * dl;
  const double east = std::cos(l) * y - std::sin(l) * x;
  const double north = std::cos(lat) * z - std::sin(lat) * (std::cos(l) * x + std::sin(l) * y);
  return std::array<double, 2>{east, north};
}

// Works out one component's share: extent and time tests first, then the cell, then the bands its
// type needs. With this order, a component that does not apply at the point or time cannot fail
// the model because of its grid.
Visit add_component(const Defmodel& m, const Comp& c, double lon, double lat, double t, Sums& sums) {
  if (c.displacement_type == DisplacementType::None || !c.grid) return Visit::Skipped;
  const Extent& e = c.extent;
  if (lon < e.minx - kEps || lon > e.maxx + kEps || lat < e.miny - kEps || lat > e.maxy + kEps) return Visit::Skipped;
  const double u = time_factor(c.time_function, t);
  if (u == 0) return Visit::Skipped;

  const grids::GridSet& g = *c.grid;
  if (g.bands.empty()) return Visit::Failed;
  const grids::GridExtent& ext = g.bands[0].extent;
  const std::uint64_t cols = ext.cols();
  const std::uint64_t rows = ext.rows();
  if (cols < 2 || rows < 2) return Visit::Failed;
  const double lonc = std::clamp(lon, e.minx, e.maxx);
  const double latc = std::clamp(lat, e.miny, e.maxy);
  const double x = (lonc - ext.ll_lon * kDegToRad) / (ext.lon_inc * kDegToRad);
  const double y = (latc - ext.ll_lat * kDegToRad) / (ext.lat_inc * kDegToRad);
  const double dcols = static_cast<double>(cols);
  const double drows = static_cast<double>(rows);
  // x and y count cells from the grid's first node, so cols - 1 is the last valid x. The negated
  // comparisons also skip NaN.
  if (!(x >= -kEps) || !(y >= -kEps) || x + 1 >= dcols + kEps || y + 1 >= drows + kEps) return Visit::Skipped;

  Cell cell{};
  cell.cols = cols;
  cell.rows = rows;
  // A point on the last node has no cell beyond it and uses the one before: with 5 columns and x =
  // 4, i becomes 3 and fx 1, which puts the whole weight on column 4.
  cell.i = std::min(common::saturating_cast<std::uint64_t>(std::max(0.0, std::floor(x))), cols - 2);
  cell.j = std::min(common::saturating_cast<std::uint64_t>(std::max(0.0, std::floor(y))), rows - 2);
  cell.fx = x - static_cast<double>(cell.i);
  cell.fy = y - static_cast<double>(cell.j);
  cell.w = {(1 - cell.fx) * (1 - cell.fy), (1 - cell.fx) * cell.fy, cell.fx * (1 - cell.fy), cell.fx * cell.fy};

  const DisplacementType type = c.displacement_type;
  if (type == DisplacementType::Vertical || type == DisplacementType::ThreeD) {
    // A vertical component reads band 0 of a one-band grid and band 2 when there are three or
    // more. A 3D component without a band 2 fails later, in node.
    if (type == DisplacementType::Vertical && g.bands.size() == 2) return Visit::Failed;
    const std::size_t band = type == DisplacementType::Vertical && g.bands.size() == 1 ? 0 : 2;
    const auto up = cell.bilinear(g, band);
    if (!up) return Visit::Failed;
    sums.up += u * *up;
  }
  if (type == DisplacementType::Horizontal || type == DisplacementType::ThreeD) {
    if (m.is_unit_degree) {
      const auto east = cell.bilinear(g, 0, kDegToRad);
      const auto north = cell.bilinear(g, 1, kDegToRad);
      if (!east || !north) return Visit::Failed;
      sums.east += u * *east;
      sums.north += u * *north;
    } else if (c.interp == SpatialInterpolation::Bilinear) {
      const auto east = cell.bilinear(g, 0);
      const auto north = cell.bilinear(g, 1);
      if (!east || !north) return Visit::Failed;
      sums.north += u * *north;
      sums.east += u * *east;
    } else {
      const auto en = geocentric_bilinear(c, cell, lat);
      if (!en) return Visit::Failed;
      sums.north += u * (*en)[1];
      sums.east += u * (*en)[0];
    }
  }
  return Visit::Added;
}

// Metre offsets applied through geocentric space: the displaced point at height 0 turned back into
// longitude and latitude.
std::array<double, 2> geocentric_offset(const Defmodel& m, double l, double p, double east, double north) {
  const double sp = std::sin(p), cp = std::cos(p);
  const double sl = std::sin(l), cl = std::cos(l);
  const double nu = m.a / std::sqrt(1 - m.es * sp * sp);
  const double x = nu * cp * cl - east * sl - north * sp * cl;
  const double y = nu * cp * sl + east * cl - north * sp * sl;
  const double z = nu * (1 - m.es) * sp + north * cp;
  const double lon = std::atan2(y, x);
  const double r = std::sqrt(x * x + y * y);
  // This start is exact for a point at height 0. The displaced point lies slightly off the
  // surface, so the rounds below refine it, with r / cos(lat) standing for nu plus height. If no
  // step gets under 1e-13 radians, the tenth value is kept.
  double lat = std::atan2(z, (1 - m.es) * r);
  for (int round = 0; round < 10; ++round) {
    const double s = std::sin(lat);
    const double nuk = m.a / std::sqrt(1 - m.es * s * s);
    const double next = std::atan2(z, r * (1 - m.es * nuk / (r / std::cos(lat))));
    const bool done = std::fabs(next - lat) < 1e-13;
    lat = next;
    if (done) break;
  }
  return {lon, lat};
}

// Pulls a value lying less than 0.1 degree outside [lo - eps, hi + eps] onto the nearer edge.
std::optional<double> near_edge(double v, double lo, double hi) {
  // With an upper edge of 50 degrees, a latitude of 50.05 becomes 50 and one of 50.2 gives none.
  // NaN fails every comparison and gives none too.
  if (v >= lo - kEps && v <= hi + kEps) return v;
  if (v < lo && lo - v < kInverseMargin) return lo;
  if (v > hi && v - hi < kInverseMargin) return hi;
  return std::nullopt;
}

std::string components_debug(const std::vector<Comp>& comps) {
  std::string s = "[";
  for (std::size_t i = 0; i < comps.size(); ++i) {
    if (i) s += ", ";
    s += comps[i].debug();
  }
  return s + "]";
}

}  // namespace

std::optional<Coord3> defmodel_eval(const Defmodel& m, double lon_in, double lat_in, double z, double t,
                                    bool inverse) noexcept {
  if (!std::isfinite(lon_in) || !std::isfinite(lat_in)) return std::nullopt;
  // lon and lat say where the model is read; lon_in and lat_in stay untouched as the base for
  // added offsets. With an extent of 170 to 190 degrees, an input of -175 is read at 185, yet
  // adding offsets gives a longitude near -175.
  double lon = lon_in;
  double lat = lat_in;
  // Far-off longitudes are reduced first so the turn-by-turn wrap below stays short.
  if (std::fabs(lon) > 1e4) lon = std::remainder(lon, kTwoPi);
  while (lon < m.extent.minx - kEps) lon += kTwoPi;
  while (lon > m.extent.maxx + kEps) lon -= kTwoPi;
  if (inverse) {
    const auto l = near_edge(lon, m.extent.minx, m.extent.maxx);
    const auto p = near_edge(lat, m.extent.miny, m.extent.maxy);
    if (!l || !p) return std::nullopt;
    lon = *l;
    lat = *p;
  } else if (lon < m.extent.minx - kEps || lon > m.extent.maxx + kEps || lat < m.extent.miny - kEps ||
             lat > m.extent.maxy + kEps) {
    return std::nullopt;
  }
  if (!(t >= m.time_first) || !(t <= m.time_last)) return std::nullopt;

  Sums sums;
  for (const Comp& c : m.components) {
    if (add_component(m, c, lon, lat, t, sums) == Visit::Failed) return std::nullopt;
  }

  Coord3 out{lon_in, lat_in, z + sums.up};
  if (m.is_unit_degree) {
    out.x = lon_in + sums.east;
    out.y = lat_in + sums.north;
  } else if (m.is_addition) {
    // sqrt(w) / a is one over the prime-vertical radius, and a * w^1.5 / b^2 one over the meridian
    // radius; they turn metres into radians. On the equator w is 1, so with a = 6378137 one metre
    // east adds about 1.57e-7.
    const double s = std::sin(lat);
    const double w = 1 - m.es * s * s;
    out.x = lon_in + sums.east * std::sqrt(w) / (m.a * std::cos(lat));
    out.y = lat_in + sums.north * m.a * w * std::sqrt(w) / (m.b * m.b);
  } else {
    const auto ll = geocentric_offset(m, lon, lat, sums.east, sums.north);
    out.x = ll[0];
    out.y = ll[1];
  }
  if (!std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.z)) return std::nullopt;
  return out;
}

std::string Defmodel::fmt() const {
  return engine::DebugText("Defmodel")
      .field("a", a)
      .field("b", b)
      .field("es", es)
      .field("is_unit_degree", is_unit_degree)
      .field("is_addition", is_addition)
      .raw("extent", extent.debug())
      .field("time_first", time_first)
      .field("time_last", time_last)
      .raw("components", components_debug(components))
      .str();
}

engine::OpResult<Coord4> Defmodel::fwd4d(Coord4 c) const {
  // Tested first so that a missing time gets its own error kind; defmodel_eval would only give no
  // result.
  if (!std::isfinite(c.t)) return op_error(OpErrorKind::MissingTime);
  const auto r = defmodel_eval(*this, c.x, c.y, c.z, c.t, false);
  if (!r) return op_error(OpErrorKind::CoordTransfmGeneric);
  return Coord4{r->x, r->y, r->z, c.t};
}

// Searches for the point that the model moves onto c, subtracting the remaining miss from the
// estimate in each round. With a constant shift of 0.001 and a target of 0.5, round one corrects
// 0.5 to 0.499 and round two finds no miss and returns. Ten rounds without success, or one failed
// evaluation, give CoordTransfmGeneric.
engine::OpResult<Coord4> Defmodel::inv4d(Coord4 c) const {
  if (!std::isfinite(c.t)) return op_error(OpErrorKind::MissingTime);
  Coord3 est{c.x, c.y, c.z};
  for (int round = 0; round < 10; ++round) {
    const auto r = defmodel_eval(*this, est.x, est.y, est.z, c.t, true);
    if (!r) return op_error(OpErrorKind::CoordTransfmGeneric);
    const double dlon = r->x - c.x;
    const double dlat = r->y - c.y;
    const double dz = r->z - c.z;
    est.x -= dlon;
    est.y -= dlat;
    est.z -= dz;
    // The correction is applied before this test, so the returned estimate includes the last one.
    if (std::max(std::fabs(dlon), std::fabs(dlat)) < 1e-12 && std::fabs(dz) < 0.001) {
      return Coord4{est.x, est.y, est.z, c.t};
    }
  }
  return op_error(OpErrorKind::CoordTransfmGeneric);
}

}  // namespace meridra::transformations
