// Cylindrical projections (transverse Mercator family, Mercator, Cassini, oblique Mercator ...).
// Every other keyword answers "not mine".
#include "projections/cass.hpp"
#include "projections/eqc.hpp"
#include "projections/families.hpp"
#include "projections/frame.hpp"
#include "projections/merc.hpp"
#include "projections/ocea.hpp"
#include "projections/omerc.hpp"
#include "projections/simple_cylindrical.hpp"
#include "projections/somerc.hpp"
#include "projections/tmerc.hpp"

namespace meridra::projections {

DispatchResult cylindrical_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "cc") return DispatchResult(boxed(Cc{}));
  if (keyword == "cea") return cea_new(ctx);
  if (keyword == "eqc") return eqc_new(ctx);
  if (keyword == "tcc") return DispatchResult(boxed(Tcc{}));
  if (keyword == "utm") return utm_new(ctx);
  if (keyword == "cass") return cass_new(ctx);
  if (keyword == "gall") return DispatchResult(boxed(Gall{}));
  if (keyword == "merc") return merc_new(ctx);
  if (keyword == "mill") return DispatchResult(boxed(Mill{}));
  if (keyword == "ocea") return ocea_setup(ctx);
  if (keyword == "tcea") return tcea_new(ctx);
  if (keyword == "omerc") return omerc_new(ctx);
  if (keyword == "times") return DispatchResult(boxed(Times{}));
  if (keyword == "tmerc") return tmerc_new(ctx);
  if (keyword == "comill") return DispatchResult(boxed(Comill{}));
  if (keyword == "etmerc") return etmerc_new(ctx);
  if (keyword == "somerc") return somerc_new(ctx);
  if (keyword == "tobmerc") return tobmerc_new(ctx);
  if (keyword == "webmerc") return webmerc_new(ctx);
  if (keyword == "patterson") return DispatchResult(boxed(Patterson{}));
  return not_mine();
}

}  // namespace meridra::projections
