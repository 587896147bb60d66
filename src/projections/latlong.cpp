/*
 * Builds the pass-through step for geographic coordinates and registers it under four spellings
 * that share one builder.
 */
#include "projections/latlong.hpp"

#include "projections/families.hpp"

namespace meridra::projections {

engine::OperationSetup latlong_setup() {
  engine::OperationSetup setup;
  setup.x0 = 0.0;
  setup.y0 = 0.0;
  setup.operation = std::make_unique<LatLong>();
  setup.left = engine::IoUnits::Radians;
  setup.right = engine::IoUnits::Radians;
  setup.is_latlong = true;
  return setup;
}

namespace {

// The context goes unread, so no parameter in it shapes the setup.
Built latlong(const ProjectionContext&) { return latlong_setup(); }

constexpr FamilyEntry kGeographic[] = {
    {"latlon", latlong}, {"lonlat", latlong}, {"latlong", latlong}, {"longlat", latlong}};

}  // namespace

Family geographic_family() { return kGeographic; }

}  // namespace meridra::projections
