// Random mutations of real WKT texts: the reader either fails with kind 1, 3 or 15 or returns a CRS, which
// every writer can print and the reader can read again. Deterministic (fixed seed).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "crs/bound_crs.hpp"
#include "crs/wkt/wkt_reader.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "../crs_fixtures.hpp"

namespace meridra::crs {
namespace {

const char* const kSeeds[] = {
    "PROJCS[\"WGS 84 / UTM zone 32N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
    "298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],TOWGS84[1,2,3,0,0,0,0]],PRIMEM[\"Greenwich\",0],"
    "UNIT[\"degree\",0.0174532925199433],AUTHORITY[\"EPSG\",\"4326\"]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",9],PARAMETER[\"scale_factor\",0.9996],"
    "PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1],"
    "AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH],AUTHORITY[\"EPSG\",\"32632\"]]",
    "BOUNDCRS[SOURCECRS[PROJCRS[\"p\",BASEGEOGCRS[\"b\",ENSEMBLE[\"e\",MEMBER[\"m\",ID[\"EPSG\",1]],"
    "ELLIPSOID[\"GRS 1980\",6378137,298.257222101],ENSEMBLEACCURACY[2.0]],PRIMEM[\"p\",2,ANGLEUNIT[\"grad\",0.5]]],"
    "CONVERSION[\"c\",METHOD[\"Lambert Conic Conformal (2SP)\",ID[\"EPSG\",9802]],"
    "PARAMETER[\"Latitude of false origin\",46.5,ANGLEUNIT[\"degree\",0.0174532925199433]],"
    "PARAMETER[\"Easting at false origin\",700000,LENGTHUNIT[\"metre\",1]]],CS[Cartesian,2],"
    "AXIS[\"(N)\",north,ORDER[1],LENGTHUNIT[\"foot\",0.3048]],AXIS[\"(E)\",east],"
    "USAGE[SCOPE[\"s\"],AREA[\"a\"],BBOX[1,2,3,4]],ID[\"EPSG\",2154]]],TARGETCRS[GEOGCRS[\"WGS 84\","
    "DATUM[\"World Geodetic System 1984\",ELLIPSOID[\"WGS 84\",6378137,298.257223563]],CS[ellipsoidal,3]]],"
    "ABRIDGEDTRANSFORMATION[\"t\",METHOD[\"Coordinate Frame rotation\"],PARAMETER[\"X-axis translation\",1],"
    "PARAMETER[\"Scale difference\",1.0000024,SCALEUNIT[\"unity\",1]]]]",
    "COMPOUNDCRS[\"c\",VERTCRS[\"v\",VDATUM[\"d\"],CS[vertical,1],AXIS[\"d\",down,LENGTHUNIT[\"ft\",0.3048]]],"
    "TIMECRS[\"t\",TDATUM[\"d\",TIMEORIGIN[\"0\"]],TIMEUNIT[\"s\"]],ENGCRS[\"e\",EDATUM[\"x\"]],"
    "DERIVEDPROJCRS[\"d\",BASEPROJCRS[\"b\",BASEGEODCRS[\"g\",DATUM[\"d\",ELLIPSOID[\"s\",1,0]]],"
    "CONVERSION[\"c\",METHOD[\"Transverse Mercator\"]]],DERIVINGCONVERSION[\"x\",METHOD[\"Affine\"]]],"
    "COMPD_CS[\"w\",GEOCCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",2,3]]],"
    "VERT_CS[\"v\",VERT_DATUM[\"d\",2005]]],ID[\"EPSG\",1]]",
};

constexpr char kAlphabet[] = "[](),\"  0123456789.+-eEABCDPRSTUXZ_\t\n#\xC3\xA9";

std::string mutate(std::string text, std::mt19937& rng) {
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits && !text.empty(); ++e) {
    const std::size_t at = rng() % text.size();
    switch (rng() % 5) {
      case 0:  // drop one byte
        text.erase(at, 1);
        break;
      case 1:  // insert a byte that matters to the grammar
        text.insert(at, 1, kAlphabet[rng() % (sizeof(kAlphabet) - 1)]);
        break;
      case 2:  // duplicate a piece (nests deeper, repeats children)
        text.insert(at, text.substr(rng() % text.size(), rng() % 64));
        break;
      case 3:  // cut the text short
        text.resize(at);
        break;
      default:  // overwrite one byte
        text[at] = kAlphabet[rng() % (sizeof(kAlphabet) - 1)];
        break;
    }
  }
  return text;
}

TEST(WktFuzz, MutatedTextsNeverCrash) {
  std::mt19937 rng(20261212);
  int read_ok = 0;
  for (int i = 0; i < 6000; ++i) {
    const std::string text = mutate(kSeeds[i % std::size(kSeeds)], rng);
    auto crs = parse_wkt(text);
    if (!crs.ok()) {
      const auto kind = crs.error().kind();
      EXPECT_TRUE(kind == engine::OpErrorKind::InvalidSyntax || kind == engine::OpErrorKind::IllegalArgValue ||
                  kind == engine::OpErrorKind::InvalidCrs)
          << text;
      continue;
    }
    ++read_ok;
    for (std::uint8_t version : {0, 1, 2}) {
      auto written = write_wkt(*crs, version);
      // WKT1 has no bound CRS: a shift to another target than WGS 84 has no TOWGS84 form and is refused.
      if (version == 2 && holds_bound_crs(*crs) && !written.ok()) {
        EXPECT_EQ(written.error().kind(), engine::OpErrorKind::InvalidCrs) << text;
        continue;
      }
      // Nor has it a temporal or derived projected CRS.
      if (version == 2 && testing::holds_what_wkt1_lacks(*crs)) {
        EXPECT_FALSE(written.ok()) << text;
        continue;
      }
      // Its LOCAL_CS states some engineering CRSs only: the others are refused, naming what it cannot state.
      if (version == 2 && !written.ok() && testing::holds_kind(*crs, {CrsKind::Engineering})) {
        EXPECT_TRUE(written.error().fmt().starts_with("WKT1 cannot state")) << text << "\n" << written.error().fmt();
        continue;
      }
      ASSERT_TRUE(written.ok()) << text;
      EXPECT_TRUE(parse_wkt(*written).ok()) << text << "\n" << *written;
    }
  }
  EXPECT_GT(read_ok, 0);  // the mutations keep some texts valid, so the writers are exercised too
}

}  // namespace
}  // namespace meridra::crs
