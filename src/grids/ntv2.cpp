#include "grids/ntv2.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "common/ascii_case.hpp"
#include "grids/byte_order.hpp"
#include "grids/record_text.hpp"
#include "grids/subgrid_order.hpp"

namespace meridra::grids {

namespace {

using engine::OpError;
using engine::OpErrorKind;

constexpr std::size_t kHeaderSize = 176;
constexpr std::size_t kNodeSize = 16;
constexpr double kMaxIntervals = 1e8;

OpError invalid() { return OpError(OpErrorKind::FileNotFoundOrInvalid); }

struct Subgrid {
  std::string name;
  std::string parent;
  GridSet set;
};

bool is_none(const std::string& s) {
  return common::equals_ignore_ascii_case(s, "none");
}

// Depth in the PARENT hierarchy, capped at the number of subgrids so that a cycle ends.
std::vector<std::size_t> depths(const std::vector<Subgrid>& subs) {
  std::map<std::string, std::string> parent_of;
  for (const auto& s : subs) parent_of[s.name] = s.parent;
  std::vector<std::size_t> out;
  out.reserve(subs.size());
  for (const auto& s : subs) {
    std::size_t depth = 0;
    std::string parent = parent_of[s.name];
    while (!parent.empty() && !is_none(parent)) {
      auto it = parent_of.find(parent);
      if (it == parent_of.end()) break;
      ++depth;
      if (depth >= subs.size()) break;
      parent = it->second;
    }
    out.push_back(depth);
  }
  return out;
}

}  // namespace

engine::OpResult<std::vector<GridSet>> read_ntv2(std::span<const std::uint8_t> bytes, const std::string& path) {
  using common::Err;
  const std::size_t len = bytes.size();
  if (len < 2 * kHeaderSize) return Err{invalid()};
  const std::uint8_t* b = bytes.data();
  const bool big = b[8] == 0 && b[11] == 11;
  if (std::string_view(reinterpret_cast<const char*>(b + 56), 7) != "SECONDS") return Err{invalid()};
  const std::uint32_t num_file = load_u32(b + 40, big);
  if (num_file == 0) return Err{invalid()};

  std::vector<Subgrid> subs;
  // A damaged header may declare far more subgrids than the file can hold: reserve only what fits.
  subs.reserve(std::min<std::size_t>(num_file, (len - kHeaderSize) / kHeaderSize));
  std::size_t g = kHeaderSize;
  for (std::uint32_t k = 0; k < num_file; ++k) {
    if (g > len || len - g < kHeaderSize) return Err{invalid()};
    const std::uint8_t* h = b + g;
    Subgrid sub;
    sub.name = record_text(h + 8);
    sub.parent = record_text(h + 24);
    const double s_lat = load_f64(h + 72, big), n_lat = load_f64(h + 88, big);
    const double e_long = load_f64(h + 104, big), w_long = load_f64(h + 120, big);
    const double lat_inc = load_f64(h + 136, big), long_inc = load_f64(h + 152, big);
    const auto gs_count = static_cast<std::int32_t>(load_u32(h + 168, big));
    for (double v : {s_lat, n_lat, e_long, w_long, lat_inc, long_inc}) {
      if (!std::isfinite(v)) return Err{invalid()};
    }
    if (gs_count < 0) return Err{invalid()};

    GridExtent e;
    e.ll_lat = s_lat / 3600;
    e.ll_lon = w_long / -3600;
    e.ur_lat = n_lat / 3600;
    e.ur_lon = e_long / -3600;
    e.lat_inc = lat_inc / 3600;
    e.lon_inc = long_inc / 3600;
    if (!(e.ur_lat > e.ll_lat) || !(e.ur_lon > e.ll_lon) || !(e.lat_inc > 0) || !(e.lon_inc > 0)) {
      return Err{invalid()};
    }
    const double col_iv = std::round((e.ur_lon - e.ll_lon) / e.lon_inc);
    const double row_iv = std::round((e.ur_lat - e.ll_lat) / e.lat_inc);
    for (double v : {col_iv, row_iv}) {
      if (!std::isfinite(v) || v < 0 || v > kMaxIntervals) return Err{invalid()};
    }
    const auto cols = static_cast<std::uint64_t>(col_iv) + 1;
    const auto rows = static_cast<std::uint64_t>(row_iv) + 1;
    // Both are at most 1e8 + 1, so the product fits in 64 bits.
    if (rows * cols != static_cast<std::uint64_t>(gs_count)) return Err{invalid()};
    const std::uint64_t node_bytes = kNodeSize * static_cast<std::uint64_t>(gs_count);
    if (node_bytes > len - g - kHeaderSize) return Err{invalid()};

    GridBand lat_band{e, std::vector<float>(static_cast<std::size_t>(gs_count)), {}};
    GridBand lon_band{e, std::vector<float>(static_cast<std::size_t>(gs_count)), {}};
    // File nodes run from the south row northward, each row from the east westward; the model wants
    // rows from the north and columns from the west.
    const std::uint8_t* node = h + kHeaderSize;
    for (std::uint64_t r = 0; r < rows; ++r) {
      for (std::uint64_t c = 0; c < cols; ++c, node += kNodeSize) {
        const std::size_t idx = static_cast<std::size_t>((rows - 1 - r) * cols + (cols - 1 - c));
        lat_band.values[idx] = load_f32(node, big);
        lon_band.values[idx] = -load_f32(node + 4, big);  // stored positive west
      }
    }
    sub.set.bands.push_back(std::move(lat_band));
    sub.set.bands.push_back(std::move(lon_band));
    sub.set.source = source::NTv2{path, sub.name};
    subs.push_back(std::move(sub));
    g += kHeaderSize + static_cast<std::size_t>(node_bytes);
  }

  const std::vector<std::size_t> depth = depths(subs);
  std::vector<GridSet> sets;
  sets.reserve(subs.size());
  for (Subgrid& sub : subs) sets.push_back(std::move(sub.set));
  return deepest_first(std::move(sets), depth);
}

}  // namespace meridra::grids
