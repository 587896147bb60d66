// Oblique and other projections.
#include "projections/chamb.hpp"
#include "projections/families.hpp"
#include "projections/nzmg.hpp"
#include "projections/ob_tran.hpp"
#include "projections/somerc.hpp"
#include "projections/spilhaus.hpp"
#include "projections/tpeqd.hpp"

namespace meridra::projections {

namespace {

// Builders report bad parameters through their result: chamb_setup, for one, fails when two
// control points coincide, as they do when no coordinates are given.
constexpr FamilyEntry kOblique[] = {
    {"nzmg", nzmg_new},
    {"tpeqd", tpeqd_setup},
    {"chamb", chamb_setup},
    {"labrd", labrd_new},
    {"ob_tran", ob_tran_setup},
    {"gstmerc", gstmerc_new},
    {"spilhaus", spilhaus_setup},
};

}  // namespace

Family oblique_family() { return kOblique; }

}  // namespace meridra::projections
