/*
 * Decides whether two datum codes are an ensemble and its member on one figure, by checking the
 * membership lists first and comparing figures only for a listed pair.
 */
#include "crs/ensemble_kin.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "crs/identification_match.hpp"

namespace meridra::crs {

namespace {

bool same_figure(const std::optional<FigureKey>& x, const std::string& code, DatabaseLookup& lookup) {
  const std::optional<FigureKey> y = lookup.geodetic_datum_figure(code);
  // A datum without a figure matches nothing, not even another without one.
  return x.has_value() && y.has_value() && figures_agree(*x, *y);
}

bool lists(const std::string& ensemble, const std::string& member, DatabaseLookup& lookup) {
  const std::vector<std::string> members = lookup.ensemble_members(ensemble);
  return std::find(members.begin(), members.end(), member) != members.end();
}

}  // namespace

bool ensemble_kin(const std::string& a, const std::string& b, DatabaseLookup& lookup) {
  // Membership is tried both ways, so argument order does not matter; equal codes are no pair.
  if (a == b || !(lists(a, b, lookup) || lists(b, a, lookup))) return false;
  return same_figure(lookup.geodetic_datum_figure(a), b, lookup);
}

std::set<std::string> members_of_figure(const std::string& ensemble, DatabaseLookup& lookup) {
  return *lookup.ensemble_members_of_figure(ensemble);
}

}  // namespace meridra::crs
