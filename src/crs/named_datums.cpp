#include "crs/named_datums.hpp"

#include <algorithm>
#include <utility>

#include "crs/datum_name_key.hpp"
#include "crs/ensemble_kin.hpp"
#include "crs/identification_match.hpp"

namespace meridra::crs {

std::vector<std::string> datums_named_on_figure(const GeodeticDatum& datum, DatabaseLookup& lookup) {
  std::vector<std::string> out;
  const std::string key = datum_name_key(datum.name);
  if (key.empty() || key == "unknown") return out;
  const FigureKey figure = figure_key(datum);
  for (DatumCandidate& c : lookup.datums_named(key)) {
    if (figures_agree(c.figure, figure)) out.push_back(std::move(c.datum_code));
  }
  // The lookup gives them in datum code order, but for how its codes compare as texts.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::optional<std::string> identified_datum_code(const GeodeticDatum& datum, DatabaseLookup& lookup) {
  std::optional<std::string> code;
  if (datum.ensemble.has_value()) code = epsg_code_of(datum.ensemble->identifier);
  if (!code.has_value()) code = epsg_code_of(datum.identifier);
  if (!code.has_value()) return std::nullopt;
  const std::optional<FigureKey> figure = lookup.geodetic_datum_figure(*code);
  if (!figure.has_value() || !figures_agree(*figure, figure_key(datum))) return std::nullopt;
  return code;
}

std::vector<std::string> datums_stated(const GeodeticDatum& datum, DatabaseLookup& lookup) {
  if (std::optional<std::string> code = identified_datum_code(datum, lookup)) return {std::move(*code)};
  if (datum.datum_keyword.has_value()) {
    if (const std::optional<std::string_view> code = builtin_datum_epsg_code(*datum.datum_keyword)) {
      return {std::string(*code)};
    }
  }
  return datums_named_on_figure(datum, lookup);
}

namespace {

// Adds to `datums` the datum of each current CRS of the list; false as soon as they are two.
bool one_datum_of(const std::vector<CrsCandidate>& crss, std::optional<std::string>& datum) {
  for (const CrsCandidate& c : crss) {
    if (c.deprecated || c.datum_code.empty()) continue;
    if (!datum.has_value()) {
      datum = c.datum_code;
    } else if (*datum != c.datum_code) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> figure_datum(const GeodeticDatum& datum, DatabaseLookup& lookup) {
  if (identified_datum_code(datum, lookup).has_value() || datum.datum_keyword.has_value()) return std::nullopt;
  const FigureKey figure = figure_key(datum);
  // A name of the dataset's on this figure names its datum (or several, or one no current CRS is on): the
  // figure does not then stand for another.
  const std::string key = datum_name_key(datum.name);
  if (!key.empty() && key != "unknown" && lookup.names_datum_on_figure(key, figure)) return std::nullopt;
  std::optional<std::string> found;
  // The geographic 2D CRSs stand for their datums: EPSG records a datum's shifts between them, and the
  // dataset's 3D and geocentric CRSs on a figure are on datums of its 2D CRSs.
  if (!one_datum_of(lookup.geographic_crs_like(figure, false), found)) return std::nullopt;
  return found;
}

bool stamped_datum_agrees(const GeodeticDatum& datum, const std::optional<std::string>& code_datum,
                          DatabaseLookup& lookup) {
  if (!code_datum.has_value()) return true;
  const std::vector<std::string> stated = datums_stated(datum, lookup);
  if (stated.empty() || std::find(stated.begin(), stated.end(), *code_datum) != stated.end()) return true;
  return std::any_of(stated.begin(), stated.end(),
                     [&](const std::string& s) { return ensemble_kin(s, *code_datum, lookup); });
}

}  // namespace meridra::crs
