// The records a route through WGS 84 joins on each side, ranked as each side's datum ranks them to WGS 84
// alone. A route A -> WGS 84 -> B is, at a point, the record A's own transformer to WGS 84 takes there and
// the one B's takes: the search makes a candidate of each two records that may meet so, and the choice per
// point (transformer/selection) lets only the candidate of those two run the point, ranking the records of
// each side with the very rule that ranks a datum's own candidates to WGS 84.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crs/geo_box.hpp"

namespace meridra::crs {

// One record of a side as the ranking reads a candidate made of it alone (crs::CandidateOperation's fields
// of the same names): a record between the datum and WGS 84, as the datum's own search marks it.
struct HubLegRecord {
  std::string name;
  std::optional<double> accuracy;
  std::optional<std::string> extent_code;
  std::optional<Usage> area_of_use;  // none: the area is the extent's
  bool ballpark = false;
  std::uint8_t fallback = 0;
  std::uint8_t superseded = 0;
  bool superseded_elsewhere = false;
  bool recorded = true;
};

struct HubLegs {
  // Each side's records in the order the search of that datum to WGS 84 lists them (order_either_way).
  std::vector<HubLegRecord> source, target;
};

}  // namespace meridra::crs
