// The searches through WGS 84 of the database lookup interface: Helmert pairs that meet at EPSG 4326,
// the Helmert transformations to EPSG 4326 from a CRS's datum, and the routes to EPSG 4326 through
// exactly one Helmert transformation and longitude rotations (prime-meridian changes).
#include <algorithm>

#include "db/angles.hpp"
#include "db/crs_database_handle.hpp"
#include "db/crs_lookups.hpp"
#include "db/lookup_order.hpp"
#include "db/operation_ends.hpp"
#include "db/operation_lists.hpp"
#include "db/transformation_records.hpp"

namespace meridra::db {
namespace {

constexpr const char* kWgs84Crs = "4326";
constexpr const char* kWgs84Datum = "6326";

template <class T>
T value_or_empty(engine::OpResult<T> found) {
  return found.ok() ? std::move(found).value() : T{};
}

// The datum of a CRS other than WGS 84, or none.
std::optional<std::string> non_wgs84_datum(const CrsDatabase& db, const std::string& code) {
  std::optional<std::string> datum = value_or_empty(query_datum_code_of_crs(db, code));
  if (datum && *datum == kWgs84Datum) return std::nullopt;
  return datum;
}

// The Helmert transformation to EPSG 4326 of smallest known accuracy from this CRS; the first found among
// equals, and the first of all when none has an accuracy.
std::optional<std::string> best_helmert_code(const CrsDatabase& db, const std::string& crs_code) {
  std::optional<std::string> best;
  std::optional<double> best_accuracy;
  for (const std::string& code : value_or_empty(query_helmert_codes_to_wgs84(db, crs_code))) {
    engine::OpResult<HelmertRecord> record = query_helmert_by_code(db, code);
    const std::optional<double> accuracy = record.ok() ? record->accuracy : std::nullopt;
    if (!best || (accuracy && (!best_accuracy || *accuracy < *best_accuracy))) {
      best = code;
      best_accuracy = accuracy;
    }
  }
  return best;
}

// Passes unless both CRSs have a known ellipsoid and the two differ.
bool same_ellipsoid(const CrsDatabase& db, const std::optional<std::string>& reference, const std::string& crs_code) {
  if (!reference) return true;
  const std::optional<std::string> other = value_or_empty(query_ellipsoid_code_of_crs(db, crs_code));
  return !other || *other == *reference;
}

bool has_route(const std::vector<crs::DbHelmertRoute>& routes, const std::string& code) {
  return std::any_of(routes.begin(), routes.end(), [&](const crs::DbHelmertRoute& r) { return r.code == code; });
}

// A concatenated operation as a route: exactly one Helmert step ending at EPSG 4326 on the CRS's
// ellipsoid and not time-dependent, every other step a longitude rotation.
std::optional<crs::DbHelmertRoute> route_of(const CrsDatabase& db, const ConcatenatedOperationWithSteps& op,
                                            const std::optional<std::string>& ellipsoid) {
  if (!op.all_steps_resolved || op.steps.empty()) return std::nullopt;
  crs::DbHelmertRoute route;
  std::optional<double> step_accuracy = 0.0;
  for (const OperationStepRecord& step : op.steps) {
    route.steps.emplace_back(step.table, step.code);
    if (step_accuracy && step.accuracy) {
      *step_accuracy += *step.accuracy;
    } else {
      step_accuracy.reset();
    }
    if (step.table == "helmert_transformation") {
      if (!route.helmert_steps.empty()) return std::nullopt;
      const std::string& far_end = step.reverse ? step.source_crs_code : step.target_crs_code;
      const std::string& near_end = step.reverse ? step.target_crs_code : step.source_crs_code;
      if (far_end != kWgs84Crs || !same_ellipsoid(db, ellipsoid, near_end)) return std::nullopt;
      engine::OpResult<HelmertRecord> helmert = query_helmert_by_code(db, step.code);
      if (!helmert.ok() || helmert->time_dependent()) return std::nullopt;
      route.helmert_steps.push_back({static_cast<crs::DbHelmert>(std::move(helmert).value()), step.reverse});
    } else if (step.table == "other_transformation" && step.method_code == "9601") {
      const double angle = angle_to_degrees(db, step.param1_value, step.param1_uom_code);
      route.longitude_rotation += step.reverse ? -angle : angle;
    } else {
      return std::nullopt;
    }
  }
  if (route.helmert_steps.size() != 1) return std::nullopt;
  route.accuracy = op.accuracy ? op.accuracy : step_accuracy;
  route.table = "concatenated_operation";
  route.code = op.code;
  route.name = op.name;
  route.extent_code = op.extent_code;
  return route;
}

}  // namespace

std::vector<crs::DbHubPair> CrsDatabase::helmert_via_wgs84(const std::string& source_datum_code,
                                                           const std::string& target_datum_code) {
  std::vector<crs::DbHubPair> out;
  const std::vector<std::string> sources = value_or_empty(query_geodetic_crs_codes_of_datum(*this, source_datum_code));
  const std::vector<std::string> targets = value_or_empty(query_geodetic_crs_codes_of_datum(*this, target_datum_code));
  // The target side's best transformations do not depend on the source side: found once, and when the
  // target side has none there is no pair to make, whatever the source side has.
  std::vector<std::optional<std::string>> target_best;
  for (const std::string& t : targets) target_best.push_back(best_helmert_code(*this, t));
  if (std::none_of(target_best.begin(), target_best.end(), [](const auto& b) { return b.has_value(); })) return out;
  for (const std::string& s : sources) {
    const std::optional<std::string> source_best = best_helmert_code(*this, s);
    if (!source_best) continue;
    for (const std::optional<std::string>& t : target_best) {
      if (t) out.push_back({kWgs84Crs, *source_best, *t});
    }
  }
  return out;
}

namespace {

// The CRSs of WGS 84's datum, EPSG 4326 first, then its 3D and geocentric twins: the records of some
// datums end at WGS 84's geocentric CRS only.
std::vector<std::string> wgs84_crss(const CrsDatabase& db) {
  std::vector<std::string> hubs{kWgs84Crs};
  for (std::string& code : value_or_empty(query_geodetic_crs_codes_of_datum(db, kWgs84Datum))) {
    if (code != kWgs84Crs) hubs.push_back(std::move(code));
  }
  return hubs;
}

}  // namespace

std::vector<crs::DbHelmertStep> CrsDatabase::helmert_to_wgs84(const std::string& crs_code) {
  std::vector<crs::DbHelmertStep> out;
  const std::optional<std::string> datum = non_wgs84_datum(*this, crs_code);
  if (!datum) return out;
  const std::vector<std::string> crss = value_or_empty(query_geodetic_crs_codes_of_datum(*this, *datum));
  if (crss.empty()) return out;
  const std::vector<std::string> hubs = wgs84_crss(*this);
  // EPSG states a datum's records either way: IG05/12 Intermediate CRS's all run from WGS 84, and such a
  // record runs backwards to reach it.
  for (const bool from_wgs84 : {false, true}) {
    const std::vector<std::string>& sources = from_wgs84 ? hubs : crss;
    const std::vector<std::string>& targets = from_wgs84 ? crss : hubs;
    for (HelmertRecord& record : value_or_empty(query_helmert_between(*this, sources, targets))) {
      crs::DbHelmert h = static_cast<crs::DbHelmert>(std::move(record));
      const bool seen = std::any_of(out.begin(), out.end(),
                                    [&](const crs::DbHelmertStep& o) { return o.helmert.code == h.code; });
      if (!seen) out.push_back({std::move(h), from_wgs84});
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const crs::DbHelmertStep& a, const crs::DbHelmertStep& b) {
    return compare_accuracy(a.helmert.accuracy, b.helmert.accuracy) < 0;
  });
  return out;
}

bool CrsDatabase::has_helmert_to_wgs84(const std::string& crs_code) {
  const std::optional<std::string> datum = non_wgs84_datum(*this, crs_code);
  if (!datum) return false;
  const std::vector<std::string> crss = value_or_empty(query_geodetic_crs_codes_of_datum(*this, *datum));
  if (crss.empty()) return false;
  // The index of the operations' ends answers without reading a record, where it can.
  const std::vector<std::string> hubs = wgs84_crss(*this);
  for (const bool from_wgs84 : {false, true}) {
    const std::vector<std::string>& sources = from_wgs84 ? hubs : crss;
    const std::vector<std::string>& targets = from_wgs84 ? crss : hubs;
    const std::optional<bool> known = OperationEnds::of(*this)->join(*this, OperationEnds::Table::Helmert, sources,
                                                                     targets);
    if (known.has_value() ? *known : !value_or_empty(query_helmert_codes_between(*this, sources, targets)).empty()) {
      return true;
    }
  }
  return false;
}

std::vector<crs::DbHelmertRoute> CrsDatabase::helmert_routes_to_wgs84(const std::string& crs_code) {
  std::vector<crs::DbHelmertRoute> out;
  const std::optional<std::string> datum = non_wgs84_datum(*this, crs_code);
  if (!datum) return out;
  const std::optional<std::string> ellipsoid = value_or_empty(query_ellipsoid_code_of_crs(*this, crs_code));
  const std::vector<std::string> crss = value_or_empty(query_geodetic_crs_codes_of_datum(*this, *datum));
  bool seen_operation = false;
  for (const std::string& code : crss) {
    for (const ConcatenatedOperationWithSteps& op : query_concatenated_with_steps_between(*this, code, kWgs84Crs)) {
      seen_operation = true;
      std::optional<crs::DbHelmertRoute> route = route_of(*this, op, ellipsoid);
      if (route && !has_route(out, route->code)) out.push_back(std::move(*route));
    }
  }
  if (out.empty() && !seen_operation) {
    // No concatenated operation at all: a longitude rotation to a CRS on the same ellipsoid, then that
    // CRS's Helmert transformations to WGS 84.
    for (const std::string& code : crss) {
      for (const OperationStepRecord& rotation : query_longitude_rotations_from(*this, code)) {
        if (rotation.target_crs_code.empty() || !same_ellipsoid(*this, ellipsoid, rotation.target_crs_code)) continue;
        const double angle = angle_to_degrees(*this, rotation.param1_value, rotation.param1_uom_code);
        for (crs::DbHelmertStep& helmert : helmert_to_wgs84(rotation.target_crs_code)) {
          const std::string route_code = rotation.code + "+" + helmert.helmert.code;
          if (has_route(out, route_code)) continue;
          crs::DbHelmertRoute route;
          route.accuracy = rotation.accuracy && helmert.helmert.accuracy
                               ? std::optional<double>(*rotation.accuracy + *helmert.helmert.accuracy)
                               : std::nullopt;
          route.code = route_code;
          route.name = rotation.name + " + " + helmert.helmert.name;
          route.steps = {{"other_transformation", rotation.code}, {"helmert_transformation", helmert.helmert.code}};
          route.extent_code = helmert.helmert.extent_code;
          route.longitude_rotation = angle;
          route.helmert_steps.push_back(std::move(helmert));
          out.push_back(std::move(route));
        }
      }
    }
  }
  sort_routes(*this, out);
  return out;
}

}  // namespace meridra::db
