// Conic projections.
// A keyword whose projection is not built yet answers "not mine" on its own line.
#include "projections/aea.hpp"
#include "projections/col_urban.hpp"
#include "projections/eqdc.hpp"
#include "projections/families.hpp"
#include "projections/krovak.hpp"
#include "projections/lcc.hpp"

namespace meridra::projections {

DispatchResult conic_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "aea") return aea_new(ctx);
  if (keyword == "lcc") return lcc_new(ctx);
  if (keyword == "bipc") return not_mine();  // not built yet: bipc
  if (keyword == "ccon") return not_mine();  // not built yet: ccon
  if (keyword == "eqdc") return eqdc_new(ctx);
  if (keyword == "lcca") return lcca_new(ctx);
  if (keyword == "leac") return leac_new(ctx);
  if (keyword == "poly") return poly_new(ctx);
  if (keyword == "bonne") return not_mine();  // not built yet: bonne
  if (keyword == "rpoly") return rpoly_new(ctx);
  if (keyword == "euler") return not_mine();  // not built yet: euler
  if (keyword == "murd1") return not_mine();  // not built yet: murd1
  if (keyword == "murd2") return not_mine();  // not built yet: murd2
  if (keyword == "murd3") return not_mine();  // not built yet: murd3
  if (keyword == "pconic") return not_mine();  // not built yet: pconic
  if (keyword == "tissot") return not_mine();  // not built yet: tissot
  if (keyword == "vitk1") return not_mine();  // not built yet: vitk1
  if (keyword == "krovak") return krovak_new(ctx, false);
  if (keyword == "mod_krovak") return krovak_new(ctx, true);
  if (keyword == "col_urban") return col_urban_new(ctx);
  return not_mine();
}

}  // namespace meridra::projections
