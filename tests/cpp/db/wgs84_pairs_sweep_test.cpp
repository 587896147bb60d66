// Every geodetic datum whose Helmert records join it to WGS 84, stated to WGS 84, stated from it (IG05/12
// Intermediate CRS's, all from WGS 84) or both ways: at the middle of each such record's area, the
// transformer from the datum's geographic 2D CRS to WGS 72 (EPSG:4322), which the search joins through
// WGS 84, takes the very record the transformer to WGS 84 alone takes there (a record stated from WGS 84 run
// backwards), joined with one of WGS 72's: of records that rank alike (accuracy, then the smaller area), the
// first by name on every route (HD72 to WGS 84 (3) before (4), of one area and accuracy). Its point is the
// one the records' formulas give, with their parameters from the EPSG dataset, and the transformer from
// WGS 72 back names the same records and gives the formulas run backwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dataset_operations.hpp"
#include "transformers.hpp"

namespace meridra::db {
namespace {

using testing::chain_point;
using testing::metres_apart;
using Operation = testing::DatasetOperation;

constexpr const char* kWgs84Datum = "6326";
constexpr const char* kWgs72 = "4322";

// A datum's records to or from WGS 84 that the test computes, and the geographic 2D CRS it runs them from.
struct Datum {
  std::string crs;
  std::vector<const Operation*> records;
  bool to_wgs84 = false, from_wgs84 = false;
};

std::map<std::string, Datum> datums_joined_to_wgs84() {
  const testing::DatasetOperations& d = testing::dataset_operations();
  std::map<std::string, Datum> out;
  for (const auto& [code, op] : d.operations) {
    if (op.deprecated || op.boxes.empty() || !testing::formula_method(op.method)) continue;
    const std::optional<std::pair<std::string, std::string>> datums = d.geodetic_datums(op);
    if (!datums.has_value() || d.datum(op.source).empty() || d.datum(op.target).empty()) continue;
    const bool from_wgs84 = d.datum(op.source) == kWgs84Datum;
    const std::string other = from_wgs84 ? d.datum(op.target) : d.datum(op.source);
    if (other == kWgs84Datum || (!from_wgs84 && d.datum(op.target) != kWgs84Datum)) continue;
    Datum& datum = out[other];
    datum.records.push_back(&op);
    (from_wgs84 ? datum.from_wgs84 : datum.to_wgs84) = true;
  }
  // A datum that records join to WGS 72 itself takes those there, not a route through WGS 84.
  out.erase(d.datum(kWgs72));
  for (const auto& [code, op] : d.operations) {
    if (op.deprecated) continue;
    const std::string s = d.datum(op.source), t = d.datum(op.target), wgs72 = d.datum(kWgs72);
    if (s == wgs72) out.erase(t);
    if (t == wgs72) out.erase(s);
  }
  // The current geographic 2D CRS of lowest code on each; a datum without one is not swept.
  const std::map<std::string, std::string> lowest = d.lowest_geographic_2d();
  for (auto& [datum, entry] : out) {
    if (const auto found = lowest.find(datum); found != lowest.end()) entry.crs = found->second;
  }
  std::erase_if(out, [](const auto& entry) { return entry.second.crs.empty(); });
  return out;
}

std::vector<std::string> sorted_names(const std::string& name) {
  std::vector<std::string> names = testing::operation_record_names(name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Wgs84PairsSweep, ARouteThroughWgs84TakesTheRecordTheDatumTakesToWgs84) {
  const testing::DatasetOperations& d = testing::dataset_operations();
  const std::map<std::string, Datum> datums = datums_joined_to_wgs84();
  // WGS 72's current records to WGS 84, one of which joins every route.
  std::vector<const Operation*> wgs72_records;
  const std::pair<std::string, std::string> wgs72_pair = std::minmax(std::string(kWgs84Datum), d.datum(kWgs72));
  for (const auto& [code, op] : d.operations) {
    if (!op.deprecated && d.generation(code) == 0 && d.geodetic_datums(op) == wgs72_pair) {
      wgs72_records.push_back(&op);
    }
  }
  std::vector<std::string> faults;
  std::size_t from_only = 0, both_ways = 0, compared = 0, from_records = 0;
  for (const auto& [code, datum] : datums) {
    from_only += datum.from_wgs84 && !datum.to_wgs84;
    both_ways += datum.from_wgs84 && datum.to_wgs84;
    const std::optional<transformer::Facade> alone = testing::facade_between(datum.crs, "4326");
    const std::optional<transformer::Facade> there = testing::facade_between(datum.crs, kWgs72);
    const std::optional<transformer::Facade> back = testing::facade_between(kWgs72, datum.crs);
    if (!alone.has_value() || !there.has_value() || !back.has_value()) {
      faults.push_back(datum.crs + ": no transformer");
      continue;
    }
    for (const Operation* record : datum.records) {
      const auto [lon, lat] = record->boxes.front().at(0.5, 0.5);
      std::ostringstream what;
      what.precision(10);
      what << "EPSG:" << datum.crs << " at " << lon << " " << lat << " (middle of " << record->name << ")";
      const auto fault = [&](const std::string& why) { faults.push_back(what.str() + ": " + why); };
      // The record the datum takes to WGS 84 alone there; only where it is one record of WGS 84's.
      const auto to_wgs84 = alone->transform_3d(lon, lat, 0);
      std::string why;
      const std::string alone_name = alone->last_operation().value_or("");
      const auto alone_records = testing::records_named(alone_name, why);
      if (!to_wgs84.ok() || !alone_records.has_value() || alone_records->size() != 1 ||
          !testing::formula_method(alone_records->front()->method) ||
          std::find(datum.records.begin(), datum.records.end(), alone_records->front()) == datum.records.end()) {
        continue;
      }
      const Operation* own = alone_records->front();
      const auto r = there->transform_3d(lon, lat, 0);
      if (!r.ok() || !std::isfinite(r->x) || !std::isfinite(r->y)) {
        fault("no point to WGS 72");
        continue;
      }
      const std::string name = there->last_operation().value_or("");
      const auto taken = testing::records_named(name, why);
      if (!taken.has_value()) {
        fault("took " + name + ": " + why);
        continue;
      }
      if (std::none_of(wgs72_records.begin(), wgs72_records.end(),
                       [&](const Operation* op) { return op->holds(lon, lat); })) {
        continue;
      }
      ++compared;
      from_records += d.datum(own->source) == kWgs84Datum;
      if (taken->size() != 2 || std::find(taken->begin(), taken->end(), own) == taken->end()) {
        fault("took " + name + ", not " + own->name + " as to WGS 84 alone");
        continue;
      }
      const auto want = chain_point(*taken, false, datum.crs, kWgs72, lon, lat);
      if (!want.has_value() || metres_apart(r->x, r->y, want->first, want->second) > 1e-4) {
        fault("took " + name + ", not at its records' formulas' point");
        continue;
      }
      const auto b = back->transform_3d(r->x, r->y, 0);
      const std::string back_name = back->last_operation().value_or("");
      if (!b.ok() || sorted_names(back_name) != sorted_names(name)) {
        fault("took " + name + " there, " + back_name + " back");
        continue;
      }
      const auto home = chain_point(*taken, true, kWgs72, datum.crs, r->x, r->y);
      if (!home.has_value() || metres_apart(b->x, b->y, home->first, home->second) > 1e-4) {
        fault("the way back is not the records' formulas run backwards");
      }
    }
  }
  std::cout << datums.size() << " datums joined to WGS 84 by Helmert records (" << from_only
            << " by records from WGS 84 alone, " << both_ways << " both ways); " << compared
            << " record areas compared, " << from_records << " of them taken against a record from WGS 84\n";
  EXPECT_GE(from_only, 1u);
  EXPECT_GE(from_records, 1u);
  EXPECT_GT(compared, 300u);
  std::ostringstream lines;
  for (std::size_t i = 0; i < faults.size() && i < 60; ++i) lines << "\n  " << faults[i];
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << lines.str();
}

}  // namespace
}  // namespace meridra::db
