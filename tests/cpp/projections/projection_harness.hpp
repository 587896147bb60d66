// Shared helpers of the projection tests: building a projection from operation text and running points
// through it in degrees and metres (central meridian, semi-major axis and false origin applied as the
// step frame applies them), and the round trip over a grid of a projection's valid domain.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/coord.hpp"
#include "engine/ellipsoid.hpp"
#include "engine/op_error.hpp"
#include "engine/operation_setup.hpp"

namespace meridra::projections::testing {

inline constexpr double kDegree = 0.017453292519943295;

struct Projector {
  engine::OperationSetup setup;
  engine::Ellipsoid ellipsoid;
  double lam0 = 0;
  double x0 = 0;
  double y0 = 0;

  const engine::CoordOperation& op() const { return *setup.operation; }
  // (lon, lat) in degrees to metres, and back.
  engine::OpResult<engine::Coord2> fwd_deg(double lon, double lat) const;
  engine::OpResult<engine::Coord2> inv_deg(double x, double y) const;
};

// Builds the projection of the text ("+proj=lcc +lat_1=... +ellps=GRS80"): the ellipsoid of its
// parameters, lat_0 and k_0, then the registry's constructor; or the construction error.
engine::OpResult<Projector> build(const std::string& text);

// As build, reporting a failure to the running test.
std::optional<Projector> make(const std::string& text);

// The kind of the error that building the text fails with, or -1 when it succeeds.
int build_error_kind(const std::string& text);

// The kind of a result's error, or -1 for a value.
template <class T>
int error_kind(const engine::OpResult<T>& r) {
  return r.ok() ? -1 : r.error().code();
}

// A rectangle of the geographic domain, in degrees, walked in `steps` intervals on each side.
struct GridDomain {
  double lon_min, lon_max, lat_min, lat_max;
  int steps = 12;
};

// Every grid point goes forward, back and forward again: longitude and latitude must come back within
// tol_deg and the planar point within tol_m.
void expect_round_trip(const std::string& text, const GridDomain& domain, double tol_deg = 1e-9,
                       double tol_m = 1e-3);

// The forward image of (lon, lat) must be (x, y) within tol metres, and its inverse (lon, lat) within
// 1e-9 degrees unless check_inverse is false.
void expect_forward(const std::string& text, double lon, double lat, double x, double y, double tol = 0.005,
                    bool check_inverse = true);

}  // namespace meridra::projections::testing
