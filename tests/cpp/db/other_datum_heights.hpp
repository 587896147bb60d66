// The current compound CRSs of the EPSG dataset whose vertical CRS has a geoid record from a geographic 3D
// CRS on another datum than the compound CRS's horizontal one and none on that one: the compound CRSs whose
// heights are reached through another datum. Read from the dataset itself.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dataset_heights.hpp"
#include "db/sql_rows.hpp"
#include "epsg_dataset.hpp"

namespace meridra::db::testing {

// A bounding box in degrees.
struct Box {
  double west = NAN, south = NAN, east = NAN, north = NAN;
};

// The bounding box of an object's first usage.
inline std::optional<Box> dataset_box(const std::string& table, const std::string& code) {
  const SqlRows rows = dataset_rows(
      "SELECT e.bbox_west_bound_lon, e.bbox_south_bound_lat, e.bbox_east_bound_lon, e.bbox_north_bound_lat FROM "
      "epsg_usage u JOIN epsg_extent e ON e.extent_code = u.extent_code WHERE u.object_table_name = '" + table +
      "' AND u.object_code = " + code + " ORDER BY u.usage_code LIMIT 1");
  if (rows.empty()) return std::nullopt;
  return Box{column_number(rows[0], 0).value_or(NAN), column_number(rows[0], 1).value_or(NAN),
             column_number(rows[0], 2).value_or(NAN), column_number(rows[0], 3).value_or(NAN)};
}

// The common part of two boxes that do not cross the antimeridian; none where they do not meet or one
// crosses.
inline std::optional<Box> common_part(const Box& a, const Box& b) {
  if (a.east < a.west || b.east < b.west) return std::nullopt;
  const Box c{std::max(a.west, b.west), std::max(a.south, b.south), std::min(a.east, b.east),
              std::min(a.north, b.north)};
  if (!(c.west < c.east) || !(c.south < c.north)) return std::nullopt;
  return c;
}

// The datum of a geodetic or projected CRS (its base's).
inline std::string datum_of(const std::string& crs_code) {
  const SqlRows rows = dataset_rows(
      "SELECT COALESCE(c.datum_code, b.datum_code) FROM epsg_coordinatereferencesystem c LEFT JOIN "
      "epsg_coordinatereferencesystem b ON b.coord_ref_sys_code = c.base_crs_code WHERE c.coord_ref_sys_code = " +
      crs_code);
  return rows.empty() ? "" : column_text(rows[0], 0).value_or("");
}

// Such a compound CRS: its horizontal and vertical CRSs, the geoid records of its vertical CRS, and the
// common part of its area and its first record's on another datum.
struct OtherDatumCompound {
  std::string compound, horizontal, vertical;
  std::vector<DatasetGridOperation> records;
  Box box;
};

// Every such compound CRS in code order; `meeting_nowhere` counts those whose area and record's do not meet.
inline std::vector<OtherDatumCompound> heights_on_other_datums(std::size_t& meeting_nowhere) {
  std::map<std::string, std::vector<DatasetGridOperation>> records;
  for (const DatasetGridOperation& r : geoid_records()) records[vertical_of(r.target)].push_back(r);
  std::vector<OtherDatumCompound> out;
  for (const SqlRow& row : dataset_rows(
           "SELECT coord_ref_sys_code, cmpd_horizcrs_code, cmpd_vertcrs_code FROM epsg_coordinatereferencesystem "
           "WHERE deprecated = 0 AND coord_ref_sys_kind = 'compound' ORDER BY coord_ref_sys_code")) {
    const std::string code = column_text(row, 0).value_or(""), vertical = column_text(row, 2).value_or("");
    const std::string horizontal = column_text(row, 1).value_or("0");
    const auto found = records.find(vertical);
    if (found == records.end()) continue;
    const std::string own = datum_of(horizontal);
    const DatasetGridOperation* other = nullptr;
    bool on_own = false;
    for (const DatasetGridOperation& r : found->second) {
      if (datum_of(r.source) == own) on_own = true;
      else if (other == nullptr) other = &r;
    }
    if (on_own || other == nullptr) continue;
    const std::optional<Box> mine = dataset_box("epsg_coordinatereferencesystem", code);
    const std::optional<Box> its = dataset_box("epsg_coordoperation", other->code);
    const std::optional<Box> both = mine.has_value() && its.has_value() ? common_part(*mine, *its) : std::nullopt;
    if (!both.has_value()) {
      ++meeting_nowhere;
      continue;
    }
    out.push_back(OtherDatumCompound{code, horizontal, vertical, found->second, *both});
  }
  return out;
}

}  // namespace meridra::db::testing
