// Satellite-track projections.
// A keyword whose projection is not built yet answers "not mine" on its own line.
#include "projections/families.hpp"

namespace meridra::projections {

DispatchResult satellite_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "misrsom") return not_mine();  // not built yet: misrsom
  if (keyword == "lsat") return not_mine();  // not built yet: lsat
  if (keyword == "som") return not_mine();  // not built yet: som
  if (keyword == "sch") return not_mine();  // not built yet: sch
  return not_mine();
}

}  // namespace meridra::projections
