#include "compiler/step_factors.hpp"

#include <cmath>

#include "compiler/scale_factors.hpp"
#include "engine/core/contexts.hpp"
#include "projections/registry.hpp"

namespace meridra::engine {

namespace {

// The latitudes (radians, at longitude 0.08) where a projection is compared with its spherical twin and
// its companion with finite differences.
constexpr double kSampleLatitudes[] = {0.5, -0.5, 0.7, -0.7, 0.9, -0.9, 0.3, -0.3, 1.1, -1.1, 0.2, -0.2};
constexpr double kSampleLongitude = 0.08;

}  // namespace

double factors_eccentricity(const Pj& step, const ParamList& params) {
  const Ellipsoid& el = step.ellipsoid;
  if (el.es == 0 || !projections::is_projection_keyword(step.op_name)) return el.es;
  OpResult<Ellipsoid> sphere = Ellipsoid::sphere(el.a);
  if (!sphere.ok()) return el.es;
  // The twin gets the values the step's constructor got: lat_0 and k_0 (else k) as written, before any
  // override of the constructor's.
  OpResult<OperationSetup> twin =
      projections::projection_by_name(step.op_name, ProjectionContext::from_params(*sphere, params));
  if (!twin.ok()) return el.es;
  bool compared = false;
  for (double phi : kSampleLatitudes) {
    OpResult<Coord4> p = step.operation->fwd4d(Coord4{kSampleLongitude, phi, 0, 0});
    OpResult<Coord4> q = twin->operation->fwd4d(Coord4{kSampleLongitude, phi, 0, 0});
    if (!p.ok() || !q.ok()) continue;
    if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(q->x) || !std::isfinite(q->y)) continue;
    compared = true;
    double tol = 1e-9 * (1 + std::fmax(std::fabs(p->x), std::fabs(p->y)));
    if (std::fabs(p->x - q->x) > tol || std::fabs(p->y - q->y) > tol) return el.es;
  }
  return compared ? 0.0 : el.es;
}

std::shared_ptr<const AdProjection> checked_companion(const Pj& step) {
  if (!step.companion) return nullptr;
  const Ellipsoid& el = step.ellipsoid;
  for (double phi : kSampleLatitudes) {
    OpResult<ScaleFactors> num = numeric_factors(*step.operation, kSampleLongitude, phi, el.es, el.one_es);
    if (!num.ok()) continue;
    auto dual = step.companion->fwd_dual(Dual::first(kSampleLongitude), Dual::second(phi));
    if (!dual.ok()) continue;
    AnalyticFactors ana = factors_from_partials(dual->x.d1, dual->x.d2, dual->y.d1, dual->y.d2, phi, 1.0, el.es);
    bool agrees = std::fabs(ana.h - num->h) <= 1e-6 * (1 + std::fabs(num->h)) &&
                  std::fabs(ana.k - num->k) <= 1e-6 * (1 + std::fabs(num->k));
    return agrees ? step.companion : nullptr;
  }
  return nullptr;
}

}  // namespace meridra::engine
