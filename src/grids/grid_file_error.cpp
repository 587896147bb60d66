/*
 * Words the errors for grid files whose header does not fit: one function wraps a reason into an
 * error that names the path, the others turn numbers, node counts and a mismatched extent into
 * text for it.
 */
#include "grids/grid_file_error.hpp"

#include <cmath>

#include "common/numbers.hpp"

namespace meridra::grids {

engine::OpError grid_file_error(const std::string& path, std::string_view what, engine::OpErrorKind kind) {
  return engine::OpError(kind, "grid file \"" + path + "\" " + std::string(what));
}

std::string header_number_text(double v) {
  const double m = std::fabs(v);
  // Zero needs its own test because it lies below 1e-4, and NaN and infinity leave here too.
  // 9999999 stays plain, while 1e7 goes on to the scientific form.
  if (!std::isfinite(v) || m == 0 || (m >= 1e-4 && m < 1e7)) return common::format_shortest(v);
  return common::format_scientific(v, 6);
}

std::string node_count_text(std::uint64_t rows, std::uint64_t cols) {
  return std::to_string(rows) + " x " + std::to_string(cols) + " nodes";
}

std::optional<std::string> extent_count_misfit(const GridExtent& extent, std::uint64_t rows, std::uint64_t cols) {
  // The extent recounts its nodes from its corners: equal corner latitudes give 0 / inc + 1 = 1
  // row, so a header of 3 rows fails here.
  if (extent.rows() == rows && extent.cols() == cols) return std::nullopt;
  return "its spacings of " + header_number_text(extent.lat_inc) + " (latitude) and " +
         header_number_text(extent.lon_inc) + " (longitude) degrees are too small for its " +
         node_count_text(rows, cols) + ": its corner nodes come out " +
         header_number_text(extent.ur_lat - extent.ll_lat) + " and " +
         header_number_text(extent.ur_lon - extent.ll_lon) + " degrees apart, which hold " +
         node_count_text(extent.rows(), extent.cols());
}

}  // namespace meridra::grids
