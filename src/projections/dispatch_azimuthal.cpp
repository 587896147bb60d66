// Azimuthal projections and their relatives.
// A keyword whose projection is not built yet answers "not mine" on its own line.
#include "projections/families.hpp"

namespace meridra::projections {

DispatchResult azimuthal_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "ups") return not_mine();  // not built yet: ups
  if (keyword == "laea") return not_mine();  // not built yet: laea
  if (keyword == "aeqd") return not_mine();  // not built yet: aeqd
  if (keyword == "gnom") return not_mine();  // not built yet: gnom
  if (keyword == "geos") return not_mine();  // not built yet: geos
  if (keyword == "airy") return not_mine();  // not built yet: airy
  if (keyword == "wag7") return not_mine();  // not built yet: wag7
  if (keyword == "stere") return not_mine();  // not built yet: stere
  if (keyword == "ortho") return not_mine();  // not built yet: ortho
  if (keyword == "nsper") return not_mine();  // not built yet: nsper
  if (keyword == "tpers") return not_mine();  // not built yet: tpers
  if (keyword == "rouss") return not_mine();  // not built yet: rouss
  if (keyword == "sterea") return not_mine();  // not built yet: sterea
  if (keyword == "hammer") return not_mine();  // not built yet: hammer
  if (keyword == "aitoff") return not_mine();  // not built yet: aitoff
  if (keyword == "wintri") return not_mine();  // not built yet: wintri
  return not_mine();
}

}  // namespace meridra::projections
