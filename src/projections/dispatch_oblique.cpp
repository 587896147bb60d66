// Oblique and other projections.
// A keyword whose projection is not built yet answers "not mine" on its own line.
#include "projections/families.hpp"
#include "projections/nzmg.hpp"
#include "projections/somerc.hpp"

namespace meridra::projections {

DispatchResult oblique_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "nzmg") return nzmg_new(ctx);
  if (keyword == "tpeqd") return not_mine();  // not built yet: tpeqd
  if (keyword == "chamb") return not_mine();  // not built yet: chamb
  if (keyword == "labrd") return labrd_new(ctx);
  if (keyword == "ob_tran") return not_mine();  // not built yet: ob_tran
  if (keyword == "gstmerc") return gstmerc_new(ctx);
  if (keyword == "spilhaus") return not_mine();  // not built yet: spilhaus
  return not_mine();
}

}  // namespace meridra::projections
