// Polyhedral projections.
// A keyword whose projection is not built yet answers "not mine" on its own line.
#include "projections/families.hpp"

namespace meridra::projections {

DispatchResult polyhedral_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "s2") return not_mine();  // not built yet: s2
  if (keyword == "qsc") return not_mine();  // not built yet: qsc
  if (keyword == "isea") return not_mine();  // not built yet: isea
  if (keyword == "healpix") return not_mine();  // not built yet: healpix
  if (keyword == "rhealpix") return not_mine();  // not built yet: rhealpix
  if (keyword == "airocean") return not_mine();  // not built yet: airocean
  return not_mine();
}

}  // namespace meridra::projections
