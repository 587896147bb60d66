/*
 * Hands the callback a reference to each geodetic datum held in the CRS, so that its changes land
 * in the CRS itself; compound and bound CRSs are walked recursively, and a vertical CRS passes
 * untouched.
 */
#include "crs/geodetic_datums.hpp"

#include <type_traits>
#include <variant>

namespace meridra::crs {

void for_each_geodetic_datum(Crs& crs, const std::function<void(GeodeticDatum&)>& change) {
  std::visit(
      [&](auto& payload) {
        using T = std::decay_t<decltype(payload)>;
        // A plain if would not compile here: each payload type has only its own members.
        if constexpr (std::is_same_v<T, GeodeticCrs>) change(payload.datum);
        if constexpr (std::is_same_v<T, ProjectedCrs>) change(payload.base.datum);
        if constexpr (std::is_same_v<T, DerivedProjectedCrs>) change(payload.base.base.datum);
        if constexpr (std::is_same_v<T, CompoundCrs>) {
          for (Crs& c : payload.components) for_each_geodetic_datum(c, change);
        }
        if constexpr (std::is_same_v<T, BoundCrs>) {
          for_each_geodetic_datum(*payload.source, change);
          for_each_geodetic_datum(*payload.target, change);
        }
      },
      crs.payload());
}

}  // namespace meridra::crs
