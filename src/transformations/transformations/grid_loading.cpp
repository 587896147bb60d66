#include "transformations/transformations/grid_loading.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "common/quoted.hpp"
#include "common/unicode.hpp"
#include "engine/core/debug_text.hpp"
#include "grids/geotiff/geotiff.hpp"
#include "grids/search_path.hpp"

namespace meridra::transformations {

namespace {

using engine::OpErrorKind;
using grids::BandRole;
using grids::BandUnit;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const noexcept { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string HShiftPlan::debug() const {
  return engine::DebugText("HShiftPlan")
      .field("idx_lat", static_cast<long long>(idx_lat))
      .field("idx_long", static_cast<long long>(idx_long))
      .field("conv_factor_to_rad", conv_factor_to_rad)
      .field("positive_east", positive_east)
      .str();
}

std::vector<GridListEntry> split_grid_list(std::string_view list) {
  std::vector<GridListEntry> out;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view entry = common::trim_unicode_whitespace(list.substr(start, end - start));
    start = end + 1;
    if (entry.empty()) continue;
    bool optional = false;
    if (entry.front() == '@') {
      optional = true;
      entry = common::trim_unicode_whitespace(entry.substr(1));
      if (entry.empty()) continue;
    }
    out.push_back(GridListEntry{std::string(entry), optional});
  }
  return out;
}

std::optional<engine::FileBytes> read_regular_file(const std::string& path) {
  // Opened without blocking so that a FIFO cannot stall the open; the type and size are then checked on
  // the open descriptor, so the file cannot be swapped between the check and the read.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > kMaxGridFileBytes) return std::nullopt;
  engine::FileBytes bytes(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;  // the file shrank while being read: keep what is there
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

engine::OpResult<engine::FileBytes> read_grid_bytes(const engine::FileProvider* provider, const std::string& name) {
  if (provider != nullptr) {
    if (auto bytes = provider->get(name)) return std::move(*bytes);
  }
  const std::vector<std::string> directories = grids::grid_search_paths();
  if (!name.empty()) {
    for (const std::string& dir : directories) {
      const std::filesystem::path full = std::filesystem::path(dir) / name;  // an absolute name replaces dir
      if (auto bytes = read_regular_file(full.string())) return std::move(*bytes);
    }
  }
  // The name and where it was looked for, so that the user knows which file to put where.
  std::string why = "was not found as a readable regular file on the grid search path (PROJ_DATA, PROJ_LIB)";
  if (directories.empty()) {
    why = "was not looked for: no grid search directory is set (PROJ_DATA, PROJ_LIB)";
  } else if (std::filesystem::path(name).is_absolute()) {
    why = "is no readable regular file";
  }
  return common::Err{
      engine::OpError{OpErrorKind::FileNotFoundOrInvalid, "grid file " + common::quoted(name) + " " + why}};
}

engine::OpResult<std::vector<GridFile>> load_grid_list(const engine::FileProvider* provider, std::string_view list) {
  std::vector<GridFile> files;
  for (GridListEntry& entry : split_grid_list(list)) {
    auto bytes = read_grid_bytes(provider, entry.name);
    if (!bytes.ok()) {
      if (entry.optional) continue;
      return common::Err{bytes.error()};
    }
    files.push_back(GridFile{std::move(entry.name), std::move(bytes.value())});
  }
  return files;
}

bool is_geotiff(const engine::FileBytes& b) noexcept {
  if (b.size() < 4) return false;
  return (b[0] == 0x49 && b[1] == 0x49 && b[2] == 0x2A && b[3] == 0x00) ||
         (b[0] == 0x4D && b[1] == 0x4D && b[2] == 0x00 && b[3] == 0x2A);
}

engine::OpResult<std::vector<grids::GridSet>> load_geotiff_grid_sets(std::span<const GridFile> files,
                                                                     GeoTiffStep step) {
  std::vector<grids::GridSet> out;
  for (const GridFile& f : files) {
    MERIDRA_TRY(auto sets, grids::read_geotiff_subgrids(f.bytes, f.name));
    for (grids::GridSet& s : sets) {
      if (step == GeoTiffStep::ReduceToVertical) {
        MERIDRA_TRY(auto reduced, reduce_to_vertical_band(std::move(s)));
        out.push_back(std::move(reduced));
      } else {
        out.push_back(std::move(s));
      }
    }
  }
  return out;
}

std::optional<HShiftPlan> horizontal_shift_plan(const grids::GridSet& set) {
  if (set.bands.size() < 2) return std::nullopt;
  HShiftPlan plan;
  bool lat_found = false, long_found = false, other_role = false;
  for (std::size_t i = 0; i < set.bands.size(); ++i) {
    switch (set.bands[i].semantics.role) {
      case BandRole::LatitudeOffset:
        plan.idx_lat = i;
        lat_found = true;
        break;
      case BandRole::LongitudeOffset:
        plan.idx_long = i;
        long_found = true;
        break;
      case BandRole::GeoidUndulation:
      case BandRole::VerticalOffset:
        other_role = true;
        break;
      case BandRole::Unknown:
        break;
    }
  }
  const bool both = lat_found && long_found;
  const bool neither_plain = !lat_found && !long_found && !other_role;
  if (!both && !neither_plain) return std::nullopt;
  switch (set.bands[plan.idx_lat].semantics.unit) {
    case BandUnit::ArcSecond:
    case BandUnit::Unknown:
      plan.conv_factor_to_rad = kArcSecToRad;
      break;
    case BandUnit::Degree:
      plan.conv_factor_to_rad = kDegToRad;
      break;
    case BandUnit::Radian:
      plan.conv_factor_to_rad = 1.0;
      break;
    case BandUnit::Metre:
      return std::nullopt;
  }
  plan.positive_east = set.bands[plan.idx_long].semantics.positive != grids::BandPositive::West;
  return plan;
}

engine::Coord2 planned_shift(const std::optional<HShiftPlan>& plan, const std::vector<double>& v) noexcept {
  if (!plan) return engine::Coord2{value_or_zero(v, 1) * kArcSecToRad, value_or_zero(v, 0) * kArcSecToRad};
  const double dlon = value_or_zero(v, plan->idx_long) * plan->conv_factor_to_rad;
  return engine::Coord2{plan->positive_east ? dlon : -dlon, value_or_zero(v, plan->idx_lat) * plan->conv_factor_to_rad};
}

engine::OpResult<grids::GridSet> reduce_to_vertical_band(grids::GridSet set) {
  if (set.bands.empty()) return common::Err{engine::OpError{OpErrorKind::FileNotFoundOrInvalid}};
  for (std::size_t i = 0; i < set.bands.size(); ++i) {
    const BandRole r = set.bands[i].semantics.role;
    if (r == BandRole::GeoidUndulation || r == BandRole::VerticalOffset) {
      if (i != 0) std::swap(set.bands[0], set.bands[i]);
      break;
    }
  }
  set.bands.resize(1);
  return set;
}

std::optional<GridHit> find_grid_sample(const std::vector<grids::GridSet>& sets, double lat, double lon,
                                        grids::InterpolationMethod method) {
  for (const grids::GridSet& s : sets) {
    auto v = method == grids::InterpolationMethod::Bilinear ? s.sample(lat, lon) : s.sample_with(method, lat, lon);
    if (v) return GridHit{&s, std::move(*v)};
  }
  return std::nullopt;
}

std::string grid_sets_debug(const std::vector<grids::GridSet>& sets) {
  std::string out = "[";
  for (std::size_t i = 0; i < sets.size(); ++i) {
    if (i > 0) out += ", ";
    out += sets[i].debug();
  }
  return out + "]";
}

}  // namespace meridra::transformations
