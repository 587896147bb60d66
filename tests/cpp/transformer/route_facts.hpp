// What the choice per point reads of the candidates of a route through WGS 84, made as the operation search
// makes them (crs/factory/helmert_candidates.cpp): a candidate of each record of one side and each of the
// other whose areas meet, holding their common part, of the two records' summed accuracy and the later
// generation of the two, with the legs the choice ranks each side's records by.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "crs/factory/ordering.hpp"
#include "transformer/selection.hpp"

namespace meridra::transformer::testing {

// A record of a side, as the datum's own search marks it: a record between the datum and WGS 84.
inline ChoiceFacts leg_facts(std::optional<crs::GeoBox> box, std::optional<double> accuracy,
                             std::uint8_t generation = 0) {
  ChoiceFacts f;
  f.extent = box;
  f.no_extent = !box.has_value();
  f.area_key = box.has_value() ? crs::box_area(*box) : std::numeric_limits<double>::max();
  f.accuracy = accuracy;
  f.superseded = generation;
  f.recorded = true;
  return f;
}

inline std::vector<ChoiceFacts> route_candidates(const std::shared_ptr<const RouteLegs>& legs) {
  std::vector<ChoiceFacts> out;
  for (std::size_t i = 0; i < legs->source.size(); ++i) {
    for (std::size_t j = 0; j < legs->target.size(); ++j) {
      const ChoiceFacts& a = legs->source[i];
      const ChoiceFacts& b = legs->target[j];
      const std::optional<crs::Usage> common = crs::box_intersection(a.extent, b.extent);
      ChoiceFacts f;
      if (common.has_value()) {
        f.extent = crs::box_of(*common);
        if (f.extent->south > f.extent->north) continue;  // the two areas do not meet
        f.area_key = crs::box_area(*f.extent);
      } else {
        f.no_extent = true;
        f.area_key = std::numeric_limits<double>::max();
      }
      if (a.accuracy.has_value() || b.accuracy.has_value()) {
        f.accuracy = a.accuracy.value_or(0.0) + b.accuracy.value_or(0.0);
      }
      f.superseded = std::max(a.superseded, b.superseded);
      f.superseded_elsewhere = a.superseded_elsewhere || b.superseded_elsewhere;
      f.legs = legs;
      f.leg_source = static_cast<std::uint16_t>(i);
      f.leg_target = static_cast<std::uint16_t>(j);
      out.push_back(f);
    }
  }
  return out;
}

}  // namespace meridra::transformer::testing
