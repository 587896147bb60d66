// Interrupted projections.
// Every other keyword answers "not mine".
#include "projections/families.hpp"
#include "projections/imw_p.hpp"
#include "projections/interrupted.hpp"

namespace meridra::projections {

DispatchResult interrupted_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "igh") return igh_setup(ctx);
  if (keyword == "igh_o") return igh_o_setup(ctx);
  if (keyword == "goode") return goode_setup(ctx);
  if (keyword == "imoll") return imoll_setup(ctx);
  if (keyword == "imoll_o") return imoll_o_setup(ctx);
  if (keyword == "imw_p") return imw_p_setup(ctx);
  return not_mine();
}

}  // namespace meridra::projections
