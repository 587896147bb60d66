/*
 * Checks the lookups that translate projection method and parameter names between PROJ keywords,
 * WKT1 names, EPSG names and EPSG codes. The first tests pin chosen inputs to fixed answers,
 * including near misses that must find nothing. The last two walk the tables themselves, so a new
 * row is tested without adding a case here. Names match whole and without regard to ASCII letter
 * case, and where rows share a name the earlier one answers, which makes row order part of the
 * behaviour.
 */
#include "crs/name_tables.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/ascii_case.hpp"
#include "crs/epsg_methods.hpp"

namespace meridra::crs {
namespace {

using OptText = std::optional<std::string_view>;

// Several EPSG methods can share one PROJ keyword, so the way back has to choose. "Lambert Conic
// Conformal (2SP)" gives "lcc", but "lcc" gives the 1SP method. Moving rows in the table can
// therefore change these answers.
TEST(MethodNameLookups, DuplicatedNamesYieldTheEarlierRow) {
  struct Case {
    // The lookups share one signature, which lets a single table of cases drive four of them
    // through a plain function pointer.
    OptText (*lookup)(std::string_view);
    const char* input;
    OptText expected;
  };
  const Case cases[] = {
      {wkt1_to_epsg_method, "MERCATOR_1SP", "Mercator (variant A)"},
      {wkt1_to_proj_method, "MERCATOR_1SP", "merc"},
      {wkt1_to_epsg_method, "Mercator_2SP", "Mercator (variant B)"},
      {proj_to_epsg_method, "lcc", "Lambert Conic Conformal (1SP)"},
      {proj_to_epsg_method, "merc", "Mercator (variant A)"},
      {proj_to_epsg_method, "webmerc", "Popular Visualisation Pseudo Mercator"},
      {proj_to_epsg_method, "OMERC", "Hotine Oblique Mercator (variant A)"},
      {epsg_to_proj_method, "popular visualisation pseudo mercator", "webmerc"},
      {epsg_to_proj_method, "Lambert Conic Conformal (2SP)", "lcc"},
      {epsg_to_wkt1_method, "equidistant cylindrical", "Equirectangular"},
      // WKT1 has no name for the Pseudo-Mercator; as Mercator_1SP it read back as the ellipsoidal Mercator.
      {epsg_to_wkt1_method, "Popular Visualisation Pseudo Mercator", "Popular_Visualisation_Pseudo_Mercator"},
      {epsg_to_wkt1_method, "Transverse Mercator (South Orientated)", "Transverse_Mercator_South_Orientated"},
      {wkt1_to_proj_method, "Transverse_Mercator", "tmerc"},
      {wkt1_to_proj_method, "Polar_Stereographic", "stere"},
      // Whole-text match only: no trimming, no prefix, no Unicode folding.
      {proj_to_epsg_method, "", std::nullopt},
      {proj_to_epsg_method, " merc", std::nullopt},
      {epsg_to_proj_method, "Transverse Mercator ", std::nullopt},
      {wkt1_to_epsg_method, "Transverse", std::nullopt},
      {proj_to_epsg_method, "utm", std::nullopt},
  };
  for (const Case& c : cases) {
    // Optional string views compare by their characters, and an empty optional equals only another
    // empty one, so a lookup that returned "" for an unknown name would fail.
    EXPECT_EQ(c.lookup(c.input), c.expected) << c.input;
  }
}

// The names come from WKT1 and EPSG wording, and several lead to one key. A PROJ key is not itself
// an accepted name, so "lat_0" finds nothing. The centre's longitude has the key "lonc" of its
// own, while "Latitude of projection centre" has none here.
TEST(ParameterNameLookups, AcceptedSpellingsAndTheirKeys) {
  const std::pair<const char*, OptText> cases[] = {
      {"Latitude_Of_Origin", "lat_0"},
      {"latitude of center", "lat_0"},
      {"Latitude of natural origin", "lat_0"},
      {"LONGITUDE OF FALSE ORIGIN", "lon_0"},
      {"Scale factor on initial line", "k_0"},
      {"Easting at projection centre", "x_0"},
      {"northing at false origin", "y_0"},
      {"Latitude of 2nd standard parallel", "lat_2"},
      {"Azimuth of initial line", "alpha"},
      {"Angle from Rectified to Skew Grid", "gamma"},
      {"Latitude of projection centre", std::nullopt},
      {"longitude of projection centre", "lonc"},
      {"Latitude of standard parallel", "lat_ts"},
      {"", std::nullopt},
      {"false easting ", std::nullopt},
      {"lat_0", std::nullopt},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(proj_parameter_key(input), expected) << input;
  }
}

// The opposite direction, from a PROJ key to one name per standard. Keys also match in any letter
// case, as "K_0" shows.
TEST(ParameterNameLookups, ProjKeysToWkt1AndEpsg) {
  EXPECT_EQ(proj_to_wkt1_parameter("K_0"), OptText("scale_factor"));
  auto k0 = proj_to_epsg_parameter("K_0");
  // Ends the test when the key is unknown, since the lines below read through the optional.
  ASSERT_TRUE(k0.has_value());
  EXPECT_EQ(k0->name, "Scale factor at natural origin");
  EXPECT_EQ(k0->unit_kind, "scale");
  auto gamma = proj_to_epsg_parameter("gamma");
  ASSERT_TRUE(gamma.has_value());
  EXPECT_EQ(gamma->name, "Angle from Rectified to Skew Grid");
  EXPECT_EQ(gamma->unit_kind, "angle");
  EXPECT_EQ(proj_to_epsg_parameter("x_0")->unit_kind, "length");
  EXPECT_EQ(proj_to_wkt1_parameter("lat_2"), OptText("standard_parallel_2"));
  auto lat_ts = proj_to_epsg_parameter("lat_ts");
  ASSERT_TRUE(lat_ts.has_value());
  EXPECT_EQ(lat_ts->name, "Latitude of standard parallel");
  EXPECT_EQ(lat_ts->unit_kind, "angle");
  // There and back: the WKT1 name written for "lonc" must read as "lonc" again, not as "lon_0", or
  // the parameter would change its meaning between writing and reading.
  EXPECT_EQ(proj_parameter_key(*proj_to_wkt1_parameter("lonc")), OptText("lonc"));
  // Only the keys of the table are known.
  EXPECT_FALSE(proj_to_wkt1_parameter("k").has_value());
  EXPECT_FALSE(proj_to_epsg_parameter("").has_value());
}

// Codes are found by EPSG name alone, and a single character can decide: the 2D offsets are 9619
// and the 3D ones 9660.
TEST(CodeLookups, MethodAndParameterCodes) {
  using OptCode = std::optional<std::uint32_t>;
  EXPECT_EQ(epsg_method_code("geographic2d offsets"), OptCode(9619));
  EXPECT_EQ(epsg_method_code("GEOGRAPHIC3D OFFSETS"), OptCode(9660));
  EXPECT_EQ(epsg_method_code("Transverse Mercator"), OptCode(9807));
  EXPECT_EQ(epsg_method_code("Popular Visualisation Pseudo Mercator"), OptCode(1024));
  EXPECT_EQ(epsg_method_code("Albers Equal Area"), OptCode(9822));
  EXPECT_EQ(epsg_method_code("Coordinate Frame rotation (geog2D domain)"), OptCode(9607));
  // The name without its variant is ambiguous, so it gets no code rather than that of either
  // variant.
  EXPECT_EQ(epsg_method_code("Hotine Oblique Mercator"), std::nullopt);
  // Has a code although proj_parameter_key gives no key for the same name: the two lookups know
  // different sets of names.
  EXPECT_EQ(epsg_parameter_code("Latitude of projection centre"), OptCode(8811));
  EXPECT_EQ(epsg_parameter_code("False Easting"), OptCode(8806));
  EXPECT_EQ(epsg_parameter_code("scale difference"), OptCode(8611));
  EXPECT_EQ(epsg_parameter_code("northing at false origin"), OptCode(8827));
  EXPECT_EQ(epsg_parameter_code("Latitude of standard parallel"), OptCode(8832));
  EXPECT_EQ(epsg_parameter_code(" false easting"), std::nullopt);
  EXPECT_EQ(epsg_parameter_code(""), std::nullopt);
}

// Only the direction from the EPSG name is checked, because PROJ keywords repeat between rows. It
// also guards the table: a second row with the same EPSG name but another keyword or WKT1 name
// would fail, as the lookup answers from the first.
TEST(MethodTable, EveryRowRoundTripsThroughItsEpsgName) {
  for (const MethodNames& row : METHOD_NAMES) {
    EXPECT_EQ(epsg_to_proj_method(row.epsg), OptText(row.proj)) << row.epsg;
    EXPECT_EQ(epsg_to_wkt1_method(row.epsg), OptText(row.wkt1)) << row.epsg;
    EXPECT_TRUE(epsg_method_code(row.epsg).has_value()) << row.epsg;
  }
}

// The method of a name is the first row of the table that has the name, letter case aside: what a walk
// of the table finds, for every name as written, in lower and upper case, and for names near them.
TEST(MethodTable, ANameFindsTheFirstRowOfItsNameInAnyCase) {
  // The plain linear search that epsg_method_by_name must agree with. It returns the row's
  // address, so the comparison below tells apart two rows that have the same name.
  const auto walk = [](std::string_view name) -> const EpsgMethod* {
    for (const EpsgMethod& m : epsg_methods()) {
      if (common::equals_ignore_ascii_case(m.name, name)) return &m;
    }
    return nullptr;
  };
  for (const EpsgMethod& m : epsg_methods()) {
    const std::string name(m.name);
    // The last three are near misses: a space added, the final letter dropped, a letter put in
    // front. They are compared with the walk and not with null, since a shortened name could be
    // another row's full name.
    for (const std::string& asked : {name, common::to_ascii_lower(name), common::to_ascii_upper(name),
                                     name + " ", name.substr(0, name.size() - 1), "x" + name}) {
      EXPECT_EQ(epsg_method_by_name(asked), walk(asked)) << asked;
    }
  }
  EXPECT_EQ(epsg_method_by_name(""), nullptr);
  EXPECT_EQ(epsg_method_by_name("Transverse Mercator"), walk("Transverse Mercator"));
  // Agreement with the walk would also hold if both found nothing, so this requires a real row, in
  // a mixed case that the loop above does not produce.
  EXPECT_NE(epsg_method_by_name("tRANSVERSE mERCATOR"), nullptr);
}

}  // namespace
}  // namespace meridra::crs
