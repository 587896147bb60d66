// The orders of the lookup lists: accuracy order for stored operations (a known accuracy first, smaller
// first; a NaN accuracy ties with any other) and route order for the routes to WGS 84 (the larger extent
// first, a route without a readable extent before all others; then accuracy; then the code byte by byte).
// Both sorts are stable.
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "crs/lookup_records.hpp"
#include "db/crs_database_handle.hpp"

namespace meridra::db {

// Negative when a comes first, positive when b does, 0 when they tie.
int compare_accuracy(const std::optional<double>& a, const std::optional<double>& b) noexcept;

template <class Record>
void sort_by_accuracy(std::vector<Record>& records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const Record& a, const Record& b) { return compare_accuracy(a.accuracy, b.accuracy) < 0; });
}

// The area of the extent's box on the unit sphere (steradians); the largest double for a route without
// an extent code or whose extent has no box.
double extent_area_key(const CrsDatabase& db, const std::optional<std::string>& extent_code);

void sort_routes(const CrsDatabase& db, std::vector<crs::DbHelmertRoute>& routes);

}  // namespace meridra::db
