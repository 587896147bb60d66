// Azimuthal projections and their relatives.
// Every other keyword answers "not mine".
#include "projections/aeqd.hpp"
#include "projections/airy.hpp"
#include "projections/aitoff.hpp"
#include "projections/families.hpp"
#include "projections/frame.hpp"
#include "projections/gnom.hpp"
#include "projections/hammer.hpp"
#include "projections/laea.hpp"
#include "projections/nsper.hpp"
#include "projections/ortho.hpp"
#include "projections/stere.hpp"
#include "projections/sterea.hpp"

namespace meridra::projections {

DispatchResult azimuthal_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "ups") return ups_new(ctx);
  if (keyword == "laea") return laea_new(ctx);
  if (keyword == "aeqd") return aeqd_setup(ctx);
  if (keyword == "gnom") return gnom_setup(ctx);
  if (keyword == "geos") return geos_new(ctx);
  if (keyword == "airy") return airy_setup(ctx);
  if (keyword == "wag7") return DispatchResult(boxed(Wag7{}));
  if (keyword == "stere") return stere_new(ctx);
  if (keyword == "ortho") return ortho_new(ctx);
  if (keyword == "nsper") return nsper_new(ctx);
  if (keyword == "tpers") return tpers_new(ctx);
  if (keyword == "rouss") return rouss_new(ctx);
  if (keyword == "sterea") return sterea_new(ctx);
  if (keyword == "hammer") return hammer_setup(ctx);
  if (keyword == "aitoff") return aitoff_setup(ctx);
  if (keyword == "wintri") return wintri_setup(ctx);
  return not_mine();
}

}  // namespace meridra::projections
