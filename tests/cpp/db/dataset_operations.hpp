// The transformations and concatenated operations of the EPSG dataset as the sweeps of the operation search
// read them from the dataset itself: their ends, accuracies and areas, the supersessions between them and
// the generations those make, and the formulas of the Helmert methods, by which a test computes the point
// the records a transformer names give.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "db_fixture.hpp"
#include "epsg_dataset.hpp"
#include "guidance_formulas.hpp"

namespace meridra::db::testing {

struct DatasetBox {
  double west, south, east, north;
  bool holds(double lon, double lat) const {
    if (lat < south || lat > north) return false;
    return east >= west ? (lon >= west && lon <= east) : (lon >= west || lon <= east);
  }
  // Its middle, and the points a tenth of its width and height in from its edges.
  std::pair<double, double> at(double fx, double fy) const {
    const double e = east < west ? east + 360 : east;
    double lon = west + (e - west) * fx;
    if (lon > 180) lon -= 360;
    return {lon, south + (north - south) * fy};
  }
};

// A transformation or concatenated operation of the dataset, with the boxes of its extents.
struct DatasetOperation {
  std::string code, name, method, source, target;
  bool deprecated = false;
  std::optional<double> accuracy;
  std::vector<DatasetBox> boxes;
  bool holds(double lon, double lat) const {
    return std::any_of(boxes.begin(), boxes.end(), [&](const DatasetBox& b) { return b.holds(lon, lat); });
  }
};

// What the sweeps read of the dataset, once.
struct DatasetOperations {
  std::map<std::string, DatasetOperation> operations;                 // by code
  std::map<std::string, std::vector<std::string>> successors;         // code -> the codes that supersede it
  std::map<std::string, std::string> datum_of, kind_of;               // by current CRS code
  std::map<std::string, std::string> geodetic_datum_of;               // by geodetic CRS code, deprecated too
  std::map<std::string, std::vector<std::string>> named;              // current operations by name
  mutable std::map<std::string, int> generations_;                    // of the superseded ones, once asked

  DatasetOperations() {
    for (const SqlRow& r : dataset_rows(
             "SELECT o.coord_op_code, o.coord_op_name, o.coord_op_method_code, o.source_crs_code, o.target_crs_code, "
             "o.deprecated, o.coord_op_accuracy, e.bbox_west_bound_lon, e.bbox_south_bound_lat, "
             "e.bbox_east_bound_lon, e.bbox_north_bound_lat FROM epsg_coordoperation o LEFT JOIN epsg_usage u ON "
             "u.object_table_name = 'epsg_coordoperation' AND u.object_code = o.coord_op_code LEFT JOIN epsg_extent e "
             "ON e.extent_code = u.extent_code WHERE o.coord_op_type IN ('transformation', "
             "'concatenated operation')")) {
      DatasetOperation& op = operations[row_text(r, 0)];
      op.code = row_text(r, 0);
      op.name = row_text(r, 1);
      op.method = row_text(r, 2);
      op.source = row_text(r, 3);
      op.target = row_text(r, 4);
      op.deprecated = column_number(r, 5).value_or(0) != 0;
      op.accuracy = column_number(r, 6);
      const std::optional<double> w = column_number(r, 7), s = column_number(r, 8), e = column_number(r, 9),
                                  n = column_number(r, 10);
      if (w && s && e && n) op.boxes.push_back({*w, *s, *e, *n});
    }
    for (auto& [code, op] : operations) {
      if (!op.deprecated) named[op.name].push_back(code);
    }
    for (const SqlRow& r : dataset_rows("SELECT object_code, superseded_by FROM epsg_supersession WHERE "
                                        "object_table_name = 'epsg_coordoperation'")) {
      if (operations.count(row_text(r, 0)) && operations.count(row_text(r, 1))) {
        successors[row_text(r, 0)].push_back(row_text(r, 1));
      }
    }
    for (const SqlRow& r : dataset_rows(
             "SELECT c.coord_ref_sys_code, c.coord_ref_sys_kind, COALESCE(c.datum_code, b.datum_code), c.deprecated "
             "FROM epsg_coordinatereferencesystem c LEFT JOIN epsg_coordinatereferencesystem b ON "
             "b.coord_ref_sys_code = c.base_crs_code")) {
      const std::string kind = row_text(r, 1);
      if (kind == "geographic 2D" || kind == "geographic 3D" || kind == "geocentric") {
        geodetic_datum_of[row_text(r, 0)] = row_text(r, 2);
      }
      if (column_number(r, 3).value_or(0) != 0) continue;
      kind_of[row_text(r, 0)] = kind;
      datum_of[row_text(r, 0)] = row_text(r, 2);
    }
  }

  // The two geodetic datums an operation joins, in code order; none where an end is no geodetic CRS.
  std::optional<std::pair<std::string, std::string>> geodetic_datums(const DatasetOperation& op) const {
    const auto s = geodetic_datum_of.find(op.source), t = geodetic_datum_of.find(op.target);
    if (s == geodetic_datum_of.end() || t == geodetic_datum_of.end()) return std::nullopt;
    return std::minmax(s->second, t->second);
  }

  // Whether `successor` succeeds `code` between other geodetic datums: it joins other datums than the record
  // it succeeds, both being datum shifts between geodetic CRSs.
  bool succeeds_elsewhere(const std::string& code, const std::string& successor) const {
    const auto own = geodetic_datums(operations.at(code)), other = geodetic_datums(operations.at(successor));
    return own.has_value() && other.has_value() && *own != *other;
  }

  // Whether every record that supersedes `code` does so between other datums.
  bool superseded_elsewhere(const std::string& code) const {
    const auto found = successors.find(code);
    if (found == successors.end()) return false;
    return std::all_of(found->second.begin(), found->second.end(),
                       [&](const std::string& next) { return succeeds_elsewhere(code, next); });
  }

  // How many supersessions between the record's own datums part the operation from a current one along its
  // shortest chain: 0 for a current one, and for one superseded between other datums alone. A chain that
  // runs in a circle counts as endless.
  int generation(const std::string& code) const {
    if (generations_.empty()) {
      for (const auto& [c, next] : successors) generations_[c] = generation_along_chains(c);
    }
    const auto found = generations_.find(code);
    return found == generations_.end() ? 0 : found->second;
  }

  int generation_along_chains(const std::string& code) const {
    std::map<std::string, int> memo;
    const std::function<int(const std::string&)> of = [&](const std::string& c) {
      const auto found = successors.find(c);
      if (found == successors.end()) return 0;
      if (const auto known = memo.find(c); known != memo.end()) return known->second;
      memo[c] = 1000;  // in progress
      bool counted = false;
      int best = 1000;
      for (const std::string& next : found->second) {
        if (succeeds_elsewhere(c, next)) continue;
        counted = true;
        best = std::min(best, of(next) + 1);
      }
      return memo[c] = counted ? best : 0;
    };
    return of(code);
  }

  // The current geographic 2D CRS of lowest code on each datum that has one, by datum.
  std::map<std::string, std::string> lowest_geographic_2d() const {
    std::map<std::string, std::string> out;
    for (const auto& [crs, kind] : kind_of) {
      if (kind != "geographic 2D") continue;
      std::string& lowest = out[datum(crs)];
      if (lowest.empty() || std::stoll(crs) < std::stoll(lowest)) lowest = crs;
    }
    return out;
  }

  std::string datum(const std::string& crs) const {
    const auto found = datum_of.find(crs);
    return found == datum_of.end() ? "" : found->second;
  }

  // Whether a record between any CRSs of the two datums that is current between them holds the point.
  bool current_holds(const std::string& datum_a, const std::string& datum_b, double lon, double lat) const {
    for (const auto& [code, op] : operations) {
      if (op.deprecated || generation(code) != 0 || !op.holds(lon, lat)) continue;
      const std::string s = datum(op.source), t = datum(op.target);
      if ((s == datum_a && t == datum_b) || (s == datum_b && t == datum_a)) return true;
    }
    return false;
  }
};

inline const DatasetOperations& dataset_operations() {
  static const DatasetOperations d;
  return d;
}

// The records a candidate's name joins, in the order they run: a record between the two CRSs, or two
// through WGS 84 ("A + B (via hub 4326)"); "Inverse of" says how one runs, which the datums tell as well.
inline std::vector<std::string> operation_record_names(std::string name) {
  for (const std::string hub : {" (via hub 4326)", " (to WGS 84 hub)"}) {
    if (name.size() > hub.size() && name.compare(name.size() - hub.size(), hub.size(), hub) == 0) {
      name.resize(name.size() - hub.size());
    }
  }
  std::vector<std::string> out;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = name.find(" + ", from);
    std::string part = name.substr(from, at == std::string::npos ? std::string::npos : at - from);
    while (part.rfind("Inverse of ", 0) == 0) part.erase(0, 11);
    out.push_back(part);
    if (at == std::string::npos) break;
    from = at + 3;
  }
  return out;
}

// Whether the guidance's formulas below compute the record's method.
inline bool formula_method(const std::string& method) {
  static const std::set<std::string> kMethods = {"9603", "1031", "1035", "9606", "1033", "1037",
                                                 "9607", "1032", "1038", "9636", "1034", "1039"};
  return kMethods.count(method) != 0;
}

// One record's formula on geocentric coordinates, forward.
inline std::optional<Xyz> record_forward(const DatasetOperation& op, const Xyz& x) {
  const int method = std::stoi(op.method.empty() ? "0" : op.method);
  switch (method) {
    case 9603: case 1031: case 1035: {  // geocentric translations
      return Xyz{x[0] + record_parameter(op.code, 8605), x[1] + record_parameter(op.code, 8606),
                 x[2] + record_parameter(op.code, 8607)};
    }
    case 9606: case 1033: case 1037: return seven_parameter_xyz(op.code, x, false);
    case 9607: case 1032: case 1038: return seven_parameter_xyz(op.code, x, true);
    case 9636: case 1034: case 1039: {  // Molodensky-Badekas, coordinate frame, about the evaluation point
      const Xyz p{record_parameter(op.code, 8617), record_parameter(op.code, 8618), record_parameter(op.code, 8667)};
      const Xyz moved = coordinate_frame_xyz(op.code, {x[0] - p[0], x[1] - p[1], x[2] - p[2]});
      return Xyz{moved[0] + p[0], moved[1] + p[1], moved[2] + p[2]};
    }
    default: return std::nullopt;
  }
}

// The same run backwards: the X whose forward image is `y`, by fixed-point iteration.
inline std::optional<Xyz> record_backward(const DatasetOperation& op, const Xyz& y) {
  Xyz x = y;
  for (int i = 0; i < 8; ++i) {
    const std::optional<Xyz> got = record_forward(op, x);
    if (!got.has_value()) return std::nullopt;
    for (int k = 0; k < 3; ++k) x[k] += y[k] - (*got)[k];
  }
  return x;
}

// The point the records give, run in turn from `from` to `to` (each record forward where it starts on the
// datum at hand, else backwards), from a point at height 0: none where a record's method is not one of
// the formulas above or the records do not join the two CRSs' datums.
inline std::optional<std::pair<double, double>> chain_point(const std::vector<const DatasetOperation*>& records,
                                                            bool reversed, const std::string& from,
                                                            const std::string& to, double lon, double lat) {
  const DatasetOperations& d = dataset_operations();
  Xyz x = geocentric(dataset_ellipsoid(from), lon * kRadiansPerDegree, lat * kRadiansPerDegree, 0);
  std::string at = d.datum(from);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const DatasetOperation& op = *records[reversed ? records.size() - 1 - i : i];
    std::optional<Xyz> next;
    if (d.datum(op.source) == at) {
      next = record_forward(op, x);
      at = d.datum(op.target);
    } else if (d.datum(op.target) == at) {
      next = record_backward(op, x);
      at = d.datum(op.source);
    }
    if (!next.has_value()) return std::nullopt;
    x = *next;
  }
  if (at != d.datum(to)) return std::nullopt;
  const std::array<double, 2> g = geodetic(dataset_ellipsoid(to), x);
  return std::pair{g[0] / kRadiansPerDegree, g[1] / kRadiansPerDegree};
}

inline double metres_apart(double lon_a, double lat_a, double lon_b, double lat_b) {
  double dlon = std::fabs(lon_a - lon_b);
  if (dlon > 180) dlon = 360 - dlon;
  return std::hypot(dlon * 111319.49 * std::cos(lat_a * kRadiansPerDegree), (lat_a - lat_b) * 111319.49);
}

// What a transformer took at a point: the records its operation names, each a current operation of the
// dataset; none (and `why`) where a name is not one.
inline std::optional<std::vector<const DatasetOperation*>> records_named(const std::string& name, std::string& why) {
  std::vector<const DatasetOperation*> out;
  for (const std::string& n : operation_record_names(name)) {
    const auto found = dataset_operations().named.find(n);
    if (found == dataset_operations().named.end() || found->second.size() != 1) {
      why = "\"" + n + "\" names no single current record";
      return std::nullopt;
    }
    out.push_back(&dataset_operations().operations.at(found->second.front()));
  }
  return out;
}

}  // namespace meridra::db::testing
