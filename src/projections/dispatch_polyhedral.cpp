// Polyhedral projections.
// Every other keyword answers "not mine".
#include "projections/families.hpp"
#include "projections/polyhedra/airocean.hpp"
#include "projections/polyhedra/healpix.hpp"
#include "projections/polyhedra/isea.hpp"
#include "projections/polyhedra/qsc.hpp"
#include "projections/polyhedra/s2.hpp"

namespace meridra::projections {

DispatchResult polyhedral_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "s2") return s2_setup(ctx);
  if (keyword == "qsc") return DispatchResult(qsc_setup(ctx));
  if (keyword == "isea") return isea_setup(ctx);
  if (keyword == "healpix") return healpix_setup(ctx);
  if (keyword == "rhealpix") return rhealpix_setup(ctx);
  if (keyword == "airocean") return DispatchResult(airocean_setup(ctx));
  return not_mine();
}

}  // namespace meridra::projections
