#include "crs/named_datums.hpp"

#include "crs/datum_name_key.hpp"
#include "crs/identification_match.hpp"

namespace meridra::crs {

std::set<std::string> datums_named_on_figure(const GeodeticDatum& datum, DatabaseLookup& lookup) {
  std::set<std::string> out;
  const std::string key = datum_name_key(datum.name);
  if (key.empty() || key == "unknown") return out;
  const FigureKey figure = figure_key(datum);
  for (const DatumCandidate& c : lookup.datums_named(key)) {
    if (figures_agree(c.figure, figure)) out.insert(c.datum_code);
  }
  return out;
}

}  // namespace meridra::crs
