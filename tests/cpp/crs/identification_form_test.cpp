// The forms identification makes once of a CRS answer what comparing the CRSs themselves answers, with
// the readings of the known CRS's form made at once or at its first comparison.
#include <gtest/gtest.h>

#include <string>

#include "crs/identification_match.hpp"
#include "crs/proj_string_reader.hpp"

namespace meridra::crs {
namespace {

Crs text(const std::string& proj) { return parse_proj_string(proj + " +type=crs").value(); }

struct Pair {
  std::string known, candidate;
  bool same;
};

const Pair kPairs[] = {
    // A UTM zone is the transverse Mercator it stands for; the next zone is another CRS.
    {"+proj=utm +zone=32 +ellps=GRS80", "+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80", true},
    {"+proj=utm +zone=32 +ellps=GRS80", "+proj=utm +zone=33 +ellps=GRS80", false},
    {"+proj=utm +zone=32 +south +ellps=GRS80", "+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +y_0=10000000 +ellps=GRS80",
     true},
    // The standard parallels of a conic in either order.
    {"+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 +ellps=GRS80",
     "+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=44 +lat_2=49 +x_0=700000 +y_0=6600000 +ellps=GRS80", true},
    {"+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 +ellps=GRS80",
     "+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=45 +x_0=700000 +y_0=6600000 +ellps=GRS80", false},
    // The false origin within the dataset's rounding, and beyond it.
    {"+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000.0004 +ellps=GRS80",
     "+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80", true},
    {"+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000.002 +ellps=GRS80",
     "+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80", false},
    // The unit, the figure and the method count.
    {"+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80 +units=us-ft",
     "+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80", false},
    {"+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=bessel",
     "+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80", false},
    {"+proj=tmerc +lon_0=9 +x_0=500000 +ellps=GRS80", "+proj=stere +lon_0=9 +x_0=500000 +ellps=GRS80", false},
    // A parameter the projection does not read is compared on the parameters it reads.
    {"+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +lonc=20 +ellps=GRS80",
     "+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80", true},
    // Other kinds are compared as they are.
    {"+proj=longlat +ellps=GRS80", "+proj=longlat +ellps=GRS80", true},
    {"+proj=longlat +ellps=GRS80", "+proj=utm +zone=32 +ellps=GRS80", false},
    {"+proj=utm +zone=32 +ellps=GRS80", "+proj=longlat +ellps=GRS80", false},
};

TEST(IdentificationForm, AnswersAsTheCrssThemselves) {
  for (const Pair& p : kPairs) {
    const Crs known = text(p.known);
    const IdentificationCandidate candidate(text(p.candidate));
    ASSERT_EQ(same_for_identification(known, candidate.crs), p.same) << p.known << " | " << p.candidate;
    for (bool readings : {false, true}) {
      IdentificationForm form(known, readings);
      EXPECT_EQ(same_for_identification(form, candidate.form), p.same) << p.known << " | " << p.candidate;
      // Asked again, with the readings the first comparison made.
      EXPECT_EQ(same_for_identification(form, candidate.form), p.same) << p.known << " | " << p.candidate;
    }
  }
}

TEST(IdentificationForm, KeyIsTheProjectedKey) {
  for (const Pair& p : kPairs) {
    const Crs known = text(p.known);
    const IdentificationForm form(known, false);
    if (const ProjectedCrs* projected = known.as_projected()) {
      EXPECT_EQ(form.key(), projected_key(*projected)) << p.known;
    } else {
      EXPECT_FALSE(form.key().has_value()) << p.known;
    }
  }
}

}  // namespace
}  // namespace meridra::crs
