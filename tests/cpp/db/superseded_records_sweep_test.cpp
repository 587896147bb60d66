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
// same points. A supersession by a record between other datums makes no generation here: such a record is
// swept apart, as one that ranks by its accuracy.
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

#include "dataset_operations.hpp"
#include "transformers.hpp"

namespace meridra::db {
namespace {

using testing::chain_point;
using testing::metres_apart;
using Operation = testing::DatasetOperation;

const testing::DatasetOperations& dataset() { return testing::dataset_operations(); }

std::vector<std::string> record_names(const std::string& name) { return testing::operation_record_names(name); }

// The superseded record and a point of its area that no current record holds.
struct Probe {
  const Operation* record;
  double lon, lat;
};

// Whether the record is one the sweeps run: a Helmert record not deprecated between two geographic 2D CRSs,
// whose formula the test computes.
bool swept(const Operation& op) {
  const testing::DatasetOperations& d = dataset();
  const auto kind = [&](const std::string& crs) {
    const auto found = d.kind_of.find(crs);
    return found == d.kind_of.end() ? std::string() : found->second;
  };
  return !op.deprecated && !op.boxes.empty() && testing::formula_method(op.method) &&
         kind(op.source) == "geographic 2D" && kind(op.target) == "geographic 2D";
}

// The nine points of a record's area: its middle and eight about it.
std::vector<std::pair<double, double>> nine_points(const Operation& op) {
  std::vector<std::pair<double, double>> out;
  for (const double fx : {0.5, 0.1, 0.9}) {
    for (const double fy : {0.5, 0.1, 0.9}) out.push_back(op.boxes.front().at(fx, fy));
  }
  return out;
}

std::vector<Probe> probes() {
  const testing::DatasetOperations& d = dataset();
  std::vector<Probe> out;
  for (const auto& [code, op] : d.operations) {
    if (d.generation(code) == 0 || !swept(op)) continue;
    for (const auto& [lon, lat] : nine_points(op)) {
      if (d.current_holds(d.datum(op.source), d.datum(op.target), lon, lat)) continue;
      out.push_back({&op, lon, lat});
    }
  }
  return out;
}

// How many points took the record swept, and how many another that ranks before it.
struct Taken {
  std::size_t own = 0, other = 0;
};

// Whether the records a transformer took at the probe's point rank before the probe's record there.
using RanksBefore = std::function<bool(const Probe&, const std::vector<const Operation*>&)>;

// The points of records between `source` and `target`, through the transformer one way and the other: at
// each the transformer takes the probe's record or records `ranks_before` accepts, each holding the point;
// its point is the one their formulas give; the way back names the same records and runs them backwards;
// a batch gives the same points.
void sweep_pair(const std::string& source, const std::string& target, const std::vector<Probe>& points,
                const RanksBefore& ranks_before, std::vector<std::string>& faults, Taken& taken_counts) {
  const std::optional<transformer::Facade> there = testing::facade_between(source, target);
  const std::optional<transformer::Facade> back = testing::facade_between(target, source);
  if (!there.has_value() || !back.has_value()) {
    faults.push_back(source + " to " + target + ": no transformer");
    return;
  }
  std::vector<double> xs, ys, zs;
  std::vector<engine::Coord3> each;
  for (const Probe& p : points) {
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
    const std::optional<std::vector<const Operation*>> taken = testing::records_named(name, why);
    if (!taken.has_value()) {
      fault("took " + name + ": " + why);
      continue;
    }
    for (const Operation* op : *taken) {
      if (!op->holds(p.lon, p.lat)) fault("took " + name + ", whose area does not hold the point");
    }
    // That record, or one that ranks before it and holds the point.
    const bool itself = taken->size() == 1 && taken->front() == p.record;
    if (!itself && !ranks_before(p, *taken)) fault("took " + name + ", which does not rank before it");
    (itself ? taken_counts.own : taken_counts.other) += 1;
    const auto want = chain_point(*taken, false, source, target, p.lon, p.lat);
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
    const auto home = chain_point(*taken, true, target, source, r->x, r->y);
    if (!home.has_value() || metres_apart(b->x, b->y, home->first, home->second) > 1e-4) {
      fault("the way back is not the records' formulas run backwards");
    }
  }
  // A batch through the transformer takes the same records point by point.
  std::vector<std::pair<std::size_t, transformer::FacadeError>> failures;
  there->transform_block(xs.data(), ys.data(), zs.data(), xs.size(), {}, failures);
  EXPECT_TRUE(failures.empty()) << source << " to " << target;
  for (std::size_t i = 0; i < each.size() && failures.empty(); ++i) {
    EXPECT_EQ(xs[i], each[i].x) << source << " to " << target << " point " << i;
    EXPECT_EQ(ys[i], each[i].y) << source << " to " << target << " point " << i;
  }
}

// The probes by the pair of CRSs their records join.
std::map<std::pair<std::string, std::string>, std::vector<Probe>> by_pair(const std::vector<Probe>& all) {
  std::map<std::pair<std::string, std::string>, std::vector<Probe>> out;
  for (const Probe& p : all) out[{p.record->source, p.record->target}].push_back(p);
  return out;
}

std::string listed(const std::vector<std::string>& faults) {
  std::ostringstream lines;
  for (std::size_t i = 0; i < faults.size() && i < 60; ++i) lines << "\n  " << faults[i];
  return lines.str();
}

// The summed accuracy of records; none where one has none.
std::optional<double> accuracy_of(const std::vector<const Operation*>& records) {
  std::optional<double> accuracy = 0.0;
  for (const Operation* op : records) {
    accuracy = accuracy.has_value() && op->accuracy.has_value() ? std::optional(*accuracy + *op->accuracy)
                                                                : std::nullopt;
  }
  return accuracy;
}

// The rule of a superseded record at a point: a record nearer to current between its datums, or one no
// less accurate, and no farther from current.
bool ranks_before_superseded(const Probe& p, const std::vector<const Operation*>& records) {
  int generation = 0;
  for (const Operation* op : records) generation = std::max(generation, dataset().generation(op->code));
  const int own_generation = dataset().generation(p.record->code);
  const std::optional<double> accuracy = accuracy_of(records);
  const bool no_worse = accuracy.has_value() && p.record->accuracy.has_value() && *accuracy <= *p.record->accuracy;
  return (records.size() == 1 && generation < own_generation) || (generation <= own_generation && no_worse);
}

TEST(SupersededRecordsSweep, EverySupersededRecordServesWhereNoCurrentRecordHoldsThePoint) {
  const std::vector<Probe> all = probes();
  std::vector<std::string> faults;
  std::set<std::string> records;
  for (const Probe& p : all) records.insert(p.record->code);
  Taken taken;
  const RanksBefore ranks_before = ranks_before_superseded;
  const auto pairs = by_pair(all);
  for (const auto& [pair, points] : pairs) sweep_pair(pair.first, pair.second, points, ranks_before, faults, taken);
  std::cout << records.size() << " superseded records, " << all.size() << " points no current record holds, "
            << pairs.size() << " pairs of CRSs: " << taken.own << " took the superseded record, " << taken.other
            << " one that ranks before it\n";
  EXPECT_GE(records.size(), 5u);
  EXPECT_GT(all.size(), 20u);
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << listed(faults);
}

// Every supersession whose successor joins another pair of CRSs than the record it succeeds (94 between
// transformations in the dataset). One between other datums (Segara to WGS 84 (4), 1 m, by ITRF2014 to
// Segara (1), 10589) leaves the record no successor between its own datums: it ranks there as a current
// record by its accuracy, and at the nine points of its area the transformer between its CRSs takes it, or
// records at least as accurate that hold the point, never a less accurate one (Segara to WGS 84 (2), 5 m, in
// the Mahakam delta, 7 m away). One between other CRSs of the same datums succeeds it there as any other: at
// the nine points the transformer takes the record or one nearer to current, wherever a current record holds
// the point too. Both ways, and in a batch; a supersession of a record the formulas here do not compute (a
// grid, heights, ends that are not geographic 2D) is counted apart.
TEST(SupersededRecordsSweep, EveryRecordSupersededAcrossPairsOfCrss) {
  const testing::DatasetOperations& d = dataset();
  std::size_t across = 0, elsewhere = 0, not_computed = 0;
  std::set<std::string> superseded;
  std::vector<Probe> all;
  for (const auto& [code, next] : d.successors) {
    const Operation& op = d.operations.at(code);
    bool any = false;
    for (const std::string& n : next) {
      const Operation& successor = d.operations.at(n);
      if (successor.source == op.source && successor.target == op.target) continue;
      ++across;
      any = true;
      elsewhere += d.succeeds_elsewhere(code, n);
      not_computed += !swept(op);
    }
    if (!any || !swept(op) || !superseded.insert(code).second) continue;
    for (const auto& [lon, lat] : nine_points(op)) all.push_back({&op, lon, lat});
  }
  std::vector<std::string> faults;
  Taken taken;
  const RanksBefore ranks_before = [&](const Probe& p, const std::vector<const Operation*>& records) {
    if (!d.superseded_elsewhere(p.record->code)) return ranks_before_superseded(p, records);
    const std::optional<double> accuracy = accuracy_of(records);
    const std::optional<double>& own = p.record->accuracy;
    return !own.has_value() || (accuracy.has_value() && *accuracy <= *own);
  };
  const auto pairs = by_pair(all);
  for (const auto& [pair, points] : pairs) sweep_pair(pair.first, pair.second, points, ranks_before, faults, taken);
  std::cout << across << " supersessions across pairs of CRSs, " << elsewhere << " of them between other datums, "
            << not_computed << " of records the formulas here do not compute; " << superseded.size()
            << " records swept at " << all.size() << " points: " << taken.own << " took the record, " << taken.other
            << " records that rank before it\n";
  EXPECT_EQ(across, 94u);
  EXPECT_GE(superseded.size(), 12u);
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << listed(faults);
}

}  // namespace
}  // namespace meridra::db
