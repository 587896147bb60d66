// Every method the EPSG dataset uses for a transformation to WGS 84, as the abridged transformation of a
// bound CRS: written with the parameters (values and units) of one of its transformations in the dataset
// itself, it is either applied as that method's formula gives it or refused with a message that names the
// method, never read as no shift or as another method. The formulas of the methods a towgs84 can state
// (geocentric translations, position vector, coordinate frame, Molodensky-Badekas; IOGP Guidance Note 7-2)
// are written out here and run on a point; a grid, polynomial, offset or time-dependent method is refused.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>

#include "common/numbers.hpp"
#include "crs/wkt/wkt_reader.hpp"
#include "epsg_dataset.hpp"

namespace meridra::db {
namespace {

using testing::dataset_rows;
using Xyz = std::array<double, 3>;

enum class Form { Translations, PositionVector, CoordinateFrame, BadekasPositionVector, BadekasCoordinateFrame };

// The methods whose formula is a Helmert shift, by EPSG code.
std::optional<Form> helmert_form(int code) {
  for (int c : {9603, 1031, 1035}) if (code == c) return Form::Translations;
  for (int c : {9606, 1033, 1037, 1065}) if (code == c) return Form::PositionVector;
  for (int c : {9607, 1032, 1038, 1066}) if (code == c) return Form::CoordinateFrame;
  for (int c : {1061, 1062, 1063}) if (code == c) return Form::BadekasPositionVector;
  for (int c : {9636, 1034, 1039}) if (code == c) return Form::BadekasCoordinateFrame;
  return std::nullopt;
}

// A parameter in the units the formulas take: metres, radians, and the scale as a plain number.
struct Values {
  Xyz t{}, r{}, p{};
  double ds = 0;
};

// The method's formula at X (small angles, as EPSG defines these methods).
Xyz by_formula(Form form, const Values& v, const Xyz& x) {
  const bool frame = form == Form::CoordinateFrame || form == Form::BadekasCoordinateFrame;
  const bool badekas = form == Form::BadekasPositionVector || form == Form::BadekasCoordinateFrame;
  const Xyz p = badekas ? v.p : Xyz{};
  const Xyz d{x[0] - p[0], x[1] - p[1], x[2] - p[2]};
  // The position-vector rotation; the coordinate frame turns by its transpose.
  const double s = frame ? -1 : 1;
  const double rx = s * v.r[0], ry = s * v.r[1], rz = s * v.r[2];
  const double m = form == Form::Translations ? 1 : 1 + v.ds;
  return {p[0] + v.t[0] + m * (d[0] - rz * d[1] + ry * d[2]), p[1] + v.t[1] + m * (rz * d[0] + d[1] - rx * d[2]),
          p[2] + v.t[2] + m * (-ry * d[0] + rx * d[1] + d[2])};
}

// The bound CRS's towgs84 (metres, arc-seconds, parts per million, position vector) at X.
Xyz by_towgs84(const crs::Towgs84& t, const Xyz& x) {
  constexpr double kArcSecond = 4.84813681109536e-06;
  const double rx = t.rx * kArcSecond, ry = t.ry * kArcSecond, rz = t.rz * kArcSecond, m = 1 + t.ds * 1e-6;
  return {t.tx + m * (x[0] - rz * x[1] + ry * x[2]), t.ty + m * (rz * x[0] + x[1] - rx * x[2]),
          t.tz + m * (-ry * x[0] + rx * x[1] + x[2])};
}

std::string unit_keyword(const std::string& type) {
  if (type == "length") return "LENGTHUNIT";
  if (type == "angle") return "ANGLEUNIT";
  if (type == "scale") return "SCALEUNIT";
  return "TIMEUNIT";
}

struct Transformation {
  std::string text;  // the BOUNDCRS
  Values values;
};

// The BOUNDCRS of the dataset's transformation `op` by the method (code, name), with its parameters as
// the dataset states them.
Transformation bound_crs(const std::string& op, int code, const std::string& method) {
  Transformation out;
  std::string parameters;
  const SqlRows rows = dataset_rows(
      "SELECT p.parameter_name, v.parameter_value, v.param_value_file_ref, u.unit_of_meas_name, "
      "u.unit_of_meas_type, u.factor_b / u.factor_c, v.parameter_code FROM epsg_coordoperationparamvalue v "
      "JOIN epsg_coordoperationparam p ON p.parameter_code = v.parameter_code LEFT JOIN epsg_unitofmeasure u ON "
      "u.uom_code = v.uom_code WHERE v.coord_op_code = " + op + " ORDER BY v.parameter_code");
  for (const SqlRow& row : rows) {
    const std::string name = column_text(row, 0).value_or("");
    const std::optional<double> value = column_number(row, 1);
    if (!value.has_value()) {
      parameters += ",PARAMETERFILE[\"" + name + "\",\"" + column_text(row, 2).value_or("") + "\"]";
      continue;
    }
    const std::optional<double> factor = column_number(row, 5);
    parameters += ",PARAMETER[\"" + name + "\"," + common::format_shortest(*value);
    if (factor.has_value()) {
      parameters += "," + unit_keyword(column_text(row, 4).value_or("")) + "[\"" + column_text(row, 3).value_or("") +
                    "\"," + common::format_shortest(*factor) + "]";
    }
    parameters += "]";
    const double v = *value * factor.value_or(1.0);
    switch (static_cast<int>(column_number(row, 6).value_or(0))) {
      case 8605: out.values.t[0] = v; break;
      case 8606: out.values.t[1] = v; break;
      case 8607: out.values.t[2] = v; break;
      case 8608: out.values.r[0] = v; break;
      case 8609: out.values.r[1] = v; break;
      case 8610: out.values.r[2] = v; break;
      case 8611: out.values.ds = v; break;
      case 8617: out.values.p[0] = v; break;
      case 8618: out.values.p[1] = v; break;
      case 8667: out.values.p[2] = v; break;
      default: break;
    }
  }
  out.text =
      "BOUNDCRS[SOURCECRS[GEOGCRS[\"source\",DATUM[\"d\",ELLIPSOID[\"International 1924\",6378388,297]]]],"
      "TARGETCRS[GEOGCRS[\"WGS 84\",DATUM[\"World Geodetic System 1984\",ELLIPSOID[\"WGS 84\",6378137,"
      "298.257223563]]]],ABRIDGEDTRANSFORMATION[\"" + op + "\",METHOD[\"" + method + "\",ID[\"EPSG\"," +
      std::to_string(code) + "]]" + parameters + "]]";
  return out;
}

TEST(BoundCrsMethods, EveryMethodToWgs84IsAppliedOrRefused) {
  // One transformation of each method whose target is a WGS 84 CRS, among those that state every value.
  const SqlRows methods = dataset_rows(
      "SELECT o.coord_op_method_code, m.coord_op_method_name, MIN(o.coord_op_code) FROM epsg_coordoperation o "
      "JOIN epsg_coordoperationmethod m ON m.coord_op_method_code = o.coord_op_method_code "
      "JOIN epsg_coordinatereferencesystem t ON t.coord_ref_sys_code = o.target_crs_code "
      "WHERE o.coord_op_type = 'transformation' AND t.coord_ref_sys_name LIKE 'WGS 84%' AND NOT EXISTS (SELECT 1 "
      "FROM epsg_coordoperationparamvalue v WHERE v.coord_op_code = o.coord_op_code AND v.parameter_value IS NULL "
      "AND (v.param_value_file_ref IS NULL OR v.param_value_file_ref = '')) "
      "GROUP BY o.coord_op_method_code, m.coord_op_method_name");
  std::set<int> applied, refused;
  const Xyz point{2550408.96, -5749912.26, 1054891.11};
  for (const SqlRow& row : methods) {
    const int code = static_cast<int>(column_number(row, 0).value_or(0));
    const std::string name = column_text(row, 1).value_or("");
    const Transformation t = bound_crs(column_text(row, 2).value_or("0"), code, name);
    SCOPED_TRACE(t.text);
    auto crs = crs::parse_wkt(t.text);
    if (const std::optional<Form> form = helmert_form(code)) {
      ASSERT_TRUE(crs.ok()) << crs.error().fmt();
      const crs::BoundCrs* bound = crs->as_bound();
      ASSERT_TRUE(bound != nullptr && bound->transformation.has_value());
      const Xyz want = by_formula(*form, t.values, point);
      const Xyz got = by_towgs84(*bound->transformation, point);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << "ordinate " << i;
      applied.insert(code);
    } else {
      ASSERT_FALSE(crs.ok());
      EXPECT_EQ(crs.error().kind(), engine::OpErrorKind::InvalidCrs);
      EXPECT_NE(crs.error().message().find("by the method \"" + name + "\" (EPSG method " + std::to_string(code) +
                                           ")"),
                std::string::npos)
          << crs.error().message();
      refused.insert(code);
    }
  }
  // The dataset holds transformations to WGS 84 by the three Helmert forms and both Molodensky-Badekas
  // senses, and by grids, offsets, polynomials and time-dependent rotations.
  EXPECT_EQ(applied, (std::set<int>{1031, 1032, 1063, 1065, 9603, 9606, 9607, 9636}));
  EXPECT_GE(refused.size(), 12u);
}

}  // namespace
}  // namespace meridra::db
