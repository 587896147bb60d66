// Conic projections.
#include "projections/aea.hpp"
#include "projections/bipc.hpp"
#include "projections/bonne.hpp"
#include "projections/col_urban.hpp"
#include "projections/eqdc.hpp"
#include "projections/families.hpp"
#include "projections/krovak.hpp"
#include "projections/lcc.hpp"
#include "projections/sconics.hpp"

namespace meridra::projections {

namespace {

// Binds the kind at compile time, because a table entry is called with the context alone. Each
// kind becomes a function of its own: murd1 runs sconics_setup(ctx, SconicsKind::Murd1).
template <SconicsKind K>
Built sconics(const ProjectionContext& ctx) {
  return sconics_setup(ctx, K);
}

// Seven names, from euler to vitk1, share sconics_setup and differ only in the kind. krovak and
// mod_krovak likewise share krovak_new, and the lambdas supply the flag that tells them apart.
constexpr FamilyEntry kConic[] = {
    {"aea", aea_new},
    {"lcc", lcc_new},
    {"bipc", bipc_setup},
    {"ccon", ccon_setup},
    {"eqdc", eqdc_new},
    {"lcca", lcca_new},
    {"leac", leac_new},
    {"poly", poly_new},
    {"bonne", bonne_setup},
    {"rpoly", rpoly_new},
    {"euler", sconics<SconicsKind::Euler>},
    {"murd1", sconics<SconicsKind::Murd1>},
    {"murd2", sconics<SconicsKind::Murd2>},
    {"murd3", sconics<SconicsKind::Murd3>},
    {"pconic", sconics<SconicsKind::Pconic>},
    {"tissot", sconics<SconicsKind::Tissot>},
    {"vitk1", sconics<SconicsKind::Vitk1>},
    {"krovak", [](const ProjectionContext& ctx) -> Built { return krovak_new(ctx, false); }},
    {"mod_krovak", [](const ProjectionContext& ctx) -> Built { return krovak_new(ctx, true); }},
    {"col_urban", col_urban_new},
};

}  // namespace

Family conic_family() { return kConic; }

}  // namespace meridra::projections
