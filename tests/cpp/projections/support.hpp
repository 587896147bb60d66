// Test helpers: build a projection of the registry from a keyword and parameter text on a given
// ellipsoid, and check its round trips.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/angles.hpp"
#include "engine/core/contexts.hpp"
#include "engine/core/ellipsoid.hpp"
#include "engine/core/operation_setup.hpp"
#include "compiler/tokenizer.hpp"
#include "projections/registry.hpp"

namespace meridra::projections::testing {

using engine::kDegToRad;

inline const engine::Ellipsoid& wgs84() {
  static const engine::Ellipsoid e = *engine::Ellipsoid::from_a_rf(6378137, 298.257223563);
  return e;
}

inline const engine::Ellipsoid& unit_sphere() {
  static const engine::Ellipsoid e = *engine::Ellipsoid::sphere(1);
  return e;
}

// The registry's answer for `keyword` with the parameters of `params` ("+lat_1=30 +lat_2=60").
inline engine::OpResult<engine::OperationSetup> make(std::string_view keyword, std::string_view params = "",
                                                     const engine::Ellipsoid& ell = unit_sphere()) {
  const engine::ParamList list = engine::tokenize_proj_string(params);
  // The context as the step frame makes it: its values, and whether the text gives each.
  return projection_by_name(keyword, engine::ProjectionContext::from_params(ell, list));
}

// The setup of a projection that must build.
inline engine::OperationSetup built(std::string_view keyword, std::string_view params = "",
                                    const engine::Ellipsoid& ell = unit_sphere()) {
  auto r = make(keyword, params, ell);
  EXPECT_TRUE(r.has_value()) << keyword << " " << params << ": " << (r ? "" : r.error().fmt());
  return r ? std::move(*r) : engine::OperationSetup{};
}

inline int kind_of(const engine::OpResult<engine::Coord2>& r) { return r ? -1 : r.error().code(); }
inline int kind_of(const engine::OpResult<engine::OperationSetup>& r) { return r ? -1 : r.error().code(); }

// Forward then inverse returns every point (degrees in the list) within `tol` radians.
inline void expect_round_trips(const engine::CoordOperation& op, const std::vector<engine::Coord2>& points_deg,
                               double tol) {
  for (const engine::Coord2& p : points_deg) {
    engine::Coord2 lp{p.x * kDegToRad, p.y * kDegToRad};
    auto xy = op.fwd(lp);
    ASSERT_TRUE(xy.has_value()) << op.fmt() << " at " << p.x << " " << p.y << ": " << xy.error().fmt();
    auto back = op.inv(*xy);
    ASSERT_TRUE(back.has_value()) << op.fmt() << " at " << p.x << " " << p.y << ": " << back.error().fmt();
    EXPECT_NEAR(back->x, lp.x, tol) << op.fmt() << " at " << p.x << " " << p.y;
    EXPECT_NEAR(back->y, lp.y, tol) << op.fmt() << " at " << p.x << " " << p.y;
  }
}

}  // namespace meridra::projections::testing
