// Polyhedral projections.
// A keyword whose projection is not built yet answers "not mine" on its own line.
#include "projections/families.hpp"
#include "projections/polyhedra/healpix.hpp"
#include "projections/polyhedra/qsc.hpp"
#include "projections/polyhedra/s2.hpp"

namespace meridra::projections {

DispatchResult polyhedral_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "s2") return s2_setup(ctx);
  if (keyword == "qsc") return DispatchResult(qsc_setup(ctx));
  if (keyword == "isea") return not_mine();  // not built yet: isea
  if (keyword == "healpix") return healpix_setup(ctx);
  if (keyword == "rhealpix") return rhealpix_setup(ctx);
  if (keyword == "airocean") return not_mine();  // not built yet: airocean
  return not_mine();
}

}  // namespace meridra::projections
