// Cylindrical projections (transverse Mercator family, Mercator, Cassini, oblique Mercator ...).
#include "projections/cass.hpp"
#include "projections/eqc.hpp"
#include "projections/families.hpp"
#include "projections/frame.hpp"
#include "projections/merc.hpp"
#include "projections/ocea.hpp"
#include "projections/omerc.hpp"
#include "projections/simple_cylindrical.hpp"
#include "projections/somerc.hpp"
#include "projections/tmerc.hpp"

namespace meridra::projections {

namespace {

// Entries with in_place carry a default-constructed state and take nothing from the context. The
// others name a builder that reads it: cass_new, for example, needs the ellipsoid, phi0 and the
// hyperbolic flag, and can fail, which its result type passes on to the caller.
constexpr FamilyEntry kCylindrical[] = {
    {"cc", in_place<Cc{}>},
    {"cea", cea_new},
    {"eqc", eqc_new},
    {"tcc", in_place<Tcc{}>},
    {"utm", utm_new},
    {"cass", cass_new},
    {"gall", in_place<Gall{}>},
    {"merc", merc_new},
    {"mill", in_place<Mill{}>},
    {"ocea", ocea_setup},
    {"tcea", tcea_new},
    {"omerc", omerc_new},
    {"times", in_place<Times{}>},
    {"tmerc", tmerc_new},
    {"comill", in_place<Comill{}>},
    {"etmerc", etmerc_new},
    {"somerc", somerc_new},
    {"tobmerc", tobmerc_new},
    {"webmerc", webmerc_new},
    {"patterson", in_place<Patterson{}>},
};

}  // namespace

Family cylindrical_family() { return kCylindrical; }

}  // namespace meridra::projections
