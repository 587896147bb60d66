// The forms identification makes once of a CRS answer what comparing the CRSs themselves answers, with
// the readings of the known CRS's form made at once or at its first comparison.
#include <gtest/gtest.h>

#include <string>

#include "common/numbers.hpp"
#include "crs/conversion_reading.hpp"
#include "crs/identification_match.hpp"
#include "crs/projected_equivalence.hpp"
#include "crs/proj_string_reader.hpp"
#include "crs/wkt/wkt_reader.hpp"

namespace meridra::crs {
namespace {

// A CRS string, or a WKT where the text is none.
Crs text(const std::string& t) {
  return t.starts_with('+') ? parse_proj_string(t + " +type=crs").value() : parse_wkt(t).value();
}

const std::string kPseudoMercator =
    R"w(PROJCRS["WGS 84 / Pseudo-Mercator",BASEGEOGCRS["WGS 84",DATUM["World Geodetic System 1984",)w"
    R"w(ELLIPSOID["WGS 84",6378137,298.257223563]]],CONVERSION["Popular Visualisation Pseudo-Mercator",)w"
    R"w(METHOD["Popular Visualisation Pseudo Mercator"],PARAMETER["Longitude of natural origin",0,)w"
    R"w(ANGLEUNIT["degree",0.0174532925199433]],PARAMETER["False easting",0,LENGTHUNIT["metre",1]]],)w"
    R"w(CS[Cartesian,2],AXIS["easting (X)",east],AXIS["northing (Y)",north],LENGTHUNIT["metre",1]])w";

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
    // A parameter the projection does not read is compared on the parameters it reads, of a UTM zone too.
    {"+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +lonc=20 +ellps=GRS80",
     "+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80", true},
    {"+proj=utm +zone=32 +lonc=20 +ellps=GRS80", "+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80", true},
    {"+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80", "+proj=utm +zone=32 +lonc=20 +ellps=GRS80", true},
    // A UTM zone's unit and datum shift are its own.
    {"+proj=utm +zone=32 +ellps=GRS80 +units=us-ft",
     "+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80 +units=us-ft", true},
    {"+proj=utm +zone=32 +ellps=GRS80 +units=us-ft", "+proj=utm +zone=32 +ellps=GRS80", false},
    {"+proj=utm +zone=32 +ellps=GRS80 +towgs84=1,2,3", "+proj=utm +zone=32 +ellps=GRS80 +towgs84=1,2,4", false},
    // The Pseudo-Mercator's map is computed on the sphere of its semi-major axis.
    {kPseudoMercator, "+proj=merc +a=6378137 +b=6378137", true},
    {"+proj=merc +a=6378137 +b=6378137", kPseudoMercator, true},
    {kPseudoMercator, "+proj=merc +ellps=WGS84", false},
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

// A zone's central meridian is written as format_shortest writes it, whole or not, large or small.
TEST(IdentificationForm, ZoneMeridianWrittenAsTheShortestForm) {
  for (const std::string zone : {"1", "30", "30.5", "32", "60", "-7", "61.25", "1e20", "2e14"}) {
    ProjectedCrs utm;
    utm.conversion.method = "utm";
    utm.conversion.proj_params = {{"zone", zone}};
    const ProjectedCrs tm = as_transverse_mercator(utm);
    ASSERT_EQ(tm.conversion.method, "tmerc") << zone;
    const ProjParam* lon_0 = first_proj_param(tm.conversion.proj_params, "lon_0");
    ASSERT_NE(lon_0, nullptr) << zone;
    EXPECT_EQ(lon_0->value, common::format_shortest(6.0 * common::parse_double(zone).value() - 183.0)) << zone;
  }
}

}  // namespace
}  // namespace meridra::crs
