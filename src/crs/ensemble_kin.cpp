#include "crs/ensemble_kin.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "crs/identification_match.hpp"

namespace meridra::crs {

namespace {

bool same_figure(const std::optional<FigureKey>& x, const std::string& code, DatabaseLookup& lookup) {
  const std::optional<FigureKey> y = lookup.geodetic_datum_figure(code);
  return x.has_value() && y.has_value() && figures_agree(*x, *y);
}

}  // namespace

bool ensemble_kin(const std::string& a, const std::string& b, DatabaseLookup& lookup) {
  if (a == b) return false;
  const std::vector<std::string> relatives = lookup.ensemble_relatives(a);
  if (std::find(relatives.begin(), relatives.end(), b) == relatives.end()) return false;
  return same_figure(lookup.geodetic_datum_figure(a), b, lookup);
}

std::set<std::string> ensemble_kin_of(const std::string& code, DatabaseLookup& lookup) {
  std::set<std::string> out;
  const std::vector<std::string> relatives = lookup.ensemble_relatives(code);
  if (relatives.empty()) return out;
  const std::optional<FigureKey> figure = lookup.geodetic_datum_figure(code);
  for (const std::string& r : relatives) {
    if (same_figure(figure, r, lookup)) out.insert(r);
  }
  return out;
}

}  // namespace meridra::crs
