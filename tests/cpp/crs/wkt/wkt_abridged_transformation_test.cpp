// The abridged transformation of a bound CRS: the shift to WGS 84 its method and parameters state, judged
// by the method's EPSG code or whole name. Shifts are checked by running them here: the towgs84 read is
// applied with the Bursa-Wolf formula (position-vector sense, small angles) written out below, and compared
// with the published worked example of IOGP Guidance Note 7-2 for the Molodensky-Badekas method.
#include "crs/wkt/wkt_abridged_transformation.hpp"

#include <gtest/gtest.h>

#include <array>
#include <forward_list>
#include <optional>
#include <string>

namespace meridra::crs {
namespace {

using Xyz = std::array<double, 3>;

constexpr double kArcSecond = 4.84813681109536e-06;  // radians

// The transformation's children; the documents they view are kept for the rest of the run.
WktChildren transformation(const std::string& body) {
  static std::forward_list<WktDocument> kept;
  auto document = wkt_first_node("ABRIDGEDTRANSFORMATION[\"t\"," + body + "]");
  EXPECT_TRUE(document.ok()) << body;
  if (!document.ok()) return WktChildren{};
  kept.push_front(std::move(*document));
  return kept.front().root.children;
}

engine::OpResult<std::optional<Towgs84>> read(const std::string& body) {
  return wkt_abridged_transformation(transformation(body), "b");
}

// X' = T + (1 + ds 1e-6) R X, R the small-angle rotation of the position-vector convention.
Xyz bursa_wolf(const Towgs84& t, const Xyz& x) {
  const double rx = t.rx * kArcSecond, ry = t.ry * kArcSecond, rz = t.rz * kArcSecond;
  const double m = 1 + t.ds * 1e-6;
  return {t.tx + m * (x[0] - rz * x[1] + ry * x[2]), t.ty + m * (rz * x[0] + x[1] - rx * x[2]),
          t.tz + m * (-ry * x[0] + rx * x[1] + x[2])};
}

std::string parameters(const char* names[], const double values[], std::size_t n, const char* unit) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += ",PARAMETER[\"" + std::string(names[i]) + "\"," + std::to_string(values[i]) + "," + unit + "]";
  }
  return out;
}

TEST(WktAbridgedTransformation, ReadsTheShiftItsMethodStates) {
  struct Case {
    const char* body;
    Towgs84 expected;
  };
  const Case cases[] = {
      {"PARAMETER[\"X-axis translation\",-87],PARAMETER[\"Y-axis translation\",-98],"
       "PARAMETER[\"Z-axis translation\",-121]",
       Towgs84::three(-87, -98, -121)},
      {"PARAMETER[\"X_AXIS_TRANSLATION\",0],PARAMETER[\"y axis translation\",0],PARAMETER[\"Z-Axis-Translation\",0]",
       Towgs84::three(0, 0, 0)},
      {"PARAMETER[\"X-axis translation\",1],PARAMETER[\"X-axis rotation\",0]", Towgs84::seven(1, 0, 0, 0, 0, 0, 0)},
      {"PARAMETER[\"Scale difference\",1]", Towgs84::seven(0, 0, 0, 0, 0, 0, 0)},
      // Coordinate-frame rotations turn the other way; by name or by EPSG code, the code deciding.
      {"METHOD[\"Coordinate Frame rotation (geog2D domain)\"],PARAMETER[\"X-axis rotation\",1],"
       "PARAMETER[\"Z-axis rotation\",-2]",
       Towgs84::seven(0, 0, 0, -1, 0, 2, 0)},
      {"METHOD[\"CF\",ID[\"EPSG\",9607]],PARAMETER[\"Y-axis rotation\",3]", Towgs84::seven(0, 0, 0, 0, -3, 0, 0)},
      {"METHOD[\"Position Vector transformation (geog2D domain)\",ID[\"EPSG\",1032]],PARAMETER[\"Y-axis rotation\",3]",
       Towgs84::seven(0, 0, 0, 0, -3, 0, 0)},
      {"METHOD[\"coordinate_frame_rotation\"],PARAMETER[\"Y-axis rotation\",3]", Towgs84::seven(0, 0, 0, 0, -3, 0, 0)},
      {"METHOD[\"Time-specific Position Vector transform (geocen)\",AUTHORITY[\"EPSG\",\"1065\"]],"
       "PARAMETER[\"Y-axis rotation\",3],PARAMETER[\"Transformation reference epoch\",2010]",
       Towgs84::seven(0, 0, 0, 0, 3, 0, 0)},
      // Units: rotations into arc-seconds, translations into metres, scale in parts per million.
      {"METHOD[\"Position Vector transformation (geocentric domain)\"],"
       "PARAMETER[\"X-axis translation\",10,LENGTHUNIT[\"km\",1000]],"
       "PARAMETER[\"X-axis rotation\",1,ANGLEUNIT[\"radian\",1]],"
       "PARAMETER[\"Y-axis rotation\",2,ANGLEUNIT[\"arc-second\",4.84813681109536E-06]],"
       "PARAMETER[\"Scale difference\",2.5,SCALEUNIT[\"parts per million\",1E-06]]",
       Towgs84::seven(10000, 0, 0, 1 / 4.84813681109536e-06, 2, 0, 2.5)},
      // In unity a scale difference is written as the difference EPSG's parameter is, or as the factor.
      {"PARAMETER[\"Scale difference\",1.0000025,SCALEUNIT[\"unity\",1]]", Towgs84::seven(0, 0, 0, 0, 0, 0, 2.5)},
      {"PARAMETER[\"Scale difference\",6.7E-06,SCALEUNIT[\"unity\",1]]", Towgs84::seven(0, 0, 0, 0, 0, 0, 6.7)},
      {"PARAMETER[\"Scale difference\",-2.0489E-05]", Towgs84::seven(0, 0, 0, 0, 0, 0, -20.489)},
      {"PARAMETER[\"Scale difference\",0.999979511]", Towgs84::seven(0, 0, 0, 0, 0, 0, -20.489)},
      {"PARAMETER[\"Scale difference\",1.0000067,SCALEUNIT[\"unity\",1]]", Towgs84::seven(0, 0, 0, 0, 0, 0, 6.7)},
  };
  for (const Case& c : cases) {
    auto t = read(c.body);
    ASSERT_TRUE(t.ok()) << c.body << ": " << t.error().fmt();
    ASSERT_TRUE(t->has_value()) << c.body;
    EXPECT_EQ(**t, c.expected) << c.body;
    EXPECT_EQ((*t)->kind, c.expected.kind) << c.body;
  }
  // A Helmert method without values states no shift.
  for (const char* body : {"METHOD[\"Geocentric translations\"]", "METHOD[\"x\",ID[\"EPSG\",9603]]"}) {
    auto t = read(body);
    ASSERT_TRUE(t.ok()) << body;
    EXPECT_FALSE(t->has_value()) << body;
  }
}

// What no towgs84 can say is refused, naming what it is, never dropped: a method by a grid, in time or in
// a full rotation matrix (also when its name begins like a Helmert method's, and whatever name stands beside
// its code), a parameter the method does not have, rotations whose sense no method states, a scale that is
// neither difference nor factor, a Molodensky-Badekas shift without its evaluation point.
TEST(WktAbridgedTransformation, RefusesWhatNoTowgs84Says) {
  struct Case {
    const char* body;
    const char* message;
  };
  const Case cases[] = {
      {"METHOD[\"Geocentric translation by Grid Interpolation (IGN)\",ID[\"EPSG\",9655]],"
       "PARAMETERFILE[\"Geocentric translation file\",\"gr3df97a.txt\"]",
       "the bound CRS \"b\" shifts its datum by the method \"Geocentric translation by Grid Interpolation (IGN)\" "
       "(EPSG method 9655), which is not supported: only a Helmert shift to WGS 84 is"},
      {"METHOD[\"Geocentric translations (geog2D domain) by grid (IGN)\"],PARAMETER[\"X-axis translation\",100]",
       "the bound CRS \"b\" shifts its datum by the method \"Geocentric translations (geog2D domain) by grid (IGN)\", "
       "which is not supported: only a Helmert shift to WGS 84 is"},
      {"METHOD[\"Position Vector transformation (geog2D domain)\",ID[\"EPSG\",1054]],"
       "PARAMETER[\"X-axis translation\",100]",
       "the bound CRS \"b\" shifts its datum by the method \"Position Vector transformation (geog2D domain)\" "
       "(EPSG method 1054), which is not supported: only a Helmert shift to WGS 84 is"},
      {"METHOD[\"Coordinate Frame rotation full matrix (geog2D)\"],PARAMETER[\"X-axis translation\",100]",
       "the bound CRS \"b\" shifts its datum by the method \"Coordinate Frame rotation full matrix (geog2D)\", "
       "which is not supported: only a Helmert shift to WGS 84 is"},
      {"METHOD[\"Molodensky\"],PARAMETER[\"X-axis translation\",100]",
       "the bound CRS \"b\" shifts its datum by the method \"Molodensky\", which is not supported: only a Helmert "
       "shift to WGS 84 is"},
      {"PARAMETER[\"X-axis translaton\",100]",
       "the bound CRS \"b\" has the parameter \"X-axis translaton\" in its transformation, which a transformation "
       "without METHOD does not have"},
      {"METHOD[\"Geocentric translations (geog2D domain)\"],PARAMETER[\"Z-axis rotation\",0.5]",
       "the bound CRS \"b\" has the parameter \"Z-axis rotation\" in its transformation, which the method "
       "\"Geocentric translations (geog2D domain)\" does not have"},
      {"METHOD[\"Position Vector transformation (geog2D domain)\"],PARAMETER[\"Ordinate 1 of evaluation point\",1]",
       "the bound CRS \"b\" has the parameter \"Ordinate 1 of evaluation point\" in its transformation, which the "
       "method \"Position Vector transformation (geog2D domain)\" does not have"},
      {"METHOD[\"Position Vector transformation (geog2D domain)\"],PARAMETER[\"Transformation reference epoch\",2010]",
       "the bound CRS \"b\" has the parameter \"Transformation reference epoch\" in its transformation, which the "
       "method \"Position Vector transformation (geog2D domain)\" does not have"},
      {"PARAMETER[\"X-axis translation\",1],PARAMETER[\"Z-axis rotation\",0.5]",
       "the bound CRS \"b\" rotates its datum, but its transformation names no METHOD to say in which sense "
       "(position vector or coordinate frame)"},
      {"PARAMETER[\"Scale difference\",5.109]",
       "the bound CRS \"b\" has the scale difference 5.109 in unity, which is neither a difference (below 0.5) nor "
       "a factor near 1: state its unit, as in SCALEUNIT[\"parts per million\",1E-06]"},
      {"METHOD[\"Molodensky-Badekas (CF geog2D domain)\",ID[\"EPSG\",9636]],PARAMETER[\"X-axis rotation\",1],"
       "PARAMETER[\"Ordinate 2 of evaluation point\",1],PARAMETER[\"Ordinate 3 of evaluation point\",1]",
       "the bound CRS \"b\" shifts its datum by the method \"Molodensky-Badekas (CF geog2D domain)\" (EPSG method "
       "9636) without its evaluation point (\"Ordinate 1 of evaluation point\")"},
  };
  for (const Case& c : cases) {
    auto t = read(c.body);
    ASSERT_FALSE(t.ok()) << c.body;
    EXPECT_EQ(t.error().kind(), engine::OpErrorKind::InvalidCrs) << c.body;
    EXPECT_EQ(t.error().message(), c.message) << c.body;
  }
}

// The guidance's Molodensky-Badekas example, La Canoa to REGVEN (EPSG 1771; EPSG 1772 and 1096 take the
// same values to WGS 84): rotations in the coordinate-frame sense and a scale about the evaluation point.
// Read as a coordinate-frame Helmert without the point it lands some 180 m off; the same shift stated in
// the position-vector sense (EPSG 1063) has its rotations' signs changed and lands on the same point.
TEST(WktAbridgedTransformation, MolodenskyBadekasTurnsAboutItsEvaluationPoint) {
  const char* translations[] = {"X-axis translation", "Y-axis translation", "Z-axis translation"};
  const char* rotations[] = {"X-axis rotation", "Y-axis rotation", "Z-axis rotation"};
  const char* ordinates[] = {"Ordinate 1 of evaluation point", "Ordinate 2 of evaluation point",
                             "Ordinate 3 of evaluation point"};
  const double t[] = {-270.933, 115.599, -360.226};
  const double cf[] = {-5.266, -1.238, 2.381};
  const double pv[] = {5.266, 1.238, -2.381};
  const double p[] = {2464351.59, -5783466.61, 974809.81};
  const std::string rest = parameters(translations, t, 3, "LENGTHUNIT[\"metre\",1]") +
                           ",PARAMETER[\"Scale difference\",-5.109,SCALEUNIT[\"parts per million\",1E-06]]" +
                           parameters(ordinates, p, 3, "LENGTHUNIT[\"metre\",1]");
  const std::string arc_second = "ANGLEUNIT[\"arc-second\",4.84813681109536E-06]";
  const Xyz la_canoa{2550408.96, -5749912.26, 1054891.11};
  const Xyz regven{2550138.46, -5749799.87, 1054530.82};
  for (const std::string& body :
       {"METHOD[\"Molodensky-Badekas (CF geog2D domain)\",ID[\"EPSG\",9636]]" + rest +
            parameters(rotations, cf, 3, arc_second.c_str()),
        "METHOD[\"Molodensky-Badekas (PV geog2D domain)\"]" + rest +
            parameters(rotations, pv, 3, arc_second.c_str())}) {
    auto shift = read(body);
    ASSERT_TRUE(shift.ok() && shift->has_value()) << body;
    const Xyz got = bursa_wolf(**shift, la_canoa);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], regven[i], 0.01) << body << " ordinate " << i;
    EXPECT_EQ((*shift)->rx, pv[0]);
    EXPECT_EQ((*shift)->ds, -5.109);
  }
}

}  // namespace
}  // namespace meridra::crs
