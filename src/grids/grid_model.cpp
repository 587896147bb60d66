/*
 * Derives a lattice's node counts and eastern limit from its corners and spacings, and renders the
 * model as debug text. Counts are computed afresh at each call, so they follow the extent's
 * fields. The debug functions nest: a set prints its bands, each with extent and semantics, then
 * its source.
 */
#include "grids/grid_model.hpp"

#include <cmath>
#include <limits>

#include "common/numbers.hpp"
#include "grids/lazy_rows.hpp"

namespace meridra::grids {

namespace {

// Nodes are one more than the steps between them: a span of 1 at spacing 0.25 gives 4 steps and 5
// nodes. Rounding absorbs a quotient such as 3.9999999, and a zero spacing gives infinity or NaN,
// hence 0 nodes.
std::uint64_t node_count(double span, double inc) noexcept {
  const double q = std::round(span / inc);  // half away from zero
  if (std::isnan(q) || std::isinf(q) || q < 0) return 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // Converting a double of 2^64 or more to a 64-bit integer is undefined, so this test has to
  // precede the cast.
  if (q >= 18446744073709551616.0) return kMax;
  const auto n = static_cast<std::uint64_t>(q);
  return n == kMax ? kMax : n + 1;
}

std::string num(double v) { return common::format_shortest_point(v); }

}  // namespace

std::uint64_t GridExtent::cols() const noexcept { return node_count(ur_lon - ll_lon, lon_inc); }
std::uint64_t GridExtent::rows() const noexcept { return node_count(ur_lat - ll_lat, lat_inc); }
// The extent ends at the last node, so one spacing is added to close the turn: -180 to 179.75 at
// 0.25 gives 359.75 + 0.25 = 360. The limit just under 360 leaves room for rounding.
bool GridExtent::is_global() const noexcept { return (ur_lon - ll_lon) + lon_inc >= 359.9999999; }
double GridExtent::east_limit() const noexcept {
  // With -180 to 179.75 at 0.25, 1440 columns carry the limit to 180, so the gap between the last
  // column and the first counts as inside.
  return is_global() ? ll_lon + static_cast<double>(cols()) * lon_inc : ur_lon;
}

std::uint64_t GridBand::node_count() const noexcept {
  // A lazy band keeps its values vector empty, so the vector's size would give 0 for it.
  return lazy != nullptr ? lazy->rows() * lazy->cols() : values.size();
}

std::string GridExtent::debug() const {
  return "GridExtent { ll_lat: " + num(ll_lat) + ", ll_lon: " + num(ll_lon) + ", ur_lat: " + num(ur_lat) +
         ", ur_lon: " + num(ur_lon) + ", lat_inc: " + num(lat_inc) + ", lon_inc: " + num(lon_inc) + " }";
}

const char* band_role_name(BandRole r) noexcept {
  switch (r) {
    case BandRole::LatitudeOffset: return "LatitudeOffset";
    case BandRole::LongitudeOffset: return "LongitudeOffset";
    case BandRole::GeoidUndulation: return "GeoidUndulation";
    case BandRole::VerticalOffset: return "VerticalOffset";
    case BandRole::Unknown: return "Unknown";
  }
  // Reached only by a value outside the enumerators. Without a default label, compilers can warn
  // when a new enumerator lacks a case.
  return "Unknown";
}

const char* band_unit_name(BandUnit u) noexcept {
  switch (u) {
    case BandUnit::ArcSecond: return "ArcSecond";
    case BandUnit::Degree: return "Degree";
    case BandUnit::Radian: return "Radian";
    case BandUnit::Metre: return "Metre";
    case BandUnit::Unknown: return "Unknown";
  }
  return "Unknown";
}

const char* band_positive_name(BandPositive p) noexcept {
  switch (p) {
    case BandPositive::East: return "East";
    case BandPositive::West: return "West";
    case BandPositive::Up: return "Up";
    case BandPositive::Unknown: return "Unknown";
  }
  return "Unknown";
}

std::string BandSemantics::debug() const {
  return std::string("BandSemantics { role: ") + band_role_name(role) + ", unit: " + band_unit_name(unit) +
         ", positive: " + band_positive_name(positive) + " }";
}

std::string grid_source_debug(const GridSource& s) {
  struct V {
    std::string operator()(const source::NTv2& n) const {
      return "NTv2 { path: \"" + n.path + "\", sub_grid: \"" + n.sub_grid + "\" }";
    }
    std::string operator()(const source::Gtx& g) const { return "Gtx { path: \"" + g.path + "\" }"; }
    std::string operator()(const source::NgsBin& g) const { return "NgsBin { path: \"" + g.path + "\" }"; }
    std::string operator()(const source::Ctable2& c) const { return "Ctable2 { path: \"" + c.path + "\" }"; }
    std::string operator()(const source::GeoTiff& g) const { return "GeoTiff { path: \"" + g.path + "\" }"; }
    std::string operator()(const source::Memory&) const { return "Memory"; }
  };
  // The visit compiles only if V accepts every alternative, so a new source type needs its own
  // overload above.
  return std::visit(V{}, s);
}

std::string GridSet::debug() const {
  std::string out = "GridSet { bands: [";
  for (std::size_t i = 0; i < bands.size(); ++i) {
    if (i > 0) out += ", ";
    out += "GridBand { extent: " + bands[i].extent.debug() + ", values: [" + std::to_string(bands[i].node_count()) +
           " values], semantics: " + bands[i].semantics.debug() + " }";
  }
  return out + "], source: " + grid_source_debug(source) + " }";
}

}  // namespace meridra::grids
