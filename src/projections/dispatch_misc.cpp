// Globular and other world projections.
#include "projections/calcofi.hpp"
#include "projections/families.hpp"
#include "projections/globular.hpp"
#include "projections/projection_support.hpp"
#include "projections/world_misc.hpp"

namespace meridra::projections {

namespace {

// Several names share a type and differ in its flags: vandg2 and vandg3 in one, bacon, apian and
// ortel in two. vandg needs a lambda because its flag is read from the parameters at setup, and
// calcofi because calcofi_setup returns a bare OperationSetup, which the lambda converts to Built.
constexpr FamilyEntry kMisc[] = {
    {"larr", in_place<Larr{}>},
    {"lask", in_place<Lask{}>},
    {"nicol", in_place<Nicol{}>},
    {"gins8", in_place<Gins8{}>},
    {"vandg", [](const ProjectionContext& ctx) -> Built { return boxed(Vandg{ctx.params.get_bool("over")}); }},
    {"vandg2", in_place<Vandg2{false}>},
    {"vandg3", in_place<Vandg2{true}>},
    {"vandg4", in_place<Vandg4{}>},
    {"august", in_place<August{}>},
    {"calcofi", [](const ProjectionContext& ctx) -> Built { return calcofi_setup(ctx); }},
    {"bertin1953", in_place<Bertin1953{}>},
    {"bacon", in_place<Bacon{true, false}>},
    {"apian", in_place<Bacon{false, false}>},
    {"ortel", in_place<Bacon{false, true}>},
};

}  // namespace

Family misc_projection_family() { return kMisc; }

}  // namespace meridra::projections
