// Satellite-track projections.
#include "projections/families.hpp"
#include "projections/sch.hpp"
#include "projections/som.hpp"

namespace meridra::projections {

namespace {

// Each keyword is paired with the constructor to call; the span returned below stays valid because
// this array has static storage.
constexpr FamilyEntry kSatellite[] = {
    {"misrsom", misrsom_setup},
    {"lsat", lsat_setup},
    {"som", som_setup},
    {"sch", sch_setup},
};

}  // namespace

Family satellite_family() { return kSatellite; }

}  // namespace meridra::projections
