// Conic projections.
// A keyword whose projection is not built yet answers "not mine" on its own line.
#include "projections/bipc.hpp"
#include "projections/bonne.hpp"
#include "projections/families.hpp"
#include "projections/sconics.hpp"

namespace meridra::projections {

DispatchResult conic_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "aea") return not_mine();  // not built yet: aea
  if (keyword == "lcc") return not_mine();  // not built yet: lcc
  if (keyword == "bipc") return bipc_setup(ctx);
  if (keyword == "ccon") return ccon_setup(ctx);
  if (keyword == "eqdc") return not_mine();  // not built yet: eqdc
  if (keyword == "lcca") return not_mine();  // not built yet: lcca
  if (keyword == "leac") return not_mine();  // not built yet: leac
  if (keyword == "poly") return not_mine();  // not built yet: poly
  if (keyword == "bonne") return bonne_setup(ctx);
  if (keyword == "rpoly") return not_mine();  // not built yet: rpoly
  if (keyword == "euler") return sconics_setup(ctx, SconicsKind::Euler);
  if (keyword == "murd1") return sconics_setup(ctx, SconicsKind::Murd1);
  if (keyword == "murd2") return sconics_setup(ctx, SconicsKind::Murd2);
  if (keyword == "murd3") return sconics_setup(ctx, SconicsKind::Murd3);
  if (keyword == "pconic") return sconics_setup(ctx, SconicsKind::Pconic);
  if (keyword == "tissot") return sconics_setup(ctx, SconicsKind::Tissot);
  if (keyword == "vitk1") return sconics_setup(ctx, SconicsKind::Vitk1);
  if (keyword == "krovak") return not_mine();  // not built yet: krovak
  if (keyword == "mod_krovak") return not_mine();  // not built yet: mod_krovak
  if (keyword == "col_urban") return not_mine();  // not built yet: col_urban
  return not_mine();
}

}  // namespace meridra::projections
