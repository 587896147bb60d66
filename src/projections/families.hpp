// The families of the projection registry. Each family is a table of its keywords (compared exactly,
// case-sensitively), every keyword with the constructor it calls; a keyword that is not in a family's
// table is "not mine" to that family. The registry asks the families in a fixed order. Constant data;
// readable from any thread.
#pragma once

#include <span>
#include <string_view>

#include "engine/core/contexts.hpp"
#include "engine/core/operation_setup.hpp"
#include "projections/frame.hpp"

namespace meridra::projections {

using engine::ProjectionContext;

// A constructor's result: the built projection, or its error unchanged.
using Built = engine::OpResult<engine::OperationSetup>;

struct FamilyEntry {
  std::string_view keyword;
  Built (*build)(const ProjectionContext&);
};

using Family = std::span<const FamilyEntry>;

// A projection whose state is fixed by its keyword (often empty), built in place: the state boxed without
// companion.
template <auto State>
Built in_place(const ProjectionContext&) {
  return boxed(State);
}

// The geographic pass-through and its three synonyms: asked first, so that no other family sees them.
Family geographic_family();
Family cylindrical_family();
Family conic_family();
Family azimuthal_family();
Family pseudocylindrical_family();
Family misc_projection_family();
Family modster_family();
// The registry's own keywords (Adams family and Lagrange), asked between the two groups of families.
Family root_projection_family();
Family oblique_family();
Family polyhedral_family();
Family interrupted_family();
Family satellite_family();

}  // namespace meridra::projections
