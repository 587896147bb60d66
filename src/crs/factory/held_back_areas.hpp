// The areas of the records an operation search held back (a grid file missing or unreadable, a method that cannot be
// run, an operation that could not be compiled), kept while a `HeldBackAreas` stands on the thread that runs the
// search. Whoever reports what held a pair back can then lead with the records for the CRSs' own areas, whose area
// holds one or lies mostly within the pair's (a CRS of the United States, CONUS and Alaska, is served by the records of
// each): the search meets records in its own order, and a refusal that opens with a record for another country sends
// the user after a grid that does not help there.
//
// Not shared between threads: each object belongs to the thread that made it, and the searches note into the innermost
// one standing on their thread (none: nothing is kept).
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "crs/database_lookup.hpp"
#include "crs/geo_box.hpp"

namespace meridra::crs {

class HeldBackAreas {
 public:
  // Stands as the thread's innermost until it goes.
  HeldBackAreas();
  ~HeldBackAreas();
  HeldBackAreas(const HeldBackAreas&) = delete;
  HeldBackAreas& operator=(const HeldBackAreas&) = delete;

  // Notes that the record of extent `extent_code` was held back with the text `entry` (a refusal, or the
  // name of a grid file not found), into the thread's innermost HeldBackAreas; nothing without one or
  // without an extent. One entry may be noted for several records (a grid read by the records of several
  // areas).
  static void note(const std::string& entry, const std::optional<std::string>& extent_code);

  // Whether the area of a record noted with `entry` holds one of `areas`, or more than half of it lies
  // within `part_of` (the pair's own area, the smaller of the two CRSs').
  bool serves_any(const std::string& entry, const std::vector<GeoBox>& areas, const std::optional<GeoBox>& part_of,
                  DatabaseLookup& lookup) const;

  // The entries with a record that serves_any first, the others after them, each group in its order; how
  // many lead.
  std::size_t lead_with_servers(std::vector<std::string>& entries, const std::vector<GeoBox>& areas,
                                const std::optional<GeoBox>& part_of, DatabaseLookup& lookup) const;

 private:
  std::unordered_map<std::string, std::vector<std::string>> extents_;
  HeldBackAreas* outer_;
};

}  // namespace meridra::crs
