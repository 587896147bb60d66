// The registry's own keywords: the Adams, Guyou and Peirce quincuncial projections and Lagrange.
// Every other keyword answers "not mine".
#include "projections/adams.hpp"
#include "projections/families.hpp"
#include "projections/lagrng.hpp"

namespace meridra::projections {

DispatchResult root_projection_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "guyou") return adams_setup(ctx, AdamsMode::Guyou);
  if (keyword == "peirce_q") return adams_setup(ctx, AdamsMode::PeirceQ);
  if (keyword == "adams_ws1") return adams_setup(ctx, AdamsMode::AdamsWs1);
  if (keyword == "adams_ws2") return adams_setup(ctx, AdamsMode::AdamsWs2);
  if (keyword == "adams_hemi") return adams_setup(ctx, AdamsMode::AdamsHemi);
  if (keyword == "lagrng") return lagrng_setup(ctx);
  return not_mine();
}

}  // namespace meridra::projections
