#include "projections/registry.hpp"

#include "projections/families.hpp"
#include "projections/latlong.hpp"

namespace meridra::projections {

engine::OpResult<engine::OperationSetup> projection_by_name(std::string_view keyword,
                                                            const engine::ProjectionContext& ctx) {
  if (keyword == "latlon" || keyword == "lonlat" || keyword == "latlong" || keyword == "longlat") {
    return latlong_setup();
  }
  // The order is part of the behaviour: the first family that claims a keyword decides.
  using Dispatcher = DispatchResult (*)(std::string_view, const engine::ProjectionContext&);
  static constexpr Dispatcher kChain[] = {
      cylindrical_by_name,     conic_by_name,      azimuthal_by_name,   pseudocylindrical_by_name,
      misc_projection_by_name, modster_by_name,    root_projection_by_name, oblique_by_name,
      polyhedral_by_name,      interrupted_by_name, satellite_by_name,
  };
  for (Dispatcher dispatch : kChain) {
    if (DispatchResult r = dispatch(keyword, ctx)) return std::move(*r);
  }
  return common::Err{engine::OpError(engine::OpErrorKind::InvalidOp)};
}

}  // namespace meridra::projections
