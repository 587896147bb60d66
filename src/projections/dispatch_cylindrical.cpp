// Cylindrical projections (transverse Mercator family, Mercator, Cassini, oblique Mercator ...).
// A keyword whose projection is not built yet answers "not mine" on its own line.
#include "projections/families.hpp"
#include "projections/frame.hpp"
#include "projections/ocea.hpp"
#include "projections/simple_cylindrical.hpp"
#include "projections/tmerc.hpp"

namespace meridra::projections {

DispatchResult cylindrical_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "cc") return DispatchResult(boxed(Cc{}));
  if (keyword == "cea") return not_mine();  // not built yet: cea
  if (keyword == "eqc") return not_mine();  // not built yet: eqc
  if (keyword == "tcc") return DispatchResult(boxed(Tcc{}));
  if (keyword == "utm") return utm_new(ctx);
  if (keyword == "cass") return not_mine();  // not built yet: cass
  if (keyword == "gall") return DispatchResult(boxed(Gall{}));
  if (keyword == "merc") return not_mine();  // not built yet: merc
  if (keyword == "mill") return DispatchResult(boxed(Mill{}));
  if (keyword == "ocea") return ocea_setup(ctx);
  if (keyword == "tcea") return not_mine();  // not built yet: tcea
  if (keyword == "omerc") return not_mine();  // not built yet: omerc
  if (keyword == "times") return DispatchResult(boxed(Times{}));
  if (keyword == "tmerc") return tmerc_new(ctx);
  if (keyword == "comill") return DispatchResult(boxed(Comill{}));
  if (keyword == "etmerc") return etmerc_new(ctx);
  if (keyword == "somerc") return not_mine();  // not built yet: somerc
  if (keyword == "tobmerc") return not_mine();  // not built yet: tobmerc
  if (keyword == "webmerc") return not_mine();  // not built yet: webmerc
  if (keyword == "patterson") return DispatchResult(boxed(Patterson{}));
  return not_mine();
}

}  // namespace meridra::projections
