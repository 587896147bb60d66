#include "crs/factory/held_back_areas.hpp"

#include <algorithm>

namespace meridra::crs {

namespace {

thread_local HeldBackAreas* innermost = nullptr;

}  // namespace

HeldBackAreas::HeldBackAreas() : outer_(innermost) { innermost = this; }

HeldBackAreas::~HeldBackAreas() { innermost = outer_; }

void HeldBackAreas::note(const std::string& entry, const std::optional<std::string>& extent_code) {
  if (innermost == nullptr || !extent_code.has_value()) return;
  std::vector<std::string>& extents = innermost->extents_[entry];
  if (std::find(extents.begin(), extents.end(), *extent_code) == extents.end()) extents.push_back(*extent_code);
}

bool HeldBackAreas::holds_any(const std::string& entry, const std::vector<GeoBox>& areas,
                              DatabaseLookup& lookup) const {
  const auto found = extents_.find(entry);
  if (found == extents_.end()) return false;
  for (const std::string& code : found->second) {
    const std::optional<GeoBox> extent = lookup.extent_bbox(code);
    if (!extent.has_value()) continue;
    for (const GeoBox& area : areas) {
      if (box_contains(*extent, area)) return true;
    }
  }
  return false;
}

std::size_t HeldBackAreas::lead_with_holders(std::vector<std::string>& entries, const std::vector<GeoBox>& areas,
                                             DatabaseLookup& lookup) const {
  const auto others = std::stable_partition(
      entries.begin(), entries.end(), [&](const std::string& entry) { return holds_any(entry, areas, lookup); });
  return static_cast<std::size_t>(others - entries.begin());
}

}  // namespace meridra::crs
