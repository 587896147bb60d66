#include "grids/ntv2.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string_view>

#include "common/ascii_case.hpp"
#include "grids/byte_order.hpp"
#include "grids/grid_file_error.hpp"
#include "grids/record_text.hpp"
#include "grids/subgrid_order.hpp"

namespace meridra::grids {

namespace {

constexpr std::size_t kHeaderSize = 176;
constexpr std::size_t kNodeSize = 16;
constexpr std::uint32_t kOverviewRecords = 11;
constexpr double kMaxIntervals = 1e8;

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

bool begins_like_ntv2(std::span<const std::uint8_t> bytes) noexcept {
  return bytes.size() >= 8 && std::string_view(reinterpret_cast<const char*>(bytes.data()), 8) == "NUM_OREC";
}

engine::OpResult<std::vector<GridSet>> read_ntv2(std::span<const std::uint8_t> bytes, const std::string& path) {
  using common::Err;
  auto misfit = [&](const std::string& why) { return Err{grid_file_error(path, "is not an NTv2 grid: " + why)}; };
  const std::size_t len = bytes.size();
  if (len < 2 * kHeaderSize) {
    return misfit("it has " + std::to_string(len) + " bytes, fewer than the overview and one subgrid header (352)");
  }
  const std::uint8_t* b = bytes.data();
  // NUM_OREC is 11 in every NTv2 file, and so tells the byte order; the older NTv1 layout has 12 records
  // and 8-byte shifts, which read as NTv2 would be taken from the wrong places.
  const std::uint32_t records_le = load_u32(b + 8, false), records_be = load_u32(b + 8, true);
  if (records_le != kOverviewRecords && records_be != kOverviewRecords) {
    return misfit("its overview header declares " + std::to_string(std::min(records_le, records_be)) +
                  " records (NUM_OREC, bytes 8 to 11) where an NTv2 file has 11");
  }
  const bool big = records_be == kOverviewRecords;
  if (std::string_view(reinterpret_cast<const char*>(b + 56), 7) != "SECONDS") {
    return misfit("its shifts are not in SECONDS (GS_TYPE, bytes 56 to 62)");
  }
  const std::uint32_t num_file = load_u32(b + 40, big);
  if (num_file == 0) return misfit("it declares no subgrid (NUM_FILE is 0)");

  std::vector<Subgrid> subs;
  // A damaged header may declare far more subgrids than the file can hold: reserve only what fits.
  subs.reserve(std::min<std::size_t>(num_file, (len - kHeaderSize) / kHeaderSize));
  std::size_t g = kHeaderSize;
  for (std::uint32_t k = 0; k < num_file; ++k) {
    const std::string which = "subgrid " + std::to_string(k + 1) + " of " + std::to_string(num_file);
    if (g > len || len - g < kHeaderSize) return misfit("the file ends before the header of its " + which);
    const std::uint8_t* h = b + g;
    Subgrid sub;
    sub.name = record_text(h + 8);
    sub.parent = record_text(h + 24);
    const double s_lat = load_f64(h + 72, big), n_lat = load_f64(h + 88, big);
    const double e_long = load_f64(h + 104, big), w_long = load_f64(h + 120, big);
    const double lat_inc = load_f64(h + 136, big), long_inc = load_f64(h + 152, big);
    const auto gs_count = static_cast<std::int32_t>(load_u32(h + 168, big));
    bool finite = true;
    for (double v : {s_lat, n_lat, e_long, w_long, lat_inc, long_inc}) finite = finite && std::isfinite(v);

    GridExtent e;
    e.ll_lat = s_lat / 3600;
    e.ll_lon = w_long / -3600;
    e.ur_lat = n_lat / 3600;
    e.ur_lon = e_long / -3600;
    e.lat_inc = lat_inc / 3600;
    e.lon_inc = long_inc / 3600;
    const double col_iv = std::round((e.ur_lon - e.ll_lon) / e.lon_inc);
    const double row_iv = std::round((e.ur_lat - e.ll_lat) / e.lat_inc);
    bool counts = true;
    for (double v : {col_iv, row_iv}) counts = counts && std::isfinite(v) && v >= 0 && v <= kMaxIntervals;
    if (!finite || gs_count < 0 || !(e.ur_lat > e.ll_lat) || !(e.ur_lon > e.ll_lon) || !(e.lat_inc > 0) ||
        !(e.lon_inc > 0) || !counts) {
      return misfit("the header of its " + which + " is not that of a grid of latitude and longitude");
    }
    const auto cols = static_cast<std::uint64_t>(col_iv) + 1;
    const auto rows = static_cast<std::uint64_t>(row_iv) + 1;
    // Both are at most 1e8 + 1, so the product fits in 64 bits.
    if (rows * cols != static_cast<std::uint64_t>(gs_count)) {
      return misfit("its " + which + " declares " + std::to_string(gs_count) + " nodes (GS_COUNT) where its extent "
                    "and spacings give " + node_count_text(rows, cols));
    }
    const std::uint64_t node_bytes = kNodeSize * static_cast<std::uint64_t>(gs_count);
    if (node_bytes > len - g - kHeaderSize) {
      return misfit("its " + which + " declares " + std::to_string(gs_count) + " nodes of 16 bytes, more than the " +
                    std::to_string(len - g - kHeaderSize) + " bytes that follow its header");
    }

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
