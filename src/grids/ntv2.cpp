#include "grids/ntv2.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string_view>

#include "common/ascii_case.hpp"
#include "common/quoted.hpp"
#include "grids/byte_order.hpp"
#include "grids/grid_file_error.hpp"
#include "grids/grid_input.hpp"
#include "grids/lazy_rows.hpp"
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

// The depth of each subgrid in the PARENT hierarchy (0 for a top-level one, whose PARENT is "NONE" or
// empty), or why the links make no hierarchy: a subgrid that names itself, a parent that is no subgrid of
// the file, links that run in a loop. A point inside a subgrid takes the finest subgrid's value, which a
// broken link would hand to a coarser one.
common::Result<std::vector<std::size_t>, std::string> depths(const std::vector<Subgrid>& subs) {
  constexpr std::size_t kTop = std::numeric_limits<std::size_t>::max();
  std::map<std::string, std::size_t> index_of;
  for (std::size_t i = 0; i < subs.size(); ++i) index_of.emplace(subs[i].name, i);
  std::vector<std::size_t> parent(subs.size(), kTop);
  for (std::size_t i = 0; i < subs.size(); ++i) {
    const Subgrid& s = subs[i];
    if (s.parent.empty() || is_none(s.parent)) continue;
    const std::string named = "its subgrid " + common::quoted(s.name);
    if (s.parent == s.name) return common::Err{named + " names itself as its parent (PARENT)"};
    const auto found = index_of.find(s.parent);
    if (found == index_of.end()) {
      return common::Err{named + " names the parent " + common::quoted(s.parent) + " (PARENT), which is none of its " +
                         std::to_string(subs.size()) + " subgrids"};
    }
    parent[i] = found->second;
  }
  // Each subgrid's depth is worked out once, on the walk up from the first subgrid below it.
  constexpr std::size_t kUnknown = kTop;
  std::vector<std::size_t> out(subs.size(), kUnknown);
  std::vector<bool> on_walk(subs.size(), false);
  std::vector<std::size_t> walk;
  for (std::size_t i = 0; i < subs.size(); ++i) {
    walk.clear();
    std::size_t at = i;
    for (; at != kTop && out[at] == kUnknown; at = parent[at]) {
      if (on_walk[at]) {
        std::string loop;
        for (auto k = std::find(walk.begin(), walk.end(), at); k != walk.end(); ++k) {
          loop += common::quoted(subs[*k].name) + " -> ";
        }
        return common::Err{"the PARENT links of its subgrids run in a loop: " + loop + common::quoted(subs[at].name)};
      }
      on_walk[at] = true;
      walk.push_back(at);
    }
    std::size_t depth = at == kTop ? 0 : out[at] + 1;
    for (auto k = walk.rbegin(); k != walk.rend(); ++k) {
      out[*k] = depth++;
      on_walk[*k] = false;
    }
  }
  return out;
}

// The file's rows run from the south, each from the east westward, 16 bytes a node (latitude shift,
// longitude shift positive west, two accuracies); the model wants rows from the north, columns from the
// west and longitude shifts positive east. Decodes the model's rows first .. first + count - 1, given the
// bytes of the file's rows rows - first - count .. rows - first - 1, into the two bands' rows.
void decode_rows(const std::uint8_t* bytes, std::uint64_t count, std::uint64_t cols, bool big, float* lat,
                 float* lon) {
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint8_t* node = bytes + (count - 1 - i) * cols * kNodeSize;
    for (std::uint64_t c = 0; c < cols; ++c, node += kNodeSize) {
      const std::uint64_t at = i * cols + (cols - 1 - c);
      lat[at] = load_f32(node, big);
      lon[at] = -load_f32(node + 4, big);
    }
  }
}

class Ntv2Rows final : public BlockSource {
 public:
  Ntv2Rows(std::shared_ptr<const FileSource> file, std::uint64_t nodes_at, std::uint64_t rows, std::uint64_t cols,
           bool big)
      : file_(std::move(file)), nodes_at_(nodes_at), rows_(rows), cols_(cols), big_(big) {}

  bool read_block(const NodeBlock& block, float* out) const override {
    const std::uint64_t first = block.first_row, count = block.rows;
    if (first + count > rows_ || block.first_col != 0 || block.cols != cols_) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count * cols_ * kNodeSize));
    if (!file_->read_at(nodes_at_ + (rows_ - first - count) * cols_ * kNodeSize, bytes)) return false;
    decode_rows(bytes.data(), count, cols_, big_, out, out + count * cols_);
    return true;
  }

 private:
  std::shared_ptr<const FileSource> file_;
  std::uint64_t nodes_at_, rows_, cols_;
  bool big_;
};

engine::OpResult<std::vector<GridSet>> read_ntv2_from(const GridInput& in, const std::string& path);

}  // namespace

bool begins_like_ntv2(std::span<const std::uint8_t> bytes) noexcept {
  return bytes.size() >= 8 && std::string_view(reinterpret_cast<const char*>(bytes.data()), 8) == "NUM_OREC";
}

engine::OpResult<std::vector<GridSet>> read_ntv2(std::span<const std::uint8_t> bytes, const std::string& path) {
  return read_ntv2_from(GridInput(bytes), path);
}

engine::OpResult<std::vector<GridSet>> open_ntv2(std::shared_ptr<const FileSource> file, const std::string& path) {
  return read_ntv2_from(GridInput(std::move(file)), path);
}

namespace {

engine::OpResult<std::vector<GridSet>> read_ntv2_from(const GridInput& in, const std::string& path) {
  using common::Err;
  auto misfit = [&](const std::string& why) { return Err{grid_file_error(path, "is not an NTv2 grid: " + why)}; };
  const std::uint64_t len = in.size();
  if (len < 2 * kHeaderSize) {
    return misfit("it has " + std::to_string(len) + " bytes, fewer than the overview and one subgrid header (352)");
  }
  std::uint8_t overview[kHeaderSize];
  if (!in.read(0, overview)) return misfit("its overview header could not be read");
  const std::uint8_t* b = overview;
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
  subs.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(num_file, (len - kHeaderSize) / kHeaderSize)));
  std::uint64_t g = kHeaderSize;
  std::uint8_t header[kHeaderSize];
  for (std::uint32_t k = 0; k < num_file; ++k) {
    const std::string which = "subgrid " + std::to_string(k + 1) + " of " + std::to_string(num_file);
    if (g > len || len - g < kHeaderSize) return misfit("the file ends before the header of its " + which);
    if (!in.read(g, header)) return misfit("the header of its " + which + " could not be read");
    const std::uint8_t* h = header;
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

    GridBand lat_band{e, {}, {}};
    GridBand lon_band{e, {}, {}};
    if (in.file() != nullptr) {
      auto nodes = std::make_shared<const LazyRows>(
          rows, cols, 2, std::make_unique<Ntv2Rows>(in.file(), g + kHeaderSize, rows, cols, big));
      lat_band.lazy = nodes;
      lon_band.lazy = std::move(nodes);
      lon_band.lazy_band = 1;
    } else {
      std::vector<std::uint8_t> unused;  // bytes in memory are viewed where they are
      const auto nodes = in.view(g + kHeaderSize, node_bytes, unused);
      if (!nodes) return misfit("the nodes of its " + which + " could not be read");
      lat_band.values.resize(static_cast<std::size_t>(gs_count));
      lon_band.values.resize(static_cast<std::size_t>(gs_count));
      decode_rows(nodes->data(), rows, cols, big, lat_band.values.data(), lon_band.values.data());
    }
    sub.set.bands.push_back(std::move(lat_band));
    sub.set.bands.push_back(std::move(lon_band));
    sub.set.source = source::NTv2{path, sub.name};
    subs.push_back(std::move(sub));
    g += kHeaderSize + node_bytes;
  }

  common::Result<std::vector<std::size_t>, std::string> depth = depths(subs);
  if (!depth.ok()) return misfit(depth.error());
  std::vector<GridSet> sets;
  sets.reserve(subs.size());
  for (Subgrid& sub : subs) sets.push_back(std::move(sub.set));
  return deepest_first(std::move(sets), *depth);
}

}  // namespace

}  // namespace meridra::grids
