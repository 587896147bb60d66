#include "projections/registry.hpp"

#include <string_view>
#include <unordered_map>

#include "projections/families.hpp"

namespace meridra::projections {

namespace {

// The order is part of the behaviour: the first family that claims a keyword decides.
constexpr Family (*kChain[])() = {
    geographic_family,      cylindrical_family, conic_family,           azimuthal_family,
    pseudocylindrical_family, misc_projection_family, modster_family,   root_projection_family,
    oblique_family,         polyhedral_family,  interrupted_family,     satellite_family,
};

// Every keyword with the entry that decides it, made once: a text is read by asking for its keyword
// several times, and the chain holds some hundreds, many of one length.
std::unordered_map<std::string_view, const FamilyEntry*> keyword_index() {
  std::unordered_map<std::string_view, const FamilyEntry*> index;
  for (Family (*family)() : kChain) {
    for (const FamilyEntry& entry : family()) index.emplace(entry.keyword, &entry);
  }
  return index;
}

const FamilyEntry* find_keyword(std::string_view keyword) {
  static const std::unordered_map<std::string_view, const FamilyEntry*> index = keyword_index();
  const auto it = index.find(keyword);
  return it != index.end() ? it->second : nullptr;
}

}  // namespace

engine::OpResult<engine::OperationSetup> projection_by_name(std::string_view keyword,
                                                            const engine::ProjectionContext& ctx) {
  if (const FamilyEntry* entry = find_keyword(keyword)) return entry->build(ctx);
  return common::Err{engine::OpError(engine::OpErrorKind::InvalidOp)};
}

bool is_projection_keyword(std::string_view keyword) { return find_keyword(keyword) != nullptr; }

}  // namespace meridra::projections
