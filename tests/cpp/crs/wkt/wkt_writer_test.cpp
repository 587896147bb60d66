/*
 * Checks the exact text that CRSs are written as in three WKT dialects, picked by a version
 * number: 0 for WKT2:2019, 1 for WKT2:2015 and 2 for WKT1. The CRSs start as PROJ strings, go
 * through the parser into a `Crs` and from there through the writer, so a change in the PROJ
 * reader can fail these tests too. Comparisons are on whole strings, which makes line breaks,
 * indentation and number formatting part of what is checked. One case also reads WKT back and
 * writes it again.
 */
#include "crs/wkt/wkt_writer.hpp"

#include <gtest/gtest.h>

#include <string>

#include "crs/proj_string_reader.hpp"
#include "crs/wkt/wkt_reader.hpp"

namespace meridra::crs {
namespace {

Crs from_proj(const std::string& text) {
  auto crs = parse_proj_string(text);
  EXPECT_TRUE(crs.ok()) << text;
  return *crs;
}

// A failed write comes back as text holding the error, so the comparison in the calling test fails
// and prints the reason.
std::string wkt(const Crs& crs, std::uint8_t version = 0) {
  auto text = write_wkt(crs, version);
  if (!text.ok()) return "write failed: " + text.error().fmt();
  return *text;
}

// Shared by the direct, 2015 and round-trip checks. The keyword has to stay the first seven
// characters, since the 2015 text is made by overwriting them in place.
const char kWgs84Geographic2019[] =
    "GEOGCRS[\"unknown\",\n"
    "    DATUM[\"World Geodetic System 1984\",\n"
    "        ELLIPSOID[\"WGS 84\",6378137,298.257223563,\n"
    "            LENGTHUNIT[\"metre\",1]]],\n"
    "    PRIMEM[\"Greenwich\",0,\n"
    "        ANGLEUNIT[\"degree\",0.0174532925199433]],\n"
    "    CS[ellipsoidal,2],\n"
    "        AXIS[\"geodetic latitude (Lat)\",north,\n"
    "            ORDER[1],\n"
    "            ANGLEUNIT[\"degree\",0.0174532925199433]],\n"
    "        AXIS[\"geodetic longitude (Lon)\",east,\n"
    "            ORDER[2],\n"
    "            ANGLEUNIT[\"degree\",0.0174532925199433]]]";

TEST(WktWriter, GeographicWgs84InBothWkt2Dialects) {
  const Crs crs = from_proj("+proj=longlat +datum=WGS84 +no_defs +type=crs");
  EXPECT_EQ(wkt(crs, 0), kWgs84Geographic2019);
  std::string v2015 = kWgs84Geographic2019;
  // For this CRS the two WKT2 dialects differ in the root keyword alone; GEOGCRS and GEODCRS are
  // both seven characters long.
  v2015.replace(0, 7, "GEODCRS");
  EXPECT_EQ(wkt(crs, 1), v2015);
}

TEST(WktWriter, UtmProjectedInWkt2) {
  // Zone 32 has its central meridian at 32 * 6 - 183 = 9 degrees east, the longitude of natural
  // origin expected below. Without +south the false northing is 0.
  const Crs crs = from_proj("+proj=utm +zone=32 +datum=WGS84");
  EXPECT_EQ(wkt(crs),
            "PROJCRS[\"utm\",\n"
            "    BASEGEOGCRS[\"unknown\",\n"
            "        DATUM[\"World Geodetic System 1984\",\n"
            "            ELLIPSOID[\"WGS 84\",6378137,298.257223563,\n"
            "                LENGTHUNIT[\"metre\",1]]],\n"
            "        PRIMEM[\"Greenwich\",0,\n"
            "            ANGLEUNIT[\"degree\",0.0174532925199433]]],\n"
            "    CONVERSION[\"UTM zone 32N\",\n"
            "        METHOD[\"Transverse Mercator\",\n"
            "            ID[\"EPSG\",9807]],\n"
            "        PARAMETER[\"Latitude of natural origin\",0,\n"
            "            ANGLEUNIT[\"degree\",0.0174532925199433],\n"
            "            ID[\"EPSG\",8801]],\n"
            "        PARAMETER[\"Longitude of natural origin\",9,\n"
            "            ANGLEUNIT[\"degree\",0.0174532925199433],\n"
            "            ID[\"EPSG\",8802]],\n"
            "        PARAMETER[\"Scale factor at natural origin\",0.9996,\n"
            "            SCALEUNIT[\"unity\",1],\n"
            "            ID[\"EPSG\",8805]],\n"
            "        PARAMETER[\"False easting\",500000,\n"
            "            LENGTHUNIT[\"metre\",1],\n"
            "            ID[\"EPSG\",8806]],\n"
            "        PARAMETER[\"False northing\",0,\n"
            "            LENGTHUNIT[\"metre\",1],\n"
            "            ID[\"EPSG\",8807]]],\n"
            "    CS[Cartesian,2],\n"
            "        AXIS[\"(E)\",east,\n"
            "            ORDER[1],\n"
            "            LENGTHUNIT[\"metre\",1]],\n"
            "        AXIS[\"(N)\",north,\n"
            "            ORDER[2],\n"
            "            LENGTHUNIT[\"metre\",1]]]");
}

TEST(WktWriter, Version1AndEntry) {
  const Crs utm = from_proj("+proj=utm +zone=32 +datum=WGS84");
  std::string v2019 = wkt(utm, 0);
  std::string v2015 = wkt(utm, 1);
  const std::size_t at = v2019.find("BASEGEOGCRS");
  // Has to stop the test: `replace` at `npos` would throw.
  ASSERT_NE(at, std::string::npos);
  v2019.replace(at, 11, "BASEGEODCRS");
  // With the base CRS keyword swapped, everything else, PROJCRS included, must match in both
  // dialects.
  EXPECT_EQ(v2015, v2019);
  auto back = parse_wkt(kWgs84Geographic2019);
  ASSERT_TRUE(back.ok());
  // Written with the default version 0, the parsed CRS must give the same text again, axis names,
  // order and units included.
  EXPECT_EQ(wkt(*back), kWgs84Geographic2019);
}

TEST(WktWriter, Wkt1GeographicAndUtm) {
  Crs geographic = from_proj("+proj=longlat +datum=WGS84 +no_defs +type=crs");
  // The PROJ string carries no EPSG code, so the identifier is set by hand to get the closing
  // AUTHORITY node; the UTM text below has none.
  geographic.set_identifier(Identifier{"EPSG", "4326"});
  EXPECT_EQ(wkt(geographic, 2),
            "GEOGCS[\"unknown\",\n"
            "    DATUM[\"WGS_1984\",\n"
            "        SPHEROID[\"WGS 84\",6378137,298.257223563]],\n"
            "    PRIMEM[\"Greenwich\",0],\n"
            "    UNIT[\"degree\",0.0174532925199433],\n"
            "    AUTHORITY[\"EPSG\",\"4326\"]]");
  // Here one UNIT per CRS stands in for the units WKT2 repeats on each parameter and axis: degrees
  // inside GEOGCS, metres at the end for the projected CRS.
  EXPECT_EQ(wkt(from_proj("+proj=utm +zone=32 +datum=WGS84"), 2),
            "PROJCS[\"utm\",\n"
            "    GEOGCS[\"unknown\",\n"
            "        DATUM[\"WGS_1984\",\n"
            "            SPHEROID[\"WGS 84\",6378137,298.257223563]],\n"
            "        PRIMEM[\"Greenwich\",0],\n"
            "        UNIT[\"degree\",0.0174532925199433]],\n"
            "    PROJECTION[\"Transverse_Mercator\"],\n"
            "    PARAMETER[\"latitude_of_origin\",0],\n"
            "    PARAMETER[\"central_meridian\",9],\n"
            "    PARAMETER[\"scale_factor\",0.9996],\n"
            "    PARAMETER[\"false_easting\",500000],\n"
            "    PARAMETER[\"false_northing\",0],\n"
            "    UNIT[\"metre\",1]]");
}

}  // namespace
}  // namespace meridra::crs
