// Cylindrical projections (transverse Mercator family, Mercator, Cassini, oblique Mercator ...).
// A keyword whose projection is not built yet answers "not mine" on its own line.
#include "projections/cass.hpp"
#include "projections/eqc.hpp"
#include "projections/families.hpp"
#include "projections/merc.hpp"
#include "projections/omerc.hpp"
#include "projections/somerc.hpp"
#include "projections/tmerc.hpp"

namespace meridra::projections {

DispatchResult cylindrical_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "cc") return not_mine();  // not built yet: cc
  if (keyword == "cea") return cea_new(ctx);
  if (keyword == "eqc") return eqc_new(ctx);
  if (keyword == "tcc") return not_mine();  // not built yet: tcc
  if (keyword == "utm") return utm_new(ctx);
  if (keyword == "cass") return cass_new(ctx);
  if (keyword == "gall") return not_mine();  // not built yet: gall
  if (keyword == "merc") return merc_new(ctx);
  if (keyword == "mill") return not_mine();  // not built yet: mill
  if (keyword == "ocea") return not_mine();  // not built yet: ocea
  if (keyword == "tcea") return tcea_new(ctx);
  if (keyword == "omerc") return omerc_new(ctx);
  if (keyword == "times") return not_mine();  // not built yet: times
  if (keyword == "tmerc") return tmerc_new(ctx);
  if (keyword == "comill") return not_mine();  // not built yet: comill
  if (keyword == "etmerc") return etmerc_new(ctx);
  if (keyword == "somerc") return somerc_new(ctx);
  if (keyword == "tobmerc") return tobmerc_new(ctx);
  if (keyword == "webmerc") return webmerc_new(ctx);
  if (keyword == "patterson") return not_mine();  // not built yet: patterson
  return not_mine();
}

}  // namespace meridra::projections
