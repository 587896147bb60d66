// Cylindrical projections (transverse Mercator family, Mercator, Cassini, oblique Mercator ...).
// A keyword whose projection is not built yet answers "not mine" on its own line.
#include "projections/families.hpp"
#include "projections/tmerc.hpp"

namespace meridra::projections {

DispatchResult cylindrical_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "cc") return not_mine();  // not built yet: cc
  if (keyword == "cea") return not_mine();  // not built yet: cea
  if (keyword == "eqc") return not_mine();  // not built yet: eqc
  if (keyword == "tcc") return not_mine();  // not built yet: tcc
  if (keyword == "utm") return utm_new(ctx);
  if (keyword == "cass") return not_mine();  // not built yet: cass
  if (keyword == "gall") return not_mine();  // not built yet: gall
  if (keyword == "merc") return not_mine();  // not built yet: merc
  if (keyword == "mill") return not_mine();  // not built yet: mill
  if (keyword == "ocea") return not_mine();  // not built yet: ocea
  if (keyword == "tcea") return not_mine();  // not built yet: tcea
  if (keyword == "omerc") return not_mine();  // not built yet: omerc
  if (keyword == "times") return not_mine();  // not built yet: times
  if (keyword == "tmerc") return tmerc_new(ctx);
  if (keyword == "comill") return not_mine();  // not built yet: comill
  if (keyword == "etmerc") return etmerc_new(ctx);
  if (keyword == "somerc") return not_mine();  // not built yet: somerc
  if (keyword == "tobmerc") return not_mine();  // not built yet: tobmerc
  if (keyword == "webmerc") return not_mine();  // not built yet: webmerc
  if (keyword == "patterson") return not_mine();  // not built yet: patterson
  return not_mine();
}

}  // namespace meridra::projections
