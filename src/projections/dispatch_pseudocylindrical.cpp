// Pseudocylindrical projections.
#include "projections/eckert_wagner.hpp"
#include "projections/families.hpp"
#include "projections/flat_polar.hpp"
#include "projections/moll_sinu.hpp"
#include "projections/projection_support.hpp"
#include "projections/pseudo_misc.hpp"
#include "projections/putnins.hpp"
#include "projections/tabular.hpp"
#include "projections/winkel_oea.hpp"

namespace meridra::projections {

namespace {

// Many names are one formula type with different constants: eck3, wag6, kav7 and putp1 use Eck3,
// while kav5, fouc, foucaut, mbt_s and qua_aut use Sts. The braces fill the members by position,
// so swapping two numbers still compiles and silently gives another projection. fouc and foucaut
// are synonyms with identical state, as are fouc_s and foucaut_s with one builder; a change to one
// of a pair must be made to both. qua_aut differs from fouc only in the last flag. The lambdas
// that ignore the context wrap setup functions without parameters, such as moll_setup.
constexpr FamilyEntry kPseudocylindrical[] = {
    {"oea", oea_setup},
    {"moll", [](const ProjectionContext&) -> Built { return moll_setup(); }},
    {"sinu", sinu_setup},
    {"eck1", in_place<Eck1{}>},
    {"eck2", in_place<Eck2{}>},
    {"eck3", in_place<Eck3{0.4222382003157712, 0.8444764006315424, 1.0, 0.4052847345693511}>},
    {"eck4", in_place<Eck4{}>},
    {"eck5", in_place<Eck5{}>},
    {"eck6", [](const ProjectionContext&) -> Built { return eck6_setup(); }},
    {"wag1", [](const ProjectionContext&) -> Built { return wag1_setup(); }},
    {"wag2", in_place<Wag2{}>},
    {"wag3", [](const ProjectionContext& ctx) -> Built { return wag3_setup(ctx); }},
    {"wag4", [](const ProjectionContext&) -> Built { return wag4_setup(); }},
    {"wag5", [](const ProjectionContext&) -> Built { return wag5_setup(); }},
    {"wag6", in_place<Eck3{1.0, 1.0, 0.0, 0.3039635509270133}>},
    {"kav5", in_place<Sts{0.899998670990378, 1.50488, 0.7383397691949881, false}>},
    {"kav7", in_place<Eck3{0.8660254037844, 1.0, 0.0, 0.3039635509270133}>},
    {"urm5", urm5_setup},
    {"urmfps", urmfps_setup},
    {"fouc", in_place<Sts{1.0, 2.0, 0.5, true}>},
    {"fouc_s", fouc_s_setup},
    {"foucaut", in_place<Sts{1.0, 2.0, 0.5, true}>},
    {"foucaut_s", fouc_s_setup},
    {"nell", in_place<Nell{}>},
    {"nell_h", in_place<NellH{}>},
    {"robin", in_place<Robin{}>},
    {"putp1", in_place<Eck3{1.8949, 0.94745, -0.5, 0.3039635509270133}>},
    {"putp2", in_place<Putp2{}>},
    {"putp3", in_place<Putp3{0.4052847344}>},
    {"putp3p", in_place<Putp3{0.2026423672}>},
    {"putp4p", in_place<Putp4p{}>},
    {"putp5", in_place<Putp5{2.0, 1.0}>},
    {"putp5p", in_place<Putp5{1.5, 0.5}>},
    {"putp6", in_place<Putp6{1.01346, 0.9191, 4.0, 2.147143718212938, 2.0}>},
    {"putp6p", in_place<Putp6{0.44329, 0.80404, 6.0, 5.61125, 3.0}>},
    {"wink1", [](const ProjectionContext& ctx) -> Built { return wink1_setup(ctx); }},
    {"wink2", [](const ProjectionContext& ctx) -> Built { return wink2_setup(ctx); }},
    {"weren", in_place<Weren{}>},
    {"boggs", in_place<Boggs{}>},
    {"collg", in_place<Collg{}>},
    {"crast", in_place<Crast{}>},
    {"denoy", in_place<Denoy{}>},
    {"fahey", in_place<Fahey{}>},
    {"loxim", loxim_setup},
    {"hatano", in_place<Hatano{}>},
    {"mbtfpp", in_place<MbtFpp{}>},
    {"mbtfpq", in_place<MbtFpq{}>},
    {"mbtfps", [](const ProjectionContext&) -> Built { return mbtfps_setup(); }},
    {"mbt_s", in_place<Sts{0.9169370277078085, 1.48875, 0.732552432440352, false}>},
    {"mbt_fps", in_place<MbtFps{}>},
    {"qua_aut", in_place<Sts{1.0, 2.0, 0.5, false}>},
    {"eqearth", eqearth_setup},
    {"gn_sinu", gn_sinu_setup},
    {"natearth", in_place<NatEarth{}>},
    {"natearth2", in_place<NatEarth2{}>},
};

}  // namespace

// Returns the same constant table on each call. Nothing is built here: a projection's state comes
// into being when the function in its entry is called with a context.
Family pseudocylindrical_family() { return kPseudocylindrical; }

}  // namespace meridra::projections
