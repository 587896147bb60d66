// Interrupted projections.
#include "projections/families.hpp"
#include "projections/imw_p.hpp"
#include "projections/interrupted.hpp"

namespace meridra::projections {

namespace {

// The setup functions stand here without adapters, so each must itself accept the context and
// return a result that fits the entry.
constexpr FamilyEntry kInterrupted[] = {
    {"igh", igh_setup},
    {"igh_o", igh_o_setup},
    {"goode", goode_setup},
    {"imoll", imoll_setup},
    {"imoll_o", imoll_o_setup},
    {"imw_p", imw_p_setup},
};

}  // namespace

Family interrupted_family() { return kInterrupted; }

}  // namespace meridra::projections
