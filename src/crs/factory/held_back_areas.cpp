#include "crs/factory/held_back_areas.hpp"

#include <algorithm>

#include "crs/factory/ordering.hpp"

namespace meridra::crs {

namespace {

thread_local HeldBackAreas* innermost = nullptr;

// Whether more than half of `extent` lies within `area`: a record for that area, where the dataset's boxes
// of a country's parts overrun the box of the whole (Alaska's records reach the Aleutians west of 180 E,
// which the box of NAD83 + NAVD88 height leaves out), and a neighbour's reach into it (Mexico's records, a
// strip along the south of the United States' box) does not.
bool mostly_within(const GeoBox& extent, const GeoBox& area) {
  const std::optional<Usage> common = box_intersection(extent, area);
  if (!common.has_value() || common->south > common->north) return false;
  return box_area(box_of(*common)) > 0.5 * box_area(extent);
}

}  // namespace

HeldBackAreas::HeldBackAreas() : outer_(innermost) { innermost = this; }

HeldBackAreas::~HeldBackAreas() { innermost = outer_; }

void HeldBackAreas::note(const std::string& entry, const std::optional<std::string>& extent_code) {
  if (innermost == nullptr || !extent_code.has_value()) return;
  std::vector<std::string>& extents = innermost->extents_[entry];
  if (std::find(extents.begin(), extents.end(), *extent_code) == extents.end()) extents.push_back(*extent_code);
}

bool HeldBackAreas::serves_any(const std::string& entry, const std::vector<GeoBox>& areas,
                               const std::optional<GeoBox>& part_of, DatabaseLookup& lookup) const {
  const auto found = extents_.find(entry);
  if (found == extents_.end()) return false;
  for (const std::string& code : found->second) {
    const std::optional<GeoBox> extent = lookup.extent_bbox(code);
    if (!extent.has_value()) continue;
    if (part_of.has_value() && mostly_within(*extent, *part_of)) return true;
    for (const GeoBox& area : areas) {
      if (box_contains(*extent, area)) return true;
    }
  }
  return false;
}

std::size_t HeldBackAreas::lead_with_servers(std::vector<std::string>& entries, const std::vector<GeoBox>& areas,
                                             const std::optional<GeoBox>& part_of, DatabaseLookup& lookup) const {
  const auto others = std::stable_partition(entries.begin(), entries.end(), [&](const std::string& entry) {
    return serves_any(entry, areas, part_of, lookup);
  });
  return static_cast<std::size_t>(others - entries.begin());
}

}  // namespace meridra::crs
