// Oblique and other projections.
// Every other keyword answers "not mine".
#include "projections/chamb.hpp"
#include "projections/families.hpp"
#include "projections/nzmg.hpp"
#include "projections/ob_tran.hpp"
#include "projections/somerc.hpp"
#include "projections/spilhaus.hpp"
#include "projections/tpeqd.hpp"

namespace meridra::projections {

DispatchResult oblique_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "nzmg") return nzmg_new(ctx);
  if (keyword == "tpeqd") return tpeqd_setup(ctx);
  if (keyword == "chamb") return chamb_setup(ctx);
  if (keyword == "labrd") return labrd_new(ctx);
  if (keyword == "ob_tran") return ob_tran_setup(ctx);
  if (keyword == "gstmerc") return gstmerc_new(ctx);
  if (keyword == "spilhaus") return spilhaus_setup(ctx);
  return not_mine();
}

}  // namespace meridra::projections
