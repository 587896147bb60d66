// Satellite-track projections.
// Every other keyword answers "not mine".
#include "projections/families.hpp"
#include "projections/sch.hpp"
#include "projections/som.hpp"

namespace meridra::projections {

DispatchResult satellite_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "misrsom") return misrsom_setup(ctx);
  if (keyword == "lsat") return lsat_setup(ctx);
  if (keyword == "som") return som_setup(ctx);
  if (keyword == "sch") return sch_setup(ctx);
  return not_mine();
}

}  // namespace meridra::projections
