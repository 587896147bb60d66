#include "crs/bound_crs.hpp"

#include <string>
#include <utility>

namespace meridra::crs {
namespace {

using engine::OpError;

std::string quoted_name(const Crs& crs) { return "\"" + crs.name() + "\""; }

// The datum a shift of the CRS applies to: its own geodetic datum, or that of a compound CRS's leading
// (horizontal) component.
GeodeticDatum* shifted_datum(Crs& crs) {
  if (crs.kind() == CrsKind::Compound) {
    CompoundCrs& compound = std::get<CompoundCrs>(crs.payload());
    return compound.components.empty() ? nullptr : own_geodetic_datum(compound.components.front());
  }
  return own_geodetic_datum(crs);
}

}  // namespace

bool holds_bound_crs(const Crs& crs) noexcept {
  if (crs.kind() == CrsKind::Bound) return true;
  if (const CompoundCrs* compound = crs.as_compound()) {
    for (const Crs& component : compound->components) {
      if (holds_bound_crs(component)) return true;
    }
  }
  return false;
}

engine::OpResult<Crs> fold_bound_crs(const Crs& crs) {
  if (const CompoundCrs* compound = crs.as_compound()) {
    if (!holds_bound_crs(crs)) return crs;
    CompoundCrs folded = *compound;
    for (Crs& component : folded.components) {
      MERIDRA_TRY(component, fold_bound_crs(component));
    }
    return Crs(std::move(folded));
  }
  const BoundCrs* bound = crs.as_bound();
  if (bound == nullptr) return crs;
  MERIDRA_TRY(Crs source, fold_bound_crs(*bound->source));
  if (bound->transformation.has_value()) {
    GeodeticDatum* datum = shifted_datum(source);
    if (datum == nullptr) {
      return common::Err{OpError::invalid_crs("the bound CRS " + quoted_name(crs) +
                                              " has a datum shift, but its source CRS has no geodetic datum")};
    }
    // The abridged transformation is a shift to its target; only a shift to WGS 84 is a towgs84, whichever
    // of its realizations the target names.
    const GeodeticCrs* target = bound->target->geodetic_base();
    if (target == nullptr || !(datum_is_wgs84(target->datum) || mentions_wgs84(target->datum.name))) {
      return common::Err{OpError::invalid_crs("the bound CRS " + quoted_name(crs) + " shifts its datum to " +
                                              quoted_name(*bound->target) +
                                              ": only a shift to WGS 84 is supported")};
    }
    datum->towgs84 = *bound->transformation;
  }
  if (bound->identifier.has_value()) source.set_identifier(*bound->identifier);
  return source;
}

}  // namespace meridra::crs
