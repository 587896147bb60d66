#include "db/lookup_order.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "db/crs_lookups.hpp"

namespace meridra::db {

int compare_accuracy(const std::optional<double>& a, const std::optional<double>& b) noexcept {
  if (a && b) {
    if (*a < *b) return -1;
    if (*b < *a) return 1;
    return 0;  // equal, or a NaN on either side
  }
  if (a) return -1;
  if (b) return 1;
  return 0;
}

double extent_area_key(const CrsDatabase& db, const std::optional<std::string>& extent_code) {
  constexpr double kNoBox = std::numeric_limits<double>::max();
  if (!extent_code) return kNoBox;
  engine::OpResult<std::optional<crs::DbBbox>> box = query_extent_bbox(db, "EPSG", *extent_code);
  if (!box.ok() || !box->has_value()) return kNoBox;
  constexpr double k = 0.017453292519943295;
  const crs::DbBbox& b = **box;
  double east = b.east * k;
  if (b.east < b.west) east += 6.283185307179586;
  return (std::sin(b.north * k) - std::sin(b.south * k)) * (east - b.west * k);
}

void sort_routes(const CrsDatabase& db, std::vector<crs::DbHelmertRoute>& routes) {
  if (routes.size() < 2) return;
  // The keys are computed once per route; the order is the same as computing them per comparison.
  std::vector<std::pair<double, crs::DbHelmertRoute>> keyed;
  keyed.reserve(routes.size());
  for (crs::DbHelmertRoute& r : routes) keyed.emplace_back(extent_area_key(db, r.extent_code), std::move(r));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) {
    if (x.first > y.first) return true;
    if (y.first > x.first) return false;
    if (const int c = compare_accuracy(x.second.accuracy, y.second.accuracy); c != 0) return c < 0;
    // Unsigned byte order, a proper prefix first: std::string's compare on char_traits<char> is exactly that.
    return x.second.code.compare(y.second.code) < 0;
  });
  routes.clear();
  for (auto& [key, route] : keyed) routes.push_back(std::move(route));
}

}  // namespace meridra::db
