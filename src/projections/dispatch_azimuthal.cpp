// Azimuthal projections and their relatives.
// A keyword whose projection is not built yet answers "not mine" on its own line.
#include "projections/families.hpp"
#include "projections/laea.hpp"
#include "projections/nsper.hpp"
#include "projections/ortho.hpp"
#include "projections/stere.hpp"
#include "projections/sterea.hpp"

namespace meridra::projections {

DispatchResult azimuthal_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "ups") return ups_new(ctx);
  if (keyword == "laea") return laea_new(ctx);
  if (keyword == "aeqd") return not_mine();  // not built yet: aeqd
  if (keyword == "gnom") return not_mine();  // not built yet: gnom
  if (keyword == "geos") return geos_new(ctx);
  if (keyword == "airy") return not_mine();  // not built yet: airy
  if (keyword == "wag7") return not_mine();  // not built yet: wag7
  if (keyword == "stere") return stere_new(ctx);
  if (keyword == "ortho") return ortho_new(ctx);
  if (keyword == "nsper") return nsper_new(ctx);
  if (keyword == "tpers") return tpers_new(ctx);
  if (keyword == "rouss") return rouss_new(ctx);
  if (keyword == "sterea") return sterea_new(ctx);
  if (keyword == "hammer") return not_mine();  // not built yet: hammer
  if (keyword == "aitoff") return not_mine();  // not built yet: aitoff
  if (keyword == "wintri") return not_mine();  // not built yet: wintri
  return not_mine();
}

}  // namespace meridra::projections
