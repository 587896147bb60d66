#include "crs/stamp_holds.hpp"

#include <memory>
#include <optional>
#include <string>

#include "crs/height_stamp.hpp"
#include "crs/identification_match.hpp"
#include "crs/identifier.hpp"
#include "crs/named_datums.hpp"

namespace meridra::crs {

namespace {

// Whether the datum has the name, letter for letter, of the datum of `coded`, the dataset's geodetic CRS of a
// code as the process keeps it for identification, and no other identifier, as a CRS made from the dataset
// and its WKT read back have them: no datum needs to be looked up by name then.
bool named_as_codes_datum(const GeodeticDatum& datum, const GeodeticCrs& coded) {
  const auto name = [](const GeodeticDatum& d) -> const std::string& {
    return d.ensemble.has_value() ? d.ensemble->name : d.name;
  };
  // A datum identifier of its own says which datum the name is.
  const auto id = [](const GeodeticDatum& d) -> const std::optional<Identifier>& {
    return d.ensemble.has_value() ? d.ensemble->identifier : d.identifier;
  };
  return !name(datum).empty() && name(datum) == name(coded.datum) &&
         (!id(datum).has_value() || id(datum) == id(coded.datum));
}

// Whether the datum a text states may be the datum of the dataset's geodetic CRS `coded` of `code`: it is
// named as that datum, or states it or its ensemble kin, or states none the dataset knows
// (stamped_datum_agrees).
bool states_codes_datum(const GeodeticDatum& datum, const GeodeticCrs& coded, const std::string& code,
                        DatabaseLookup& lookup) {
  return named_as_codes_datum(datum, coded) || stamped_datum_agrees(datum, lookup.datum_code(code), lookup);
}

// The geodetic CRS of the dataset's CRS of `code` (a projected CRS's base), as the process keeps it for
// identification; null where the code is no such CRS.
const GeodeticCrs* coded_geodetic(const std::shared_ptr<const IdentificationCandidate>& coded) {
  return coded != nullptr ? coded->crs.unbound().geodetic_base() : nullptr;
}

}  // namespace

bool stamp_holds(const Crs& crs, DatabaseLookup& lookup) {
  const std::optional<Identifier>& id = crs.identifier();
  if (!id.has_value()) return false;
  const std::shared_ptr<const IdentificationCandidate> coded = lookup.identification_candidate(id->code);
  if (coded == nullptr || !computes_as(crs, coded->crs)) return false;
  const std::optional<std::string> code = epsg_code_of(id);
  if (!code.has_value()) return true;
  const Crs& unbound = crs.unbound();
  if (const VerticalCrs* vertical = unbound.as_vertical()) return vertical_stamp_holds(*vertical, *code, lookup);
  if (const CompoundCrs* compound = unbound.as_compound()) {
    // computes_as has compared each part's figure with the code's part.
    return compound_stamp_holds(*compound, *code, lookup, [&](const GeodeticDatum& datum, const std::string& c) {
      const std::shared_ptr<const IdentificationCandidate> part = lookup.identification_candidate(c);
      const GeodeticCrs* geodetic = coded_geodetic(part);
      return geodetic != nullptr && states_codes_datum(datum, *geodetic, c, lookup);
    });
  }
  const GeodeticCrs* base = unbound.geodetic_base();
  const GeodeticCrs* coded_base = coded_geodetic(coded);
  return base == nullptr || (coded_base != nullptr && states_codes_datum(base->datum, *coded_base, *code, lookup));
}

bool base_stamp_holds(const GeodeticCrs& base, DatabaseLookup& lookup) {
  const std::optional<std::string> code = epsg_code_of(base.identifier);
  if (!code.has_value()) return false;
  const std::shared_ptr<const IdentificationCandidate> coded = lookup.identification_candidate(*code);
  const GeodeticCrs* geodetic = coded != nullptr ? coded->crs.unbound().as_geodetic() : nullptr;
  return geodetic != nullptr && figures_agree(figure_key(base.datum), figure_key(geodetic->datum)) &&
         states_codes_datum(base.datum, *geodetic, *code, lookup);
}

}  // namespace meridra::crs
