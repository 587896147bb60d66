// Polyhedral projections.
#include "projections/families.hpp"
#include "projections/polyhedra/airocean.hpp"
#include "projections/polyhedra/healpix.hpp"
#include "projections/polyhedra/isea.hpp"
#include "projections/polyhedra/qsc.hpp"
#include "projections/polyhedra/s2.hpp"

namespace meridra::projections {

namespace {

// qsc and airocean go through lambdas whose declared return type converts what their setup
// functions return into Built; the other builders are entered directly.
constexpr FamilyEntry kPolyhedral[] = {
    {"s2", s2_setup},
    {"qsc", [](const ProjectionContext& ctx) -> Built { return qsc_setup(ctx); }},
    {"isea", isea_setup},
    {"healpix", healpix_setup},
    {"rhealpix", rhealpix_setup},
    {"airocean", [](const ProjectionContext& ctx) -> Built { return airocean_setup(ctx); }},
};

}  // namespace

Family polyhedral_family() { return kPolyhedral; }

}  // namespace meridra::projections
