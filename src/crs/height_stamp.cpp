#include "crs/height_stamp.hpp"

#include <memory>
#include <vector>

#include "crs/coordinate_system.hpp"
#include "crs/identification_match.hpp"
#include "crs/identifier.hpp"

namespace meridra::crs {
namespace {

// A datum ensemble is known by its own identifier; the dataset's CRSs carry the ensemble's code as their
// datum's.
const std::optional<Identifier>& vertical_datum_identifier(const VerticalDatum& datum) {
  if (datum.ensemble.has_value() && datum.ensemble->identifier.has_value()) return datum.ensemble->identifier;
  return datum.identifier;
}

const std::string& vertical_datum_name(const VerticalDatum& datum) {
  return datum.ensemble.has_value() ? datum.ensemble->name : datum.name;
}

// The dataset's vertical CRS of `code`, as identification keeps it; null for a code of another kind.
const VerticalCrs* coded_vertical(const std::shared_ptr<const IdentificationCandidate>& coded) {
  return coded != nullptr ? coded->crs.unbound().as_vertical() : nullptr;
}

}  // namespace

std::optional<std::string> stated_vertical_datum(const VerticalCrs& crs, DatabaseLookup& lookup) {
  // An identifier the dataset holds names its datum, whatever the name beside it says.
  if (const std::optional<std::string> id = epsg_code_of(vertical_datum_identifier(crs.datum))) {
    if (!lookup.vertical_crss_on_datum(*id, "").empty()) return id;
  }
  const std::string& name = vertical_datum_name(crs.datum);
  if (name.empty() || name == "unknown") return std::nullopt;
  const std::vector<std::string> on_datum = lookup.vertical_crss_on_datum("", name);
  if (on_datum.empty()) return std::nullopt;
  const VerticalCrs* found = coded_vertical(lookup.identification_candidate(on_datum.front()));
  return found != nullptr ? epsg_code_of(vertical_datum_identifier(found->datum)) : std::nullopt;
}

bool vertical_stamp_holds(const VerticalCrs& crs, const std::string& code, DatabaseLookup& lookup) {
  const VerticalCrs* coded = coded_vertical(lookup.identification_candidate(code));
  if (coded == nullptr || !axes_agree(crs.coordinate_system, coded->coordinate_system)) return false;
  const std::optional<std::string> coded_datum = epsg_code_of(vertical_datum_identifier(coded->datum));
  const std::optional<std::string> own = epsg_code_of(vertical_datum_identifier(crs.datum));
  if (own.has_value() && own == coded_datum) return true;
  // The code's datum by the name the dataset gives it, as the code's own texts write it: nothing to look up.
  if (!own.has_value() && vertical_datum_name(crs.datum) == vertical_datum_name(coded->datum)) return true;
  const std::optional<std::string> stated = stated_vertical_datum(crs, lookup);
  return !stated.has_value() || stated == coded_datum;
}

bool compound_stamp_holds(const CompoundCrs& crs, const std::string& code, DatabaseLookup& lookup,
                          const GeodeticStampHolds& geodetic) {
  const std::shared_ptr<const IdentificationCandidate> found = lookup.identification_candidate(code);
  const CompoundCrs* coded = found != nullptr ? found->crs.unbound().as_compound() : nullptr;
  if (coded == nullptr || coded->components.size() != crs.components.size()) return false;
  for (std::size_t i = 0; i < crs.components.size(); ++i) {
    const Crs& part = crs.components[i].unbound();
    const std::optional<std::string> part_code = epsg_code_of(coded->components[i].identifier());
    if (!part_code.has_value()) continue;
    if (const VerticalCrs* vertical = part.as_vertical()) {
      if (!vertical_stamp_holds(*vertical, *part_code, lookup)) return false;
    } else if (const GeodeticCrs* base = part.geodetic_base()) {
      if (!geodetic(base->datum, *part_code)) return false;
    }
  }
  return true;
}

}  // namespace meridra::crs
