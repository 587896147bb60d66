#include "crs/identify.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "common/ascii_case.hpp"
#include "crs/coordinate_system.hpp"
#include "crs/identification_match.hpp"

namespace meridra::crs {

namespace {

constexpr std::size_t kMaxCandidates = 5;
constexpr std::int32_t kSameName = 90;
constexpr std::int32_t kOneDatum = 80;
constexpr std::int32_t kSeveralDatums = 75;

bool has_code(const std::vector<IdentifyCandidate>& list, const std::string& code) {
  return std::any_of(list.begin(), list.end(), [&](const IdentifyCandidate& c) { return c.code == code; });
}

void add_guess(std::vector<IdentifyCandidate>& list, const char* name, const char* code, std::int32_t confidence) {
  if (!has_code(list, code)) list.push_back({name, code, "EPSG", confidence});
}

const GeodeticDatum& datum_of(const Crs& crs) {
  if (const ProjectedCrs* p = crs.as_projected()) return p->base.datum;
  return crs.as_geodetic()->datum;
}

bool named_alike(const std::string& known, const std::string& candidate) {
  return !known.empty() && known != "unknown" && common::equals_ignore_ascii_case(known, candidate);
}

// The database CRSs of the CRS's kind under its key: those the search cannot tell apart from it yet.
std::vector<CrsCandidate> found_under_key(const Crs& crs, DatabaseLookup& lookup) {
  if (const ProjectedCrs* p = crs.as_projected()) {
    if (std::optional<ProjectedKey> key = projected_key(*p)) return lookup.projected_crs_like(*key);
    return {};
  }
  if (crs.kind() == CrsKind::Geocentric) return lookup.geocentric_crs_like(figure_key(crs.as_geodetic()->datum));
  return {};
}

// The direction of the CRS's first axis, as the database candidates give theirs.
std::string first_axis(const Crs& crs) {
  const std::optional<AxisInfo> axis = crs.axis_at(0);
  return axis.has_value() ? std::string(axis_direction_text(axis->direction)) : "";
}

// The first database CRS, in the order of preference, that is the same CRS: the one of the same name, the
// one whose dataset axis order is the CRS's (of a UTM zone in easting, northing order and the same zone in
// northing, easting order), a current one, the one of the widest area of use, the one of the lowest code.
// Each is built and compared whole, so a candidate of the key that differs in another parameter is passed
// over. None when that CRS's confidence is below `at_least`: the candidates that cannot reach it are never
// built.
std::optional<IdentifyCandidate> best_same_crs(const Crs& crs, DatabaseLookup& lookup, std::int32_t at_least) {
  std::vector<CrsCandidate> found = found_under_key(crs, lookup);
  const std::string axis = first_axis(crs);
  auto rank = [&](const CrsCandidate& c) {
    return std::make_tuple(!named_alike(crs.name(), c.name), c.first_axis != axis, c.deprecated, -c.area,
                           c.code.size(), c.code);
  };
  std::sort(found.begin(), found.end(),
            [&](const CrsCandidate& x, const CrsCandidate& y) { return rank(x) < rank(y); });
  std::set<std::string> datums;
  for (const CrsCandidate& c : found) datums.insert(c.datum_code);
  const std::optional<std::string>& keyword = datum_of(crs).datum_keyword;
  for (const CrsCandidate& c : found) {
    // The most a candidate can score. It never rises along the order (the same name ranks first), so the
    // first candidate below `at_least` ends the search: whichever is the same CRS scores too little.
    const std::int32_t most = named_alike(crs.name(), c.name)                ? kSameName
                              : keyword.has_value() || datums.size() == 1 ? kOneDatum
                                                                            : kSeveralDatums;
    if (most < at_least) return std::nullopt;
    std::optional<Crs> built = lookup.crs_by_code(c.code);
    if (!built.has_value() || !same_for_identification(crs, *built)) continue;
    // The text named the datum ("+datum=WGS84"), or the key leaves one datum only.
    const bool one_datum = (keyword.has_value() && datum_of(*built).datum_keyword == keyword) || datums.size() == 1;
    const std::int32_t confidence = named_alike(crs.name(), c.name) ? kSameName
                                    : one_datum                     ? kOneDatum
                                                                    : kSeveralDatums;
    if (confidence < at_least) return std::nullopt;
    return IdentifyCandidate{c.name, c.code, "EPSG", confidence};
  }
  return std::nullopt;
}

}  // namespace

std::vector<IdentifyCandidate> identify_crs(const Crs& crs, crs::DatabaseLookup& lookup) {
  std::vector<IdentifyCandidate> list;

  // The CRS's own stamp is looked at before bound CRSs are followed: a bound CRS may carry the code.
  const bool stamped = crs.identifier().has_value() && crs.identifier()->authority == "EPSG" &&
                       !crs.identifier()->code.empty();
  if (stamped) {
    const auto& id = crs.identifier();
    list.push_back({crs.name(), id->code, "EPSG", 100});
    if (auto datum = lookup.datum_code(id->code)) list.push_back({crs.name(), *datum, "EPSG", 95});
  }

  const Crs& unbound = crs.unbound();
  switch (unbound.kind()) {
    case CrsKind::Geographic: {
      // Strict tests: a NaN axis passes neither.
      const double a = unbound.as_geodetic()->datum.ellipsoid.a;
      if (std::fabs(a - 6378137.0) < 1.0) {
        add_guess(list, "WGS 84", "4326", 70);
        add_guess(list, "NAD83", "4269", 50);
      }
      if (std::fabs(a - 6377563.396) < 1.0) add_guess(list, "OSGB 1936", "4277", 40);
      break;
    }
    case CrsKind::Projected:
    case CrsKind::Geocentric:
      // A stamped CRS needs no search; the geographic guesses are never the code of these kinds.
      if (!stamped) {
        if (std::optional<IdentifyCandidate> same = best_same_crs(unbound, lookup, 0)) list.push_back(std::move(*same));
      }
      break;
    default:
      break;
  }

  std::stable_sort(list.begin(), list.end(),
                   [](const IdentifyCandidate& x, const IdentifyCandidate& y) { return x.confidence > y.confidence; });
  auto last = std::unique(list.begin(), list.end(),
                          [](const IdentifyCandidate& x, const IdentifyCandidate& y) { return x.code == y.code; });
  list.erase(last, list.end());
  if (list.size() > kMaxCandidates) list.resize(kMaxCandidates);
  return list;
}

std::optional<IdentifyCandidate> identify_by_definition(const Crs& crs, crs::DatabaseLookup& lookup,
                                                       std::int32_t at_least) {
  const Crs& unbound = crs.unbound();
  if (unbound.kind() != CrsKind::Projected && unbound.kind() != CrsKind::Geocentric) return std::nullopt;
  return best_same_crs(unbound, lookup, at_least);
}

}  // namespace meridra::crs
