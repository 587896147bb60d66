#include "grids/gtx.hpp"

#include <cmath>
#include <limits>

#include "grids/byte_order.hpp"

namespace meridra::grids {

engine::OpResult<GridSet> read_gtx(std::span<const std::uint8_t> bytes, const std::string& path) {
  using common::Err;
  const engine::OpError invalid(engine::OpErrorKind::FileNotFoundOrInvalid);
  if (bytes.size() < 44) return Err{invalid};
  const std::uint8_t* b = bytes.data();
  const double south = load_f64(b, true), west = load_f64(b + 8, true);
  const double dlat = load_f64(b + 16, true), dlon = load_f64(b + 24, true);
  for (double v : {south, west, dlat, dlon}) {
    if (!std::isfinite(v)) return Err{invalid};
  }
  const auto rows = static_cast<std::int32_t>(load_u32(b + 32, true));
  const auto cols = static_cast<std::int32_t>(load_u32(b + 36, true));
  if (rows <= 0 || cols <= 0 || !(dlat > 0) || !(dlon > 0) || std::fabs(south) > 90 || std::fabs(west) > 360) {
    return Err{invalid};
  }
  const std::uint64_t count = static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(cols);
  if ((bytes.size() - 40) / 4 < count) return Err{invalid};

  GridBand band;
  band.extent = GridExtent{south, west, south + dlat * (rows - 1), west + dlon * (cols - 1), dlat, dlon};
  band.values.resize(static_cast<std::size_t>(count));
  const std::uint8_t* p = b + 40;
  for (std::int32_t r = 0; r < rows; ++r) {
    float* row = band.values.data() + static_cast<std::size_t>(rows - 1 - r) * static_cast<std::size_t>(cols);
    for (std::int32_t c = 0; c < cols; ++c, p += 4) {
      float v = load_f32(p, true);
      // No-data markers: magnitudes beyond 1000 and the customary -88.8888, tested in single precision.
      if (std::fabs(v) > 1000.0f || std::fabs(v + 88.8888f) < 0.0001f) v = std::numeric_limits<float>::quiet_NaN();
      row[c] = v;
    }
  }
  GridSet set;
  set.bands.push_back(std::move(band));
  set.source = source::Gtx{path};
  return set;
}

}  // namespace meridra::grids
