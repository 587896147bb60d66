// Conic projections.
// Every other keyword answers "not mine".
#include "projections/aea.hpp"
#include "projections/bipc.hpp"
#include "projections/bonne.hpp"
#include "projections/col_urban.hpp"
#include "projections/eqdc.hpp"
#include "projections/families.hpp"
#include "projections/krovak.hpp"
#include "projections/lcc.hpp"
#include "projections/sconics.hpp"

namespace meridra::projections {

DispatchResult conic_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "aea") return aea_new(ctx);
  if (keyword == "lcc") return lcc_new(ctx);
  if (keyword == "bipc") return bipc_setup(ctx);
  if (keyword == "ccon") return ccon_setup(ctx);
  if (keyword == "eqdc") return eqdc_new(ctx);
  if (keyword == "lcca") return lcca_new(ctx);
  if (keyword == "leac") return leac_new(ctx);
  if (keyword == "poly") return poly_new(ctx);
  if (keyword == "bonne") return bonne_setup(ctx);
  if (keyword == "rpoly") return rpoly_new(ctx);
  if (keyword == "euler") return sconics_setup(ctx, SconicsKind::Euler);
  if (keyword == "murd1") return sconics_setup(ctx, SconicsKind::Murd1);
  if (keyword == "murd2") return sconics_setup(ctx, SconicsKind::Murd2);
  if (keyword == "murd3") return sconics_setup(ctx, SconicsKind::Murd3);
  if (keyword == "pconic") return sconics_setup(ctx, SconicsKind::Pconic);
  if (keyword == "tissot") return sconics_setup(ctx, SconicsKind::Tissot);
  if (keyword == "vitk1") return sconics_setup(ctx, SconicsKind::Vitk1);
  if (keyword == "krovak") return krovak_new(ctx, false);
  if (keyword == "mod_krovak") return krovak_new(ctx, true);
  if (keyword == "col_urban") return col_urban_new(ctx);
  return not_mine();
}

}  // namespace meridra::projections
