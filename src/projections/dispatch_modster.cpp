// Modified stereographic projections.
// A keyword whose projection is not built yet answers "not mine" on its own line.
#include "projections/families.hpp"

namespace meridra::projections {

DispatchResult modster_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "gs48") return not_mine();  // not built yet: gs48
  if (keyword == "alsk") return not_mine();  // not built yet: alsk
  if (keyword == "gs50") return not_mine();  // not built yet: gs50
  if (keyword == "mil_os") return not_mine();  // not built yet: mil_os
  if (keyword == "lee_os") return not_mine();  // not built yet: lee_os
  return not_mine();
}

}  // namespace meridra::projections
