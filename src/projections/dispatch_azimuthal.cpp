// Azimuthal projections and their relatives.
// A keyword whose projection is not built yet answers "not mine" on its own line.
#include "projections/aeqd.hpp"
#include "projections/airy.hpp"
#include "projections/aitoff.hpp"
#include "projections/families.hpp"
#include "projections/frame.hpp"
#include "projections/gnom.hpp"
#include "projections/hammer.hpp"

namespace meridra::projections {

DispatchResult azimuthal_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "ups") return not_mine();  // not built yet: ups
  if (keyword == "laea") return not_mine();  // not built yet: laea
  if (keyword == "aeqd") return aeqd_setup(ctx);
  if (keyword == "gnom") return gnom_setup(ctx);
  if (keyword == "geos") return not_mine();  // not built yet: geos
  if (keyword == "airy") return airy_setup(ctx);
  if (keyword == "wag7") return DispatchResult(boxed(Wag7{}));
  if (keyword == "stere") return not_mine();  // not built yet: stere
  if (keyword == "ortho") return not_mine();  // not built yet: ortho
  if (keyword == "nsper") return not_mine();  // not built yet: nsper
  if (keyword == "tpers") return not_mine();  // not built yet: tpers
  if (keyword == "rouss") return not_mine();  // not built yet: rouss
  if (keyword == "sterea") return not_mine();  // not built yet: sterea
  if (keyword == "hammer") return hammer_setup(ctx);
  if (keyword == "aitoff") return aitoff_setup(ctx);
  if (keyword == "wintri") return wintri_setup(ctx);
  return not_mine();
}

}  // namespace meridra::projections
