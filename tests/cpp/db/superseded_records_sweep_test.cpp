// Every record the EPSG dataset marks as superseded serves the points of its area that no current record
// holds, rather than the ballpark. For every Helmert record not deprecated between two geographic 2D CRSs
// (geocentric translations, position vector, coordinate frame, Molodensky-Badekas) that the dataset marks
// as superseded, at nine points of its area (its middle and eight about it) that no current record between
// the two datums holds, the transformer takes that record, or a better one whose area holds the point: a
// record between the two datums of a lower generation (fewer supersessions from a current record, by the
// dataset's own chains: one superseded by a current record before one superseded by a superseded record),
// or a record or a route through WGS 84 of no later generation and no worse accuracy (a current route that
// is less accurate does not displace a superseded record). Its point is the one the records it names give by
// the guidance's formulas with their parameters from the dataset, and the transformer the other way names
// the same records and gives the formulas run backwards; a batch through the same transformer gives the
// same points.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "epsg_dataset.hpp"
#include "guidance_formulas.hpp"
#include "transformers.hpp"

namespace meridra::db {
namespace {

using testing::dataset_rows;
using testing::Xyz;

struct Box {
  double west, south, east, north;
  bool holds(double lon, double lat) const {
    if (lat < south || lat > north) return false;
    return east >= west ? (lon >= west && lon <= east) : (lon >= west || lon <= east);
  }
};

// A transformation or concatenated operation of the dataset, with the boxes of its extents.
struct Operation {
  std::string code, name, method, source, target;
  bool deprecated = false;
  std::optional<double> accuracy;
  std::vector<Box> boxes;
  bool holds(double lon, double lat) const {
    return std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.holds(lon, lat); });
  }
};

std::string text(const SqlRow& row, std::size_t i) { return column_text(row, i).value_or(""); }

// What the sweep reads of the dataset, once.
struct Dataset {
  std::map<std::string, Operation> operations;                 // by code
  std::map<std::string, std::vector<std::string>> successors;  // code -> the codes that supersede it
  std::map<std::string, std::string> datum_of, kind_of;        // by CRS code
  std::map<std::string, std::vector<std::string>> named;       // current operations by name

  Dataset() {
    for (const SqlRow& r : dataset_rows(
             "SELECT o.coord_op_code, o.coord_op_name, o.coord_op_method_code, o.source_crs_code, o.target_crs_code, "
             "o.deprecated, o.coord_op_accuracy, e.bbox_west_bound_lon, e.bbox_south_bound_lat, "
             "e.bbox_east_bound_lon, e.bbox_north_bound_lat FROM epsg_coordoperation o LEFT JOIN epsg_usage u ON "
             "u.object_table_name = 'epsg_coordoperation' AND u.object_code = o.coord_op_code LEFT JOIN epsg_extent e "
             "ON e.extent_code = u.extent_code WHERE o.coord_op_type IN ('transformation', "
             "'concatenated operation')")) {
      Operation& op = operations[text(r, 0)];
      op.code = text(r, 0);
      op.name = text(r, 1);
      op.method = text(r, 2);
      op.source = text(r, 3);
      op.target = text(r, 4);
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
      if (operations.count(text(r, 0)) && operations.count(text(r, 1))) successors[text(r, 0)].push_back(text(r, 1));
    }
    for (const SqlRow& r : dataset_rows(
             "SELECT c.coord_ref_sys_code, c.coord_ref_sys_kind, COALESCE(c.datum_code, b.datum_code) FROM "
             "epsg_coordinatereferencesystem c LEFT JOIN epsg_coordinatereferencesystem b ON b.coord_ref_sys_code = "
             "c.base_crs_code WHERE c.deprecated = 0")) {
      kind_of[text(r, 0)] = text(r, 1);
      datum_of[text(r, 0)] = text(r, 2);
    }
  }

  // How many supersessions part the operation from a current one along its shortest chain: 0 for a current
  // one. A chain that runs in a circle counts as endless.
  int generation(const std::string& code) const {
    std::map<std::string, int> memo;
    const std::function<int(const std::string&)> of = [&](const std::string& c) {
      const auto found = successors.find(c);
      if (found == successors.end()) return 0;
      if (const auto known = memo.find(c); known != memo.end()) return known->second;
      memo[c] = 1000;  // in progress
      int best = 1000;
      for (const std::string& next : found->second) best = std::min(best, of(next) + 1);
      return memo[c] = best;
    };
    return of(code);
  }

  std::string datum(const std::string& crs) const {
    const auto found = datum_of.find(crs);
    return found == datum_of.end() ? "" : found->second;
  }

  // Whether a current record between any CRSs of the two datums holds the point.
  bool current_holds(const std::string& datum_a, const std::string& datum_b, double lon, double lat) const {
    for (const auto& [code, op] : operations) {
      if (op.deprecated || successors.count(code) != 0 || !op.holds(lon, lat)) continue;
      const std::string s = datum(op.source), t = datum(op.target);
      if ((s == datum_a && t == datum_b) || (s == datum_b && t == datum_a)) return true;
    }
    return false;
  }
};

const Dataset& dataset() {
  static const Dataset d;
  return d;
}

// The records a candidate's name joins, in the order they run: a record between the two CRSs, or two
// through WGS 84 ("A + B (via hub 4326)"); "Inverse of" says how one runs, which the datums tell as well.
std::vector<std::string> record_names(std::string name) {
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

// One record's formula on geocentric coordinates, forward.
std::optional<Xyz> record_forward(const Operation& op, const Xyz& x) {
  const int method = std::stoi(op.method.empty() ? "0" : op.method);
  switch (method) {
    case 9603: case 1031: case 1035: {  // geocentric translations
      return Xyz{x[0] + testing::record_parameter(op.code, 8605), x[1] + testing::record_parameter(op.code, 8606),
                 x[2] + testing::record_parameter(op.code, 8607)};
    }
    case 9606: case 1033: case 1037: return testing::seven_parameter_xyz(op.code, x, false);
    case 9607: case 1032: case 1038: return testing::seven_parameter_xyz(op.code, x, true);
    case 9636: case 1034: case 1039: {  // Molodensky-Badekas, coordinate frame, about the evaluation point
      const Xyz p{testing::record_parameter(op.code, 8617), testing::record_parameter(op.code, 8618),
                  testing::record_parameter(op.code, 8667)};
      const Xyz moved = testing::coordinate_frame_xyz(op.code, {x[0] - p[0], x[1] - p[1], x[2] - p[2]});
      return Xyz{moved[0] + p[0], moved[1] + p[1], moved[2] + p[2]};
    }
    default: return std::nullopt;
  }
}

// The same run backwards: the X whose forward image is `y`, by fixed-point iteration.
std::optional<Xyz> record_backward(const Operation& op, const Xyz& y) {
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
std::optional<std::pair<double, double>> chain_point(const std::vector<const Operation*>& records, bool reversed,
                                                     const std::string& from, const std::string& to, double lon,
                                                     double lat) {
  const Dataset& d = dataset();
  Xyz x = testing::geocentric(testing::dataset_ellipsoid(from), lon * testing::kRadiansPerDegree,
                              lat * testing::kRadiansPerDegree, 0);
  std::string at = d.datum(from);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Operation& op = *records[reversed ? records.size() - 1 - i : i];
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
  const std::array<double, 2> g = testing::geodetic(testing::dataset_ellipsoid(to), x);
  return std::pair{g[0] / testing::kRadiansPerDegree, g[1] / testing::kRadiansPerDegree};
}

double metres_apart(double lon_a, double lat_a, double lon_b, double lat_b) {
  double dlon = std::fabs(lon_a - lon_b);
  if (dlon > 180) dlon = 360 - dlon;
  return std::hypot(dlon * 111319.49 * std::cos(lat_a * testing::kRadiansPerDegree), (lat_a - lat_b) * 111319.49);
}

// The superseded record and a point of its area that no current record holds.
struct Probe {
  const Operation* record;
  double lon, lat;
};

std::vector<Probe> probes() {
  const Dataset& d = dataset();
  std::vector<Probe> out;
  for (const auto& [code, op] : d.operations) {
    if (op.deprecated || d.generation(code) == 0 || op.boxes.empty()) continue;
    if (op.method != "9603" && op.method != "9606" && op.method != "9607" && op.method != "9636") continue;
    const auto kind = [&](const std::string& crs) {
      const auto found = d.kind_of.find(crs);
      return found == d.kind_of.end() ? std::string() : found->second;
    };
    if (kind(op.source) != "geographic 2D" || kind(op.target) != "geographic 2D") continue;
    const Box& b = op.boxes.front();
    const double east = b.east < b.west ? b.east + 360 : b.east;
    for (const double fx : {0.5, 0.1, 0.9}) {
      for (const double fy : {0.5, 0.1, 0.9}) {
        double lon = b.west + (east - b.west) * fx;
        if (lon > 180) lon -= 360;
        const double lat = b.south + (b.north - b.south) * fy;
        if (d.current_holds(d.datum(op.source), d.datum(op.target), lon, lat)) continue;
        out.push_back({&op, lon, lat});
      }
    }
  }
  return out;
}

// What a transformer took at a point: the records its operation names, each a current operation of the
// dataset; none (and `why`) where a name is not one.
std::optional<std::vector<const Operation*>> records_of(const std::string& name, std::string& why) {
  std::vector<const Operation*> out;
  for (const std::string& n : record_names(name)) {
    const auto found = dataset().named.find(n);
    if (found == dataset().named.end() || found->second.size() != 1) {
      why = "\"" + n + "\" names no single current record";
      return std::nullopt;
    }
    out.push_back(&dataset().operations.at(found->second.front()));
  }
  return out;
}

TEST(SupersededRecordsSweep, EverySupersededRecordServesWhereNoCurrentRecordHoldsThePoint) {
  const std::vector<Probe> all = probes();
  std::map<std::pair<std::string, std::string>, std::vector<Probe>> by_pair;
  for (const Probe& p : all) by_pair[{p.record->source, p.record->target}].push_back(p);
  std::vector<std::string> faults;
  std::set<std::string> records;
  std::size_t own = 0, better = 0;
  for (const auto& [pair, points] : by_pair) {
    const std::optional<transformer::Facade> there = testing::facade_between(pair.first, pair.second);
    const std::optional<transformer::Facade> back = testing::facade_between(pair.second, pair.first);
    if (!there.has_value() || !back.has_value()) {
      faults.push_back(pair.first + " to " + pair.second + ": no transformer");
      continue;
    }
    std::vector<double> xs, ys, zs;
    std::vector<engine::Coord3> each;
    for (const Probe& p : points) {
      records.insert(p.record->code);
      std::ostringstream what;
      what.precision(10);
      what << p.record->name << " (" << p.record->code << ") at " << p.lon << " " << p.lat;
      const auto fault = [&](const std::string& why) { faults.push_back(what.str() + ": " + why); };
      const auto r = there->transform_3d(p.lon, p.lat, 0);
      if (!r.ok() || !std::isfinite(r->x) || !std::isfinite(r->y)) {
        fault("no point");
        continue;
      }
      xs.push_back(p.lon);
      ys.push_back(p.lat);
      zs.push_back(0);
      each.push_back(*r);
      const std::string name = there->last_operation().value_or("");
      std::string why;
      const std::optional<std::vector<const Operation*>> taken = records_of(name, why);
      if (!taken.has_value()) {
        fault("took " + name + ": " + why);
        continue;
      }
      // That record, or one that ranks before it and holds the point.
      const bool itself = taken->size() == 1 && taken->front() == p.record;
      int generation = 0;
      std::optional<double> accuracy = 0.0;
      for (const Operation* op : *taken) {
        generation = std::max(generation, dataset().generation(op->code));
        accuracy = accuracy.has_value() && op->accuracy.has_value() ? std::optional(*accuracy + *op->accuracy)
                                                                    : std::nullopt;
        if (!op->holds(p.lon, p.lat)) fault("took " + name + ", whose area does not hold the point");
      }
      // A record between the two datums nearer to current, to which the superseded one gives way; else one
      // no less accurate, and no farther from current (a route made of a record superseded more times over
      // gives way to it).
      const int own_generation = dataset().generation(p.record->code);
      const bool recorded = taken->size() == 1;
      const bool no_worse = accuracy.has_value() && p.record->accuracy.has_value() &&
                            *accuracy <= *p.record->accuracy;
      const bool ranks_before =
          (recorded && generation < own_generation) || (generation <= own_generation && no_worse);
      if (!itself && !ranks_before) fault("took " + name + ", which does not rank before it");
      (itself ? own : better) += 1;
      const auto want = chain_point(*taken, false, pair.first, pair.second, p.lon, p.lat);
      if (!want.has_value()) {
        fault("took " + name + ", whose point the formulas here do not give");
        continue;
      }
      const double gap = metres_apart(r->x, r->y, want->first, want->second);
      if (gap > 1e-4) fault("took " + name + ", " + std::to_string(gap) + " m from its formula's point");
      // The way back names the same records and runs them backwards from the point given.
      const auto b = back->transform_3d(r->x, r->y, 0);
      if (!b.ok() || !std::isfinite(b->x) || !std::isfinite(b->y)) {
        fault("no point on the way back");
        continue;
      }
      const std::string back_name = back->last_operation().value_or("");
      std::vector<std::string> there_names = record_names(name), back_names = record_names(back_name);
      std::sort(there_names.begin(), there_names.end());
      std::sort(back_names.begin(), back_names.end());
      if (there_names != back_names) fault("took " + name + " there, " + back_name + " back");
      const auto home = chain_point(*taken, true, pair.second, pair.first, r->x, r->y);
      if (!home.has_value() || metres_apart(b->x, b->y, home->first, home->second) > 1e-4) {
        fault("the way back is not the records' formulas run backwards");
      }
    }
    // A batch through the transformer takes the same records point by point.
    std::vector<std::pair<std::size_t, transformer::FacadeError>> failures;
    there->transform_block(xs.data(), ys.data(), zs.data(), xs.size(), {}, failures);
    EXPECT_TRUE(failures.empty()) << pair.first << " to " << pair.second;
    for (std::size_t i = 0; i < each.size() && failures.empty(); ++i) {
      EXPECT_EQ(xs[i], each[i].x) << pair.first << " to " << pair.second << " point " << i;
      EXPECT_EQ(ys[i], each[i].y) << pair.first << " to " << pair.second << " point " << i;
    }
  }
  std::cout << records.size() << " superseded records, " << all.size() << " points no current record holds, "
            << by_pair.size() << " pairs of CRSs: " << own << " took the superseded record, " << better
            << " one that ranks before it\n";
  EXPECT_GE(records.size(), 20u);
  EXPECT_GT(all.size(), 100u);
  std::ostringstream lines;
  for (std::size_t i = 0; i < faults.size() && i < 60; ++i) lines << "\n  " << faults[i];
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << lines.str();
}

}  // namespace
}  // namespace meridra::db
