#include "crs/identify.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "crs/datum_identity.hpp"
#include "crs/identification_match.hpp"

namespace meridra::crs {

namespace {

constexpr std::size_t kMaxCandidates = 5;

// A vertical or compound CRS has no key to search by: the database CRS of its name that is the same CRS
// (for a compound CRS, component by component, each geodetic part on the datum it computes on: one that
// states another datum than the code's part, on the same figure, is not the code, whatever its name), a
// current one first, then the lowest code.
std::optional<DefinitionMatch> same_crs_named(const Crs& crs, DatabaseLookup& lookup) {
  if (crs.name().empty() || crs.name() == "unknown") return std::nullopt;
  std::vector<CrsCandidate> found = lookup.crs_named(crs.kind(), crs.name());
  auto rank = [](const CrsCandidate& c) { return std::make_tuple(c.deprecated, c.code.size(), c.code); };
  std::sort(found.begin(), found.end(),
            [&](const CrsCandidate& x, const CrsCandidate& y) { return rank(x) < rank(y); });
  for (const CrsCandidate& c : found) {
    const std::shared_ptr<const IdentificationCandidate> built = lookup.identification_candidate(c.code);
    if (built != nullptr && same_for_identification(crs, built->crs) && on_same_datums(crs, built->crs, lookup)) {
      return DefinitionMatch{IdentifyCandidate{c.name, c.code, "EPSG", kSameNameConfidence},
                             std::shared_ptr<const Crs>(built, &built->crs), c.datum_code, std::nullopt};
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<IdentifyCandidate> identify_crs(const Crs& crs, crs::DatabaseLookup& lookup) {
  std::vector<IdentifyCandidate> list;

  // The CRS's own stamp is looked at before bound CRSs are followed: a bound CRS may carry the code. It is
  // trusted unless the CRS of that code computes otherwise (another projection or figure: the usual WKT1 of
  // the Pseudo-Mercator without its EXTENSION is the ellipsoidal Mercator, whatever its AUTHORITY says); the
  // CRS is then found by its definition.
  const bool stamped = crs.identifier().has_value() && crs.identifier()->authority == "EPSG" &&
                       !crs.identifier()->code.empty() && stamp_holds(crs, lookup);
  if (stamped) {
    const auto& id = crs.identifier();
    list.push_back({crs.name(), id->code, "EPSG", 100});
    if (auto datum = lookup.datum_code(id->code)) list.push_back({crs.name(), *datum, "EPSG", 95});
  }

  const Crs& unbound = crs.unbound();
  switch (unbound.kind()) {
    case CrsKind::Geographic:
    case CrsKind::Projected:
    case CrsKind::Geocentric:
      // A stamped CRS needs no search. A geographic CRS is found by its whole definition too (figure, prime
      // meridian, axes and their units): its semi-major axis alone told WGS 84 from no other datum.
      if (!stamped) {
        if (std::optional<DefinitionMatch> same = geodetic_crs_by_definition(unbound, lookup, 0)) {
          list.push_back(std::move(same->candidate));
        }
      }
      break;
    case CrsKind::Vertical:
    case CrsKind::Compound:
      if (!stamped) {
        if (std::optional<DefinitionMatch> same = same_crs_named(unbound, lookup)) {
          list.push_back(std::move(same->candidate));
        }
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

std::optional<DefinitionMatch> database_crs_by_definition(const Crs& crs, crs::DatabaseLookup& lookup,
                                                         std::int32_t at_least) {
  const Crs& unbound = crs.unbound();
  switch (unbound.kind()) {
    case CrsKind::Vertical:
    case CrsKind::Compound:
      if (kSameNameConfidence < at_least) return std::nullopt;
      return same_crs_named(unbound, lookup);
    default:
      return geodetic_crs_by_definition(unbound, lookup, at_least);
  }
}

std::optional<IdentifyCandidate> identify_by_definition(const Crs& crs, crs::DatabaseLookup& lookup,
                                                       std::int32_t at_least) {
  std::optional<DefinitionMatch> found = database_crs_by_definition(crs, lookup, at_least);
  if (!found.has_value()) return std::nullopt;
  return std::move(found->candidate);
}

}  // namespace meridra::crs
