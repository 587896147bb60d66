/*
 * Checks the text the WKT writer gives for the different kinds of CRS, from geographic and
 * geocentric to bound, compound and engineering ones. A test usually parses a PROJ string or WKT
 * into a Crs, sometimes changes it in memory, writes it back and compares the whole text, its
 * start or end, or a fragment. Because input passes through a parser first, an expectation can
 * fail through the reader as well as the writer. Version 0, the default, gives WKT2 and version 2
 * gives WKT1. Tests that expect a refusal call the writer directly, since the text helper counts
 * an error as a test failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "crs/proj_string_reader.hpp"
#include "crs/wkt/wkt_reader.hpp"
#include "crs/wkt/wkt_writer.hpp"

namespace meridra::crs {
namespace {

// A leading "+" selects the PROJ parser, and anything else, even a space before the "+", goes to
// the WKT parser. A parse failure is recorded without stopping the test, which goes on with an
// empty engineering CRS, so the first failure reported is the one to look at.
Crs read(const std::string& text) {
  auto crs = text.starts_with("+") ? parse_proj_string(text) : parse_wkt(text);
  EXPECT_TRUE(crs.ok()) << text;
  return crs.ok() ? *crs : Crs(EngineeringCrs{});
}

// On a writer error this records a failure and returns an empty string. A check that some text is
// absent would pass on that empty string, but the test has already failed by then.
std::string wkt(const Crs& crs, std::uint8_t version = 0) {
  auto text = write_wkt(crs, version);
  EXPECT_TRUE(text.ok());
  return text.ok() ? *text : std::string();
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(WktWriterKinds, UsageAndIdComeLast) {
  Crs crs = read("+proj=longlat +datum=WGS84");
  // The identifier is set before the usage, yet ID must close the text: the writer fixes the order
  // of the elements, not the order of these calls.
  crs.set_identifier(Identifier{"EPSG", "4326"});
  // The area comes before the scope here and the box runs west, south, east, north. The writer
  // swaps both: SCOPE precedes AREA, and -180,-90,180,90 becomes BBOX[-90,-180,90,180], south and
  // west first.
  crs.set_usage(Usage{"World.", "Horizontal component of 3D system.", -180, -90, 180, 90});
  const std::string text = wkt(crs);
  EXPECT_TRUE(text.ends_with("            ANGLEUNIT[\"degree\",0.0174532925199433]],\n"
                             "    USAGE[\n"
                             "        SCOPE[\"Horizontal component of 3D system.\"],\n"
                             "        AREA[\"World.\"],\n"
                             "        BBOX[-90,-180,90,180]],\n"
                             "    ID[\"EPSG\",4326]]"))
      << text;
}

// The inputs are minimal and the outputs are compared whole, so these cases also pin the defaults
// that are filled in, such as the coordinate system, axes and units.
TEST(WktWriterKinds, SmallKinds) {
  // The CRS and its datum are named apart: the CRS takes the keyword "WGS84" while the datum gets
  // its full name.
  EXPECT_EQ(wkt(read("+proj=geocent +datum=WGS84"), 1),
            "GEODCRS[\"WGS84\",\n"
            "    DATUM[\"World Geodetic System 1984\",\n"
            "        ELLIPSOID[\"WGS 84\",6378137,298.257223563,\n"
            "            LENGTHUNIT[\"metre\",1]]],\n"
            "    PRIMEM[\"Greenwich\",0,\n"
            "        ANGLEUNIT[\"degree\",0.0174532925199433]],\n"
            "    CS[Cartesian,3],\n"
            "        AXIS[\"(X)\",geocentricX,\n"
            "            ORDER[1],\n"
            "            LENGTHUNIT[\"metre\",1]],\n"
            "        AXIS[\"(Y)\",geocentricY,\n"
            "            ORDER[2],\n"
            "            LENGTHUNIT[\"metre\",1]],\n"
            "        AXIS[\"(Z)\",geocentricZ,\n"
            "            ORDER[3],\n"
            "            LENGTHUNIT[\"metre\",1]]]");
  // No CS is stated, so one upward axis in metres is supplied. This single axis carries no ORDER,
  // and the numeric code 5773 is written without quotes.
  EXPECT_EQ(wkt(read("VERTCRS[\"h\",VDATUM[\"v\"],ID[\"EPSG\",5773]]")),
            "VERTCRS[\"h\",\n"
            "    VDATUM[\"v\"],\n"
            "    CS[vertical,1],\n"
            "        AXIS[\"gravity-related height (H)\",up,\n"
            "            LENGTHUNIT[\"metre\",1]],\n"
            "    ID[\"EPSG\",5773]]");
  // The time unit stays an element of the CRS after the axis, where the other kinds put a length
  // or angle unit inside each axis.
  EXPECT_EQ(wkt(read("TIMECRS[\"t\",TDATUM[\"d\",TIMEORIGIN[\"1970\"]],TIMEUNIT[\"day\",86400]]")),
            "TIMECRS[\"t\",\n"
            "    TDATUM[\"d\",\n"
            "        TIMEORIGIN[\"1970\"]],\n"
            "    CS[TemporalDateTime,1],\n"
            "        AXIS[\"time (T)\",future],\n"
            "    TIMEUNIT[\"day\",86400]]");
  // Without a stated CS an engineering CRS gets easting and northing in metres. Its code "a" is
  // not a number, so it keeps its quotes.
  EXPECT_EQ(wkt(read("ENGCRS[\"e\",EDATUM[\"d\"],ID[\"X\",\"a\"]]")),
            "ENGCRS[\"e\",\n"
            "    EDATUM[\"d\"],\n"
            "    CS[Cartesian,2],\n"
            "        AXIS[\"Easting (E)\",east,\n"
            "            ORDER[1],\n"
            "            LENGTHUNIT[\"metre\",1]],\n"
            "        AXIS[\"Northing (N)\",north,\n"
            "            ORDER[2],\n"
            "            LENGTHUNIT[\"metre\",1]],\n"
            "    ID[\"X\",\"a\"]]");
  // The axes as stated: their names, directions, order and units; an ordinal axis counts in no unit.
  EXPECT_EQ(wkt(read("ENGCRS[\"e\",EDATUM[\"d\"],CS[Cartesian,2],AXIS[\"y\",south,ORDER[2]],"
                     "AXIS[\"westing (x)\",west,ORDER[1]],LENGTHUNIT[\"foot\",0.3048]]")),
            "ENGCRS[\"e\",\n"
            "    EDATUM[\"d\"],\n"
            "    CS[Cartesian,2],\n"
            "        AXIS[\"westing (x)\",west,\n"
            "            ORDER[1],\n"
            "            LENGTHUNIT[\"foot\",0.3048]],\n"
            "        AXIS[\"y\",south,\n"
            "            ORDER[2],\n"
            "            LENGTHUNIT[\"foot\",0.3048]]]");
  // ORDER[1] is written although the input gives no order and there is only one axis, unlike the
  // vertical CRS above.
  EXPECT_EQ(wkt(read("ENGCRS[\"e\",EDATUM[\"d\"],CS[ordinal,1],AXIS[\"(I)\",columnPositive]]")),
            "ENGCRS[\"e\",\n"
            "    EDATUM[\"d\"],\n"
            "    CS[ordinal,1],\n"
            "        AXIS[\"(I)\",columnPositive,\n"
            "            ORDER[1]]]");
  // The datum type 0 does not survive: 32767 is written in its place. The OTHER direction does
  // survive, and UNIT comes before the axes.
  EXPECT_EQ(wkt(read("LOCAL_CS[\"l\",LOCAL_DATUM[\"d\",0],UNIT[\"foot\",0.3048],AXIS[\"X\",WEST],"
                     "AXIS[\"Y\",OTHER],AUTHORITY[\"X\",\"a\"]]"),
                2),
            "LOCAL_CS[\"l\",\n"
            "    LOCAL_DATUM[\"d\",32767],\n"
            "    UNIT[\"foot\",0.3048],\n"
            "    AXIS[\"X\",WEST],\n"
            "    AXIS[\"Y\",OTHER],\n"
            "    AUTHORITY[\"X\",\"a\"]]");
  // Here the stated datum type 2005 is kept, while the missing unit and axis are supplied.
  // AUTHORITY quotes its code even when it is a number, where ID writes 5773 bare.
  EXPECT_EQ(wkt(read("VERT_CS[\"h\",VERT_DATUM[\"v\",2005],AUTHORITY[\"EPSG\",\"5773\"]]"), 2),
            "VERT_CS[\"h\",\n"
            "    VERT_DATUM[\"v\",2005],\n"
            "    UNIT[\"metre\",1],\n"
            "    AXIS[\"Gravity-related height\",UP],\n"
            "    AUTHORITY[\"EPSG\",\"5773\"]]");
}

// In WKT2 the identifier of a compound CRS stands for the whole, so its components are written
// without theirs. When the compound has none, each component keeps its own.
TEST(WktWriterKinds, CompoundIdentifiers) {
  // The components carry codes 1 and 2 and the compound 3, so a search for one code shows whose
  // identifier was written.
  const std::string parts =
      "GEOGCRS[\"g\",DATUM[\"d\",ELLIPSOID[\"s\",6378137,300]],ID[\"EPSG\",1]],VERTCRS[\"h\",VDATUM[\"v\"],"
      "ID[\"EPSG\",2]]";
  const std::string identified = wkt(read("COMPOUNDCRS[\"c\"," + parts + ",ID[\"EPSG\",3]]"));
  EXPECT_FALSE(contains(identified, "ID[\"EPSG\",1]"));
  EXPECT_FALSE(contains(identified, "ID[\"EPSG\",2]"));
  EXPECT_TRUE(identified.ends_with("\n    ID[\"EPSG\",3]]"));
  const std::string plain = wkt(read("COMPOUNDCRS[\"c\"," + parts + "]"));
  // The indent is part of the check: eight spaces place the ID inside a component, four would make
  // it the compound's.
  EXPECT_TRUE(contains(plain, "\n        ID[\"EPSG\",1]]"));
  EXPECT_TRUE(contains(plain, "\n        ID[\"EPSG\",2]]]"));
  // A projected component of an identified compound keeps its base's identifier.
  const std::string projected =
      wkt(read("COMPOUNDCRS[\"c\",PROJCRS[\"p\",BASEGEOGCRS[\"b\",DATUM[\"d\",ELLIPSOID[\"s\",6378137,300]],"
               "ID[\"EPSG\",7]],CONVERSION[\"x\",METHOD[\"Transverse Mercator\"]],ID[\"EPSG\",8]],ID[\"EPSG\",9]]"));
  EXPECT_TRUE(contains(projected, "ID[\"EPSG\",7]"));
  EXPECT_FALSE(contains(projected, "ID[\"EPSG\",8]"));
  // WKT1 writes every component's AUTHORITY.
  const std::string wkt1 = wkt(read("COMPOUNDCRS[\"c\"," + parts + ",ID[\"EPSG\",3]]"), 2);
  EXPECT_TRUE(contains(wkt1, "AUTHORITY[\"EPSG\",\"1\"]"));
  EXPECT_TRUE(contains(wkt1, "AUTHORITY[\"EPSG\",\"2\"]"));
}

TEST(WktWriterKinds, BoundTransformations) {
  const std::string source = "GEOGCRS[\"s\",DATUM[\"d\",ELLIPSOID[\"s\",6378137,300]]]";
  const std::string target = "GEOGCRS[\"t\",DATUM[\"WGS 84\",ELLIPSOID[\"s\",6378137,298.257223563]]]";
  // The argument is pasted right after TARGETCRS, so it must bring its own leading comma. An empty
  // one gives a bound CRS with no transformation at all.
  auto bound = [&](const std::string& params) {
    return wkt(read("BOUNDCRS[SOURCECRS[" + source + "],TARGETCRS[" + target + "]" + params + "]"));
  };
  // No method is stated and only translations are given, so the three-parameter method is written.
  // The name "x" is not kept; the text says "Transformation".
  const std::string three = bound(
      ",ABRIDGEDTRANSFORMATION[\"x\",PARAMETER[\"X-axis translation\",1],PARAMETER[\"Y-axis translation\",2],"
      "PARAMETER[\"Z-axis translation\",3]]");
  EXPECT_TRUE(three.ends_with("    ABRIDGEDTRANSFORMATION[\"Transformation\",\n"
                              "        METHOD[\"Geocentric translations (geog2D domain)\"],\n"
                              "        PARAMETER[\"X-axis translation\",1],\n"
                              "        PARAMETER[\"Y-axis translation\",2],\n"
                              "        PARAMETER[\"Z-axis translation\",3]]]"))
      << three;
  EXPECT_TRUE(three.starts_with("BOUNDCRS[\n    SOURCECRS[\n        GEOGCRS[\"s\",\n"));
  // Only one rotation is stated, yet all seven parameters must come out in fixed order. The
  // missing ones take the values that change nothing: 0 for translations and rotations, 1 for the
  // scale, which is a ratio here.
  const std::string seven = bound(",ABRIDGEDTRANSFORMATION[\"x\",METHOD[\"Position Vector transformation (geog2D "
                                  "domain)\"],PARAMETER[\"Z-axis rotation\",0.5]]");
  EXPECT_TRUE(seven.ends_with("        METHOD[\"Position Vector transformation (geog2D domain)\"],\n"
                              "        PARAMETER[\"X-axis translation\",0],\n"
                              "        PARAMETER[\"Y-axis translation\",0],\n"
                              "        PARAMETER[\"Z-axis translation\",0],\n"
                              "        PARAMETER[\"X-axis rotation\",0],\n"
                              "        PARAMETER[\"Y-axis rotation\",0],\n"
                              "        PARAMETER[\"Z-axis rotation\",0.5],\n"
                              "        PARAMETER[\"Scale difference\",1]]]"))
      << seven;
  // A stated shift of zero is still a shift and keeps its parameters. The next case, with no
  // transformation, writes a method without any, so the two stay distinguishable.
  const std::string null = bound(",ABRIDGEDTRANSFORMATION[\"x\",PARAMETER[\"X-axis translation\",0]]");
  EXPECT_TRUE(contains(null, "METHOD[\"Geocentric translations (geog2D domain)\"],\n"
                             "        PARAMETER[\"X-axis translation\",0],"));
  EXPECT_TRUE(bound("").ends_with("    ABRIDGEDTRANSFORMATION[\"Transformation\",\n"
                                  "        METHOD[\"Position Vector transformation (geog2D domain)\"]]]"));

  // WKT1 has no bound CRS: the source carries the shift to WGS 84 as TOWGS84.
  const std::string wkt1 = wkt(read("BOUNDCRS[SOURCECRS[" + source + "],TARGETCRS[" + target +
                                    "],ABRIDGEDTRANSFORMATION[\"x\",PARAMETER[\"X-axis translation\",1]]]"),
                               2);
  // TOWGS84 always takes seven values, so the single translation is padded to 1,0,0,0,0,0,0. The
  // last one, the scale, is 0 for no change, not 1 as in the WKT2 form above. The target CRS
  // leaves no trace in the text.
  EXPECT_EQ(wkt1,
            "GEOGCS[\"s\",\n"
            "    DATUM[\"d\",\n"
            "        SPHEROID[\"s\",6378137,300],\n"
            "        TOWGS84[1,0,0,0,0,0,0]],\n"
            "    PRIMEM[\"Greenwich\",0],\n"
            "    UNIT[\"degree\",0.0174532925199433]]");
}

// A datum's shift and a projected CRS's unit are written, not dropped.
TEST(WktWriterKinds, ShiftsAndUnitsAreKept) {
  // A PROJ string has no bound CRS of its own: its +towgs84 makes the writer wrap the CRS, with
  // WGS 84 as the target.
  const std::string shifted = wkt(read("+proj=longlat +ellps=GRS80 +towgs84=1,2,3"));
  EXPECT_TRUE(shifted.starts_with("BOUNDCRS[\n    SOURCECRS[\n        GEOGCRS[\"unknown\",\n"));
  EXPECT_TRUE(contains(shifted, "    TARGETCRS[\n        GEOGCRS[\"WGS 84\",\n"));
  EXPECT_TRUE(contains(shifted, "PARAMETER[\"Z-axis translation\",3]"));
  EXPECT_TRUE(contains(wkt(read("+proj=longlat +ellps=GRS80 +towgs84=1,2,3"), 2), "TOWGS84[1,2,3,0,0,0,0]"));
  // A null shift says the datum is WGS 84's, which a datum without a shift does not: the hub routes to
  // other datums take it. Only on a built-in datum whose keyword implies it is it left unsaid.
  EXPECT_TRUE(contains(wkt(read("+proj=longlat +ellps=GRS80 +towgs84=0,0,0")), "PARAMETER[\"Z-axis translation\",0]"));
  // A written shift would wrap the text in BOUNDCRS, so the first keyword alone shows that none
  // was written.
  EXPECT_TRUE(wkt(read("+proj=longlat +datum=WGS84")).starts_with("GEOGCRS["));
  EXPECT_TRUE(wkt(read("+proj=longlat +datum=NAD83")).starts_with("GEOGCRS["));

  const Crs feet = read("+proj=utm +zone=32 +ellps=GRS80 +units=us-ft");
  EXPECT_TRUE(contains(wkt(feet), "AXIS[\"(E)\",east,\n"
                                  "            ORDER[1],\n"
                                  "            LENGTHUNIT[\"US survey foot\",0.3048006096012192]],"));
  // WKT1 states the false easting in the unit of the CRS: the 500000 m of UTM divided by
  // 0.3048006096012192 give 1640416.6666666667 feet.
  const std::string feet1 = wkt(feet, 2);
  EXPECT_TRUE(contains(feet1, "PARAMETER[\"false_easting\",1640416.6666666667],"));
  EXPECT_TRUE(feet1.ends_with("    UNIT[\"US survey foot\",0.3048006096012192]]")) << feet1;
}

TEST(WktWriterKinds, Wkt1ProjectedParameters) {
  // A conversion that holds only its PROJ view states the numbers its projection computes with; a value
  // that is not one WKT number never reaches the text, where it could break the structure: the projection
  // reads "1],AUTHORITY..." as a latitude of 1 and "inf" as an infinite false northing, which no text
  // states, so the writer refuses, naming the projection.
  ProjectedCrs p = *read("+proj=tmerc +ellps=GRS80").as_projected();
  // The parsed parameters must go, so that the writer has only the PROJ parameters below to work
  // from.
  p.conversion.parameters.clear();
  p.conversion.proj_params = {{"lon_0", "9.0"}, {"zone", "5"}, {"k_0", std::nullopt}, {"x_0", "-1e3"}};
  // The numbers are written afresh, "9.0" as 9 and "-1e3" as -1000. The two expected lines are
  // adjacent, so k_0, which has no value, puts no scale_factor between them.
  const std::string text = wkt(Crs(p), 2);
  EXPECT_TRUE(contains(text, "    PARAMETER[\"central_meridian\",9],\n"
                             "    PARAMETER[\"false_easting\",-1000],\n"))
      << text;
  // Parameters that were never given are left out, not written as 0. Parsing the text again then
  // shows that its structure holds.
  EXPECT_FALSE(contains(text, "latitude_of_origin")) << text;
  EXPECT_FALSE(contains(text, "false_northing")) << text;
  EXPECT_TRUE(parse_wkt(text).ok());
  // A copy, because p is used again below for the unknown method and must stay writable.
  ProjectedCrs bad = p;
  bad.conversion.proj_params.push_back({"lat_0", "1],AUTHORITY[\"x\",\"y\""});
  bad.conversion.proj_params.push_back({"y_0", "inf"});
  for (std::uint8_t version : {0, 2}) {
    const engine::OpResult<std::string> refused = write_wkt(Crs(bad), version);
    // The error can be read only from a failed result, so this check must stop the test rather
    // than let it go on.
    ASSERT_FALSE(refused.ok());
    const std::string message = refused.error().fmt();
    EXPECT_TRUE(message.starts_with("WKT cannot state ") && contains(message, "+lat_0=1],AUTHORITY[") &&
                contains(message, "+y_0=inf"))
        << message;
  }

  // UTM is written as the Transverse Mercator it stands for: zone 33 gives a central meridian of
  // 33 * 6 - 183 = 15, and +south gives the false northing of 10000000.
  const std::string south = wkt(read("+proj=utm +zone=33 +south +ellps=GRS80"), 2);
  EXPECT_TRUE(contains(south, "    PROJECTION[\"Transverse_Mercator\"],\n"
                              "    PARAMETER[\"latitude_of_origin\",0],\n"
                              "    PARAMETER[\"central_meridian\",15],\n"
                              "    PARAMETER[\"scale_factor\",0.9996],\n"
                              "    PARAMETER[\"false_easting\",500000],\n"
                              "    PARAMETER[\"false_northing\",10000000],\n"
                              "    UNIT[\"metre\",1]]"));

  // A method the engine does not know computes nothing, so nothing is lost.
  ProjectedCrs odd = p;
  odd.conversion.method = "fancy";
  odd.conversion.name = "My fancy projection";
  // PROJECTION takes the conversion's name, with underscores for spaces, not the method "fancy".
  EXPECT_TRUE(contains(wkt(Crs(odd), 2), "PROJECTION[\"My_fancy_projection\"]"));
  odd.conversion.name = "";
  EXPECT_TRUE(contains(wkt(Crs(odd), 2), "PROJECTION[\"\"]"));
}

// WKT1 has no element for a derived projected or temporal CRS, and its LOCAL_CS states only a Cartesian
// system of one length unit in the directions it names: asked for WKT1, the writer refuses what it cannot
// state, also as a compound CRS's part, rather than write WKT2 or another CRS in its place.
TEST(WktWriterKinds, Wkt1RefusesWhatItHasNoElementFor) {
  const std::string derived =
      "DERIVEDPROJCRS[\"dp\",BASEPROJCRS[\"bp\",BASEGEOGCRS[\"b\",DATUM[\"World Geodetic System 1984\","
      "ELLIPSOID[\"WGS 84\",6378137,298.257223563]]],CONVERSION[\"c\",METHOD[\"Transverse Mercator\"]]],"
      "DERIVINGCONVERSION[\"dc\",METHOD[\"Affine\"]]]";
  // The temporal CRS sits inside a compound whose other part WKT1 can state. The message names
  // "t", the part at fault, and not the compound "c".
  const std::string compound =
      "COMPD_CS[\"c\",PROJCS[\"p\",GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,300]]],"
      "PROJECTION[\"Mercator_1SP\"]],TIMECRS[\"t\",TDATUM[\"d\"]]]";
  const std::pair<std::string, std::string> cases[] = {
      {derived, "WKT1 has no element for a derived projected CRS (\"dp\")"},
      {compound, "WKT1 has no element for a temporal CRS (\"t\")"},
      {"ENGCRS[\"e\",EDATUM[\"ed\"],CS[ordinal,1],AXIS[\"(I)\",columnPositive]]",
       "WKT1 cannot state the ordinal coordinate system of the engineering CRS \"e\""},
      {"ENGCRS[\"e\",EDATUM[\"ed\"],CS[Cartesian,2],AXIS[\"x\",forward],AXIS[\"y\",port]]",
       "WKT1 cannot state an axis counted forward of the engineering CRS \"e\""},
  };
  for (const auto& [text, message] : cases) {
    const engine::OpResult<std::string> refused = write_wkt(read(text), 2);
    ASSERT_FALSE(refused.ok()) << text;
    EXPECT_TRUE(refused.error().fmt().starts_with(message)) << refused.error().fmt();
    // The same CRS must be writable as WKT2, which shows that the refusal comes from the limits of
    // WKT1 and not from a faulty input.
    EXPECT_TRUE(write_wkt(read(text), 0).ok());
  }
}

// The stored axes are written: longitude first and other angular units survive.
TEST(WktWriterKinds, StoredAxes) {
  // The axes state no ORDER and share one unit given after them, so their sequence alone puts
  // longitude first.
  const Crs lonlat = read("GEOGCRS[\"g\",DATUM[\"d\",ELLIPSOID[\"s\",6378137,300]],CS[ellipsoidal,2],"
                          "AXIS[\"lon\",east],AXIS[\"lat\",north],ANGLEUNIT[\"grad\",0.015707963267948967]]");
  // Order and unit are kept but the names are not: "lon" comes out as the standard axis name. The
  // shared unit is repeated inside the axis.
  EXPECT_TRUE(contains(wkt(lonlat), "    CS[ellipsoidal,2],\n"
                                    "        AXIS[\"geodetic longitude (Lon)\",east,\n"
                                    "            ORDER[1],\n"
                                    "            ANGLEUNIT[\"grad\",0.015707963267948967]],\n"
                                    "        AXIS[\"geodetic latitude (Lat)\",north,\n"
                                    "            ORDER[2],\n"));
  // WKT1 instead states the angular unit once, before the axes, so only the sequence of the AXIS
  // elements tells that longitude comes first.
  EXPECT_TRUE(contains(wkt(lonlat, 2), "    UNIT[\"grad\",0.015707963267948967],\n"
                                       "    AXIS[\"Longitude\",EAST],\n"
                                       "    AXIS[\"Latitude\",NORTH]]"));
}

}  // namespace
}  // namespace meridra::crs
