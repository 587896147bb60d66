// Modified stereographic projections.
// Every other keyword answers "not mine".
#include "projections/families.hpp"
#include "projections/modster.hpp"

namespace meridra::projections {

DispatchResult modster_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "gs48") return modster_setup(ctx, ModSterKind::Gs48);
  if (keyword == "alsk") return modster_setup(ctx, ModSterKind::Alsk);
  if (keyword == "gs50") return modster_setup(ctx, ModSterKind::Gs50);
  if (keyword == "mil_os") return modster_setup(ctx, ModSterKind::MilOs);
  if (keyword == "lee_os") return modster_setup(ctx, ModSterKind::LeeOs);
  return not_mine();
}

}  // namespace meridra::projections
