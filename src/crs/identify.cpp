#include "crs/identify.hpp"

#include <algorithm>
#include <cmath>

namespace meridra::crs {

namespace {

constexpr std::size_t kMaxCandidates = 5;

bool has_code(const std::vector<IdentifyCandidate>& list, const std::string& code) {
  return std::any_of(list.begin(), list.end(), [&](const IdentifyCandidate& c) { return c.code == code; });
}

void add_guess(std::vector<IdentifyCandidate>& list, const char* name, const char* code, std::int32_t confidence) {
  if (!has_code(list, code)) list.push_back({name, code, "EPSG", confidence});
}

}  // namespace

std::vector<IdentifyCandidate> identify_crs(const Crs& crs, crs::DatabaseLookup& lookup) {
  std::vector<IdentifyCandidate> list;

  // The CRS's own stamp is looked at before bound CRSs are followed: a bound CRS may carry the code.
  if (const auto& id = crs.identifier(); id.has_value() && id->authority == "EPSG" && !id->code.empty()) {
    list.push_back({crs.name(), id->code, "EPSG", 100});
    if (auto datum = lookup.datum_code(id->code)) list.push_back({crs.name(), *datum, "EPSG", 95});
  }

  if (const GeodeticCrs* g = crs.geodetic_base()) {
    // Strict tests: a NaN axis passes neither.
    const double a = g->datum.ellipsoid.a;
    if (std::fabs(a - 6378137.0) < 1.0) {
      add_guess(list, "WGS 84", "4326", 70);
      add_guess(list, "NAD83", "4269", 50);
    }
    if (std::fabs(a - 6377563.396) < 1.0) add_guess(list, "OSGB 1936", "4277", 40);
  }

  std::stable_sort(list.begin(), list.end(),
                   [](const IdentifyCandidate& x, const IdentifyCandidate& y) { return x.confidence > y.confidence; });
  auto last = std::unique(list.begin(), list.end(),
                          [](const IdentifyCandidate& x, const IdentifyCandidate& y) { return x.code == y.code; });
  list.erase(last, list.end());
  if (list.size() > kMaxCandidates) list.resize(kMaxCandidates);
  return list;
}

}  // namespace meridra::crs
