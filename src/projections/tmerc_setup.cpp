// Constructors of "tmerc", "etmerc" and "utm": the algorithm choice, the spherical case and the UTM zone.
#include <algorithm>
#include <cmath>

#include "common/saturating_cast.hpp"
#include "engine/core/angles.hpp"
#include "projections/frame.hpp"
#include "projections/tmerc.hpp"

namespace meridra::projections {

using engine::illegal_value;
using engine::OpErrorKind;
using engine::OpResult;
using engine::OperationSetup;

namespace {

using engine::kPi;

// "approx" wins; otherwise "algo" names the algorithm; "auto" falls back to the exact one where the
// series is not accurate enough (large eccentricity, or an origin and scale the auto test was not tuned
// for).
OpResult<TmercAlgorithm> choose_algorithm(const engine::ParamSource& params, bool exact_for_auto) {
  // The flag is tested first, so with it set an "algo" value is not even read, and an unknown name
  // there raises no error.
  if (params.get_bool("approx")) return TmercAlgorithm::EvendenSnyder;
  std::optional<std::string> algo = params.get_str("algo");
  if (!algo) return TmercAlgorithm::PoderEngsager;
  if (*algo == "auto") return exact_for_auto ? TmercAlgorithm::PoderEngsager : TmercAlgorithm::Auto;
  if (*algo == "evenden_snyder") return TmercAlgorithm::EvendenSnyder;
  if (*algo == "poder_engsager") return TmercAlgorithm::PoderEngsager;
  // An unrecognised name is reported as an error instead of falling back to the default.
  return illegal_value();
}

// The state of the chosen algorithm, packaged with (with_companion) or without companion.
OpResult<OperationSetup> build(TmercAlgorithm algo, const engine::Ellipsoid& el, double phi0, double k0,
                               bool with_companion) {
  // The create calls can fail, and MERIDRA_TRY then returns their error before anything is
  // packaged.
  switch (algo) {
    case TmercAlgorithm::EvendenSnyder: {
      MERIDRA_TRY(ApproxTmerc s, ApproxTmerc::create(el, phi0, k0));
      return with_companion ? from_state(std::move(s)) : boxed(std::move(s));
    }
    case TmercAlgorithm::PoderEngsager: {
      MERIDRA_TRY(ExactTmerc s, ExactTmerc::create(el, phi0, k0));
      return with_companion ? from_state(std::move(s)) : boxed(std::move(s));
    }
    case TmercAlgorithm::Auto: {
      MERIDRA_TRY(AutoTmerc s, AutoTmerc::create(el, phi0, k0));
      return with_companion ? from_state(std::move(s)) : boxed(std::move(s));
    }
  }
  return illegal_value();
}

}  // namespace

// The algorithm is chosen before the sphere is tested, so a bad "algo" name fails on a sphere too,
// although the spherical form then ignores the choice.
OpResult<OperationSetup> tmerc_new(const engine::ProjectionContext& ctx) {
  const engine::Ellipsoid& el = ctx.ellipsoid;
  // A scale of 0.9996 is 0.0004 from 1 and keeps the automatic choice; 0.98 is 0.02 away and
  // forces the exact one.
  bool exact_for_auto = el.es > 0.1 || ctx.phi0 != 0 || std::fabs(ctx.k0 - 1) > 0.01;
  MERIDRA_TRY(TmercAlgorithm algo, choose_algorithm(ctx.params, exact_for_auto));
  if (el.es == 0) return from_state(SphericalTmerc{ctx.k0, ctx.k0 / 2, ctx.phi0});
  return build(algo, el, ctx.phi0, ctx.k0, true);
}

// Neither "approx" nor "algo" is read here, and a sphere is refused rather than given the
// spherical form.
OpResult<OperationSetup> etmerc_new(const engine::ProjectionContext& ctx) {
  if (ctx.ellipsoid.es == 0) return illegal_value();
  return build(TmercAlgorithm::PoderEngsager, ctx.ellipsoid, ctx.phi0, ctx.k0, true);
}

// A "zone" that is present but unreadable or out of range is an error; it does not fall through to
// "lon_0".
OpResult<int> utm_zone(const engine::ParamSource& params) {
  if (params.has("zone")) {
    std::optional<std::int64_t> zone = params.get_i64("zone");
    if (!zone || *zone < 1 || *zone > 60) {
      return common::Err{engine::OpError(engine::OpErrorKind::IllegalArgValue,
                                         "invalid UTM zone \"" + params.get_str("zone").value_or("") +
                                             "\": zones are numbered 1 to 60")};
    }
    return static_cast<int>(*zone);
  }
  const double lam = engine::wrap_longitude(params.get_angle("lon_0").value_or(0.0));
  // Zones are 6 degrees wide, counted from 180 degrees west. For 9 degrees east, (9 + 180) / 6 =
  // 31.5, floored to 31, gives zone 32. A longitude of exactly pi yields 60, which the clamp
  // brings back to 59 and so to zone 60.
  return std::clamp(common::saturating_cast<int>(std::floor((lam + kPi) * (30 / kPi))), 0, 59) + 1;
}

OpResult<OperationSetup> utm_new(const engine::ProjectionContext& ctx) {
  const engine::Ellipsoid& el = ctx.ellipsoid;
  if (el.es == 0) return illegal_value();
  bool south = ctx.params.get_bool("south");
  MERIDRA_TRY(const int zone, utm_zone(ctx.params));
  const int zone_index = zone - 1;
  // Origin and scale are fixed here, so just the eccentricity can rule out the automatic choice.
  MERIDRA_TRY(TmercAlgorithm algo, choose_algorithm(ctx.params, el.es > 0.1));
  MERIDRA_TRY(OperationSetup setup, build(algo, el, 0.0, 0.9996, false));
  // Central meridian of the zone: for zone 32, 31.5 * pi / 30 - pi = 0.05 pi, or 9 degrees east.
  setup.lam0 = (zone_index + 0.5) * kPi / 30 - kPi;
  // Scale and origin latitude were also passed to build above; change both places together.
  setup.k0 = 0.9996;
  setup.x0 = 500000.0;
  setup.y0 = south ? 10000000.0 : 0.0;
  setup.phi0 = 0.0;
  return setup;
}

}  // namespace meridra::projections
