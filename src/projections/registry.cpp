#include "projections/registry.hpp"

#include "projections/families.hpp"

namespace meridra::projections {

namespace {

// The order is part of the behaviour: the first family that claims a keyword decides.
constexpr Family (*kChain[])() = {
    geographic_family,      cylindrical_family, conic_family,           azimuthal_family,
    pseudocylindrical_family, misc_projection_family, modster_family,   root_projection_family,
    oblique_family,         polyhedral_family,  interrupted_family,     satellite_family,
};

const FamilyEntry* find_keyword(std::string_view keyword) {
  for (Family (*family)() : kChain) {
    for (const FamilyEntry& entry : family()) {
      if (entry.keyword == keyword) return &entry;
    }
  }
  return nullptr;
}

}  // namespace

engine::OpResult<engine::OperationSetup> projection_by_name(std::string_view keyword,
                                                            const engine::ProjectionContext& ctx) {
  if (const FamilyEntry* entry = find_keyword(keyword)) return entry->build(ctx);
  return common::Err{engine::OpError(engine::OpErrorKind::InvalidOp)};
}

bool is_projection_keyword(std::string_view keyword) { return find_keyword(keyword) != nullptr; }

}  // namespace meridra::projections
