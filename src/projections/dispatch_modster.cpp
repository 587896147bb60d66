// Modified stereographic projections.
#include "projections/families.hpp"
#include "projections/modster.hpp"

namespace meridra::projections {

namespace {

// Fixes the kind as a template argument, so that modster_setup, which takes two arguments, fits an
// entry called with the context only.
template <ModSterKind K>
Built modster(const ProjectionContext& ctx) {
  return modster_setup(ctx, K);
}

constexpr FamilyEntry kModster[] = {
    {"gs48", modster<ModSterKind::Gs48>},
    {"alsk", modster<ModSterKind::Alsk>},
    {"gs50", modster<ModSterKind::Gs50>},
    {"mil_os", modster<ModSterKind::MilOs>},
    {"lee_os", modster<ModSterKind::LeeOs>},
};

}  // namespace

Family modster_family() { return kModster; }

}  // namespace meridra::projections
