// The in-memory grid model every grid reader produces: a grid set of bands of 32-bit samples on a regular
// latitude/longitude lattice (degrees), with what each band means and where the data came from, and its
// bilinear and biquadratic sampling. Grid sets are immutable after construction and may be sampled from
// many threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace meridra::grids {

// The lattice runs from node to node: the corners are the corner nodes, not the outer cell edges.
struct GridExtent {
  double ll_lat = 0;
  double ll_lon = 0;
  double ur_lat = 0;
  double ur_lon = 0;
  double lat_inc = 0;
  double lon_inc = 0;

  // round(span / inc) + 1, rounding half away from zero; 0 for NaN, infinite or negative quotients,
  // saturating at the largest unsigned 64-bit value.
  std::uint64_t cols() const noexcept;
  std::uint64_t rows() const noexcept;
  // Global in longitude: (ur_lon - ll_lon) + lon_inc >= 359.9999999.
  bool is_global() const noexcept;
  // ll_lon + cols x lon_inc for a global grid (where the first column repeats), else ur_lon.
  double east_limit() const noexcept;

  std::string debug() const;
  bool operator==(const GridExtent&) const = default;
};

enum class BandRole : std::uint8_t { LatitudeOffset, LongitudeOffset, GeoidUndulation, VerticalOffset, Unknown };
enum class BandUnit : std::uint8_t { ArcSecond, Degree, Radian, Metre, Unknown };
enum class BandPositive : std::uint8_t { East, West, Up, Unknown };

struct BandSemantics {
  BandRole role = BandRole::Unknown;
  BandUnit unit = BandUnit::Unknown;
  BandPositive positive = BandPositive::Unknown;
  std::string debug() const;
  bool operator==(const BandSemantics&) const = default;
};

class LazyRows;

// One band: rows x cols values, row 0 the northern row, column 0 the western column; NaN or infinity
// marks a node without data.
struct GridBand {
  GridExtent extent;
  std::vector<float> values;
  BandSemantics semantics;
  // A band read from a file keeps its nodes there until they are sampled: band `lazy_band` of `lazy`,
  // shared by the copies of the band. `values` is then empty.
  std::shared_ptr<const LazyRows> lazy;
  std::size_t lazy_band = 0;

  // The number of values the band holds (rows x cols for a band read from a file).
  std::uint64_t node_count() const noexcept;

  // Bilinear value at (lat, lon) in degrees; none outside the band or next to a node without data.
  std::optional<double> sample(double lat, double lon) const noexcept;
};

namespace source {
struct NTv2 { std::string path; std::string sub_grid; bool operator==(const NTv2&) const = default; };
struct Gtx { std::string path; bool operator==(const Gtx&) const = default; };
struct NgsBin { std::string path; bool operator==(const NgsBin&) const = default; };
struct Ctable2 { std::string path; bool operator==(const Ctable2&) const = default; };
struct GeoTiff { std::string path; bool operator==(const GeoTiff&) const = default; };
struct Memory { bool operator==(const Memory&) const = default; };
}  // namespace source

using GridSource =
    std::variant<source::NTv2, source::Gtx, source::NgsBin, source::Ctable2, source::GeoTiff, source::Memory>;

enum class InterpolationMethod : std::uint8_t { Bilinear, Biquadratic };

struct GridSet {
  std::vector<GridBand> bands;
  GridSource source = source::Memory{};

  // One bilinear value per band, or none (no bands, outside the first band, or any band without value).
  std::optional<std::vector<double>> sample(double lat, double lon) const;
  std::optional<std::vector<double>> sample_with(InterpolationMethod method, double lat, double lon) const;

  std::string debug() const;
};

const char* band_role_name(BandRole r) noexcept;
const char* band_unit_name(BandUnit u) noexcept;
const char* band_positive_name(BandPositive p) noexcept;
std::string grid_source_debug(const GridSource& s);

}  // namespace meridra::grids
