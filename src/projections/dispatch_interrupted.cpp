// Interrupted projections.
// A keyword whose projection is not built yet answers "not mine" on its own line.
#include "projections/families.hpp"

namespace meridra::projections {

DispatchResult interrupted_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "igh") return not_mine();  // not built yet: igh
  if (keyword == "igh_o") return not_mine();  // not built yet: igh_o
  if (keyword == "goode") return not_mine();  // not built yet: goode
  if (keyword == "imoll") return not_mine();  // not built yet: imoll
  if (keyword == "imoll_o") return not_mine();  // not built yet: imoll_o
  if (keyword == "imw_p") return not_mine();  // not built yet: imw_p
  return not_mine();
}

}  // namespace meridra::projections
