// The registry's own keywords: the Adams, Guyou and Peirce quincuncial projections and Lagrange.
#include "projections/adams.hpp"
#include "projections/families.hpp"
#include "projections/lagrng.hpp"

namespace meridra::projections {

namespace {

template <AdamsMode K>
Built adams(const ProjectionContext& ctx) {
  return adams_setup(ctx, K);
}

constexpr FamilyEntry kRoot[] = {
    {"guyou", adams<AdamsMode::Guyou>},
    {"peirce_q", adams<AdamsMode::PeirceQ>},
    {"adams_ws1", adams<AdamsMode::AdamsWs1>},
    {"adams_ws2", adams<AdamsMode::AdamsWs2>},
    {"adams_hemi", adams<AdamsMode::AdamsHemi>},
    {"lagrng", lagrng_setup},
};

}  // namespace

Family root_projection_family() { return kRoot; }

}  // namespace meridra::projections
