// The registry's own keywords: the Adams, Guyou and Peirce quincuncial projections and Lagrange.
// A keyword whose projection is not built yet answers "not mine" on its own line.
#include "projections/families.hpp"

namespace meridra::projections {

DispatchResult root_projection_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "guyou") return not_mine();  // not built yet: guyou
  if (keyword == "peirce_q") return not_mine();  // not built yet: peirce_q
  if (keyword == "adams_ws1") return not_mine();  // not built yet: adams_ws1
  if (keyword == "adams_ws2") return not_mine();  // not built yet: adams_ws2
  if (keyword == "adams_hemi") return not_mine();  // not built yet: adams_hemi
  if (keyword == "lagrng") return not_mine();  // not built yet: lagrng
  return not_mine();
}

}  // namespace meridra::projections
