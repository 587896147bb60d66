// Conic projections.
// A keyword whose projection is not built yet answers "not mine" on its own line.
#include "projections/families.hpp"

namespace meridra::projections {

DispatchResult conic_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "aea") return not_mine();  // not built yet: aea
  if (keyword == "lcc") return not_mine();  // not built yet: lcc
  if (keyword == "bipc") return not_mine();  // not built yet: bipc
  if (keyword == "ccon") return not_mine();  // not built yet: ccon
  if (keyword == "eqdc") return not_mine();  // not built yet: eqdc
  if (keyword == "lcca") return not_mine();  // not built yet: lcca
  if (keyword == "leac") return not_mine();  // not built yet: leac
  if (keyword == "poly") return not_mine();  // not built yet: poly
  if (keyword == "bonne") return not_mine();  // not built yet: bonne
  if (keyword == "rpoly") return not_mine();  // not built yet: rpoly
  if (keyword == "euler") return not_mine();  // not built yet: euler
  if (keyword == "murd1") return not_mine();  // not built yet: murd1
  if (keyword == "murd2") return not_mine();  // not built yet: murd2
  if (keyword == "murd3") return not_mine();  // not built yet: murd3
  if (keyword == "pconic") return not_mine();  // not built yet: pconic
  if (keyword == "tissot") return not_mine();  // not built yet: tissot
  if (keyword == "vitk1") return not_mine();  // not built yet: vitk1
  if (keyword == "krovak") return not_mine();  // not built yet: krovak
  if (keyword == "mod_krovak") return not_mine();  // not built yet: mod_krovak
  if (keyword == "col_urban") return not_mine();  // not built yet: col_urban
  return not_mine();
}

}  // namespace meridra::projections
