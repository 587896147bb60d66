// The searches through WGS 84 of the database lookup interface: the Helmert transformations to EPSG 4326
// from a CRS's datum, and the routes to EPSG 4326 through Helmert transformations alone, or through one and
// longitude rotations (prime-meridian changes); each list kept once read.
#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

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

// The same, noting a failed look-up.
template <class T>
T value_or_empty(engine::OpResult<T> found, bool& failed) {
  failed = failed || !found.ok();
  return value_or_empty(std::move(found));
}

// The lists through WGS 84 one image gave, by CRS code: each search between two datums that both reach
// WGS 84 asks for both sides' records (dozens for ED50, whose parameters and units take longer to read than
// the rest of the search of a route). Only answers read without a failed look-up are kept.
struct KeptWgs84Lists {
  std::mutex mutex;
  std::unordered_map<std::string, std::vector<crs::DbHelmertStep>> helmert;
  std::unordered_map<std::string, std::vector<crs::DbHelmertRoute>> routes;
  // Whether a CRS's datum has a Helmert record, or a concatenated operation, to WGS 84 at all: every search
  // between two datums asks both before it reads a record, and most datums answer no.
  std::unordered_map<std::string, bool> has_helmert, has_concatenated;
};

// The list of `code` kept in `lists` (a member of KeptWgs84Lists), else the one `read` makes, kept where it
// read it without a failed look-up.
template <class List, class Read>
List kept_or_read(const std::shared_ptr<KeptWgs84Lists>& kept, std::unordered_map<std::string, List>& lists,
                  const std::string& code, Read read) {
  {
    std::lock_guard<std::mutex> lock(kept->mutex);
    if (const auto found = lists.find(code); found != lists.end()) return found->second;
  }
  bool failed = false;
  List out = read(failed);
  if (!failed) {
    std::lock_guard<std::mutex> lock(kept->mutex);
    lists.emplace(code, out);
  }
  return out;
}

// The datum of a CRS other than WGS 84, or none.
std::optional<std::string> non_wgs84_datum(const CrsDatabase& db, const std::string& code, bool& failed) {
  std::optional<std::string> datum = value_or_empty(query_datum_code_of_crs(db, code), failed);
  if (datum && *datum == kWgs84Datum) return std::nullopt;
  return datum;
}

// The geodetic CRSs on the datum of a CRS other than WGS 84: none for WGS 84 or a CRS of no datum.
std::vector<std::string> crss_of_datum(const CrsDatabase& db, const std::string& code, bool& failed) {
  const std::optional<std::string> datum = non_wgs84_datum(db, code, failed);
  if (!datum) return {};
  return value_or_empty(query_geodetic_crs_codes_of_datum(db, *datum), failed);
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

// A concatenated operation as a route: Helmert steps that are not time-dependent, the first from a CRS on
// the CRS's ellipsoid, each from where the one before ends and the last ending at EPSG 4326, and otherwise
// longitude rotations alone, which turn longitudes before the shift: with several shifts there is no
// rotation (it would have to fall between two of them, where a route carries no longitudes). Shifts run in
// turn on geocentric coordinates, the height each gives carried to the next, as the operation runs alone
// (Indian 1960 to WGS 84 (1) through WGS 72BE).
std::optional<crs::DbHelmertRoute> route_of(const CrsDatabase& db, const ConcatenatedOperationWithSteps& op,
                                            const std::optional<std::string>& ellipsoid) {
  if (!op.all_steps_resolved || op.steps.empty()) return std::nullopt;
  crs::DbHelmertRoute route;
  std::optional<double> step_accuracy = 0.0;
  bool rotated = false;
  std::string at;  // where the Helmert steps so far end
  for (const OperationStepRecord& step : op.steps) {
    route.steps.emplace_back(step.table, step.code);
    if (step_accuracy && step.accuracy) {
      *step_accuracy += *step.accuracy;
    } else {
      step_accuracy.reset();
    }
    if (step.table == "helmert_transformation") {
      const std::string& far_end = step.reverse ? step.source_crs_code : step.target_crs_code;
      const std::string& near_end = step.reverse ? step.target_crs_code : step.source_crs_code;
      if (route.helmert_steps.empty() ? !same_ellipsoid(db, ellipsoid, near_end) : near_end != at) return std::nullopt;
      at = far_end;
      engine::OpResult<HelmertRecord> helmert = query_helmert_by_code(db, step.code);
      if (!helmert.ok() || helmert->time_dependent()) return std::nullopt;
      route.helmert_steps.push_back({static_cast<crs::DbHelmert>(std::move(helmert).value()), step.reverse});
    } else if (step.table == "other_transformation" && step.method_code == "9601") {
      const double angle = angle_to_degrees(db, step.param1_value, step.param1_uom_code);
      route.longitude_rotation += step.reverse ? -angle : angle;
      rotated = true;
    } else {
      return std::nullopt;
    }
  }
  if (route.helmert_steps.empty() || at != kWgs84Crs) return std::nullopt;
  if (rotated && route.helmert_steps.size() != 1) return std::nullopt;
  route.accuracy = op.accuracy ? op.accuracy : step_accuracy;
  route.table = "concatenated_operation";
  route.code = op.code;
  route.name = op.name;
  route.extent_code = op.extent_code;
  return route;
}

}  // namespace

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
  const std::shared_ptr<KeptWgs84Lists> kept = per_image<KeptWgs84Lists>();
  return kept_or_read(kept, kept->helmert, crs_code, [&](bool& failed) {
    std::vector<crs::DbHelmertStep> out;
    const std::vector<std::string> crss = crss_of_datum(*this, crs_code, failed);
    if (crss.empty()) return out;
    const std::vector<std::string> hubs = wgs84_crss(*this);
    // EPSG states a datum's records either way: IG05/12 Intermediate CRS's all run from WGS 84, and such a
    // record runs backwards to reach it.
    for (const bool from_wgs84 : {false, true}) {
      const std::vector<std::string>& sources = from_wgs84 ? hubs : crss;
      const std::vector<std::string>& targets = from_wgs84 ? crss : hubs;
      for (HelmertRecord& record : value_or_empty(query_helmert_between(*this, sources, targets), failed)) {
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
  });
}

bool CrsDatabase::has_helmert_to_wgs84(const std::string& crs_code) {
  const std::shared_ptr<KeptWgs84Lists> kept = per_image<KeptWgs84Lists>();
  return kept_or_read(kept, kept->has_helmert, crs_code, [&](bool& failed) {
    const std::vector<std::string> crss = crss_of_datum(*this, crs_code, failed);
    if (crss.empty()) return false;
    // The index of the operations' ends answers without reading a record, where it can.
    const std::vector<std::string> hubs = wgs84_crss(*this);
    for (const bool from_wgs84 : {false, true}) {
      const std::vector<std::string>& sources = from_wgs84 ? hubs : crss;
      const std::vector<std::string>& targets = from_wgs84 ? crss : hubs;
      const std::optional<bool> known =
          OperationEnds::of(*this)->join(*this, OperationEnds::Table::Helmert, sources, targets);
      if (known.has_value() ? *known
                            : !value_or_empty(query_helmert_codes_between(*this, sources, targets), failed).empty()) {
        return true;
      }
    }
    return false;
  });
}

bool CrsDatabase::has_concatenated_to_wgs84(const std::string& crs_code) {
  const std::shared_ptr<KeptWgs84Lists> kept = per_image<KeptWgs84Lists>();
  return kept_or_read(kept, kept->has_concatenated, crs_code, [&](bool& failed) {
    const std::vector<std::string> crss = crss_of_datum(*this, crs_code, failed);
    if (crss.empty()) return false;
    return OperationEnds::of(*this)
        ->join(*this, OperationEnds::Table::Concatenated, crss, {kWgs84Crs})
        .value_or(true);
  });
}

std::vector<crs::DbHelmertRoute> CrsDatabase::helmert_routes_to_wgs84(const std::string& crs_code) {
  const std::shared_ptr<KeptWgs84Lists> kept = per_image<KeptWgs84Lists>();
  return kept_or_read(kept, kept->routes, crs_code, [&](bool& failed) {
    std::vector<crs::DbHelmertRoute> out;
    const std::optional<std::string> datum = non_wgs84_datum(*this, crs_code, failed);
    if (!datum) return out;
    const std::optional<std::string> ellipsoid = value_or_empty(query_ellipsoid_code_of_crs(*this, crs_code), failed);
    const std::vector<std::string> crss = value_or_empty(query_geodetic_crs_codes_of_datum(*this, *datum), failed);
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
          if (rotation.target_crs_code.empty() || !same_ellipsoid(*this, ellipsoid, rotation.target_crs_code)) {
            continue;
          }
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
  });
}

}  // namespace meridra::db
