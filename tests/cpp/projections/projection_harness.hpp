// Shared helpers of the projection tests: building a projection from operation text and running points
// through it in degrees and metres (central meridian, semi-major axis and false origin applied as the
// step frame applies them), and the round trip over a grid of a projection's valid domain.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/core/angles.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/ellipsoid.hpp"
#include "engine/core/op_error.hpp"
#include "engine/core/operation_setup.hpp"
#include "engine/core/pj.hpp"
#include "projections/frame.hpp"

namespace meridra::projections::testing {

using engine::kDegToRad;

struct Projector {
  engine::OperationSetup setup;
  engine::Ellipsoid ellipsoid;
  std::shared_ptr<const engine::Pj> step;  // the same text compiled as the engine runs it

  const engine::CoordOperation& op() const { return *setup.operation; }
  // The state behind the operation, or nullptr when it is of another kind.
  template <class S>
  const S* state() const {
    auto* p = dynamic_cast<const ProjectionOp<S>*>(setup.operation.get());
    return p ? &p->state() : nullptr;
  }
  // The operation on the unit ellipsoid, radians (no central meridian, scaling or false origin).
  engine::OpResult<engine::Coord2> fwd(double lam, double phi) const { return op().fwd({lam, phi}); }
  engine::OpResult<engine::Coord2> inv(double x, double y) const { return op().inv({x, y}); }
  // Through the compiled step: (lon, lat) in degrees to metres, and back.
  engine::OpResult<engine::Coord2> fwd_deg(double lon, double lat) const;
  engine::OpResult<engine::Coord2> inv_deg(double x, double y) const;
};

// Builds the projection of the text ("+proj=lcc +lat_1=... +ellps=GRS80"): the ellipsoid of its
// parameters, lat_0 and k_0, then the registry's constructor; and compiles the text into a step. The
// error is the construction's (or, if that succeeds, the compilation's).
engine::OpResult<Projector> build(const std::string& text);

// The text compiled into a step as the engine runs it (units, central meridian, false origin and the
// constructor's overrides applied by the step frame); a failure is reported to the running test.
std::optional<engine::Pj> compile(const std::string& text);

// A compiled step run forward on (lon, lat) in degrees, and inverse back to degrees.
engine::OpResult<engine::Coord2> step_fwd_deg(const engine::Pj& pj, double lon, double lat);
engine::OpResult<engine::Coord2> step_inv_deg(const engine::Pj& pj, double x, double y);

// A copy of the state that the text builds (a default state, with a reported failure, when it does not).
template <class S>
S state_of(const std::string& text);

// As build, reporting a failure to the running test.
std::optional<Projector> make(const std::string& text);

// The kind of the error that building the text fails with, or -1 when it succeeds.
int build_error_kind(const std::string& text);

// The kind of a result's error, or -1 for a value.
template <class T>
int error_kind(const engine::OpResult<T>& r) {
  return r.ok() ? -1 : r.error().code();
}

// Operation text and the error kind its construction fails with (-1: it builds).
struct KindCase {
  const char* text;
  int kind;
};

// A rectangle of the geographic domain, in degrees, walked in `steps` intervals on each side.
struct GridDomain {
  double lon_min, lon_max, lat_min, lat_max;
  int steps = 12;
};

// Every grid point goes through the compiled step forward, back and forward again: longitude and
// latitude must come back within tol_deg and the planar point within tol_m.
void expect_round_trip(const std::string& text, const GridDomain& domain, double tol_deg = 1e-9,
                       double tol_m = 1e-3);

// Through the compiled step, the forward image of (lon, lat) must be (x, y) within tol metres, and the
// inverse of (x, y) must be (lon, lat) within 1e-7 degrees unless check_inverse is false.
void expect_forward(const std::string& text, double lon, double lat, double x, double y, double tol = 0.005,
                    bool check_inverse = true);

template <class S>
S state_of(const std::string& text) {
  auto p = build(text);
  if (!p.ok() || p->state<S>() == nullptr) {
    ADD_FAILURE() << text << ": no state of the expected kind";
    return S{};
  }
  return *p->state<S>();
}

}  // namespace meridra::projections::testing
