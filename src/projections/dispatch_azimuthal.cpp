// Azimuthal projections and their relatives.
#include "projections/aeqd.hpp"
#include "projections/airy.hpp"
#include "projections/aitoff.hpp"
#include "projections/families.hpp"
#include "projections/frame.hpp"
#include "projections/gnom.hpp"
#include "projections/hammer.hpp"
#include "projections/laea.hpp"
#include "projections/nsper.hpp"
#include "projections/ortho.hpp"
#include "projections/stere.hpp"
#include "projections/sterea.hpp"

namespace meridra::projections {

namespace {

// Pairs each projection name with the function that builds its setup from the context. The wag7
// entry has no parameters to read: its whole state is the template argument, which the language
// allows only for structural types, with public data members.
constexpr FamilyEntry kAzimuthal[] = {
    {"ups", ups_new},
    {"laea", laea_new},
    {"aeqd", aeqd_setup},
    {"gnom", gnom_setup},
    {"geos", geos_new},
    {"airy", airy_setup},
    {"wag7", in_place<Wag7{}>},
    {"stere", stere_new},
    {"ortho", ortho_new},
    {"nsper", nsper_new},
    {"tpers", tpers_new},
    {"rouss", rouss_new},
    {"sterea", sterea_new},
    {"hammer", hammer_setup},
    {"aitoff", aitoff_setup},
    {"wintri", wintri_setup},
};

}  // namespace

// The table has static storage, so it outlives every call.
Family azimuthal_family() { return kAzimuthal; }

}  // namespace meridra::projections
