// The PROJ string of the dataset's CRSs whose angles are in another unit than the degree (the grads of the
// French, Tunisian, Algerian and Malagasy CRSs on the Paris meridian). A PROJ string's angles are degrees:
// a geographic CRS in grads has no text that reads back as it (its values would be read as degrees, 571 km
// away at Paris), so it is refused, naming the unit and what does state it. A projected CRS on such a
// base gives metres, and its text states its parameters in degrees: it is written, and read back it places
// points where the Lambert formulas of IOGP Guidance Note 7-2, with the parameters, figure and meridian
// the dataset gives, place them.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crs/factory/usable_crs.hpp"
#include "crs/proj_string_reader.hpp"
#include "crs/proj_string_writer.hpp"
#include "db/sql_rows.hpp"
#include "epsg_dataset.hpp"
#include "transformers.hpp"

namespace meridra::db {
namespace {

using testing::dataset_rows;
using testing::epsg_crs_of;
using testing::facade_between;

constexpr double kDegree = 3.14159265358979323846 / 180;

struct AngleCrs {
  std::string code;
  std::string unit;  // the dataset's name of the unit of its angles
};

// Every geographic CRS of the dataset (current and deprecated) whose latitude is in an angle unit of a size
// other than the degree's. The sexagesimal units (degree minute second hemisphere ...) have no size: they
// are ways of writing degrees.
std::vector<AngleCrs> geographic_in_other_units() {
  std::vector<AngleCrs> out;
  for (const SqlRow& row : dataset_rows(
           "SELECT c.coord_ref_sys_code, u.unit_of_meas_name, u.factor_b / u.factor_c FROM "
           "epsg_coordinatereferencesystem c JOIN epsg_coordinateaxis a ON a.coord_sys_code = c.coord_sys_code "
           "JOIN epsg_unitofmeasure u ON u.uom_code = a.uom_code WHERE c.coord_ref_sys_kind LIKE 'geographic%' "
           "AND a.coord_axis_order = 1 AND u.unit_of_meas_type = 'angle' AND u.factor_c IS NOT NULL "
           "ORDER BY c.coord_ref_sys_code")) {
    const double size = column_number(row, 2).value_or(NAN);
    if (std::fabs(size / kDegree - 1) < 1e-12) continue;
    out.push_back({column_text(row, 0).value_or(""), column_text(row, 1).value_or("")});
  }
  return out;
}

std::string in_list(const std::vector<AngleCrs>& crss) {
  std::string list;
  for (const AngleCrs& c : crss) list += (list.empty() ? "" : ",") + c.code;
  return list;
}

// The projected CRSs on those bases, with their method's code.
std::vector<std::pair<std::string, std::string>> projected_on(const std::vector<AngleCrs>& bases) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const SqlRow& row : dataset_rows(
           "SELECT p.coord_ref_sys_code, o.coord_op_method_code FROM epsg_coordinatereferencesystem p JOIN "
           "epsg_coordoperation o ON o.coord_op_code = p.projection_conv_code WHERE p.coord_ref_sys_kind = "
           "'projected' AND p.base_crs_code IN (" + in_list(bases) + ") ORDER BY p.coord_ref_sys_code")) {
    out.emplace_back(column_text(row, 0).value_or(""), column_text(row, 1).value_or(""));
  }
  return out;
}

// A parameter of a projected CRS's conversion in radians, metres or parts.
double parameter(const std::string& crs_code, int parameter_code) {
  const SqlRows rows = dataset_rows(
      "SELECT v.parameter_value * u.factor_b / u.factor_c FROM epsg_coordinatereferencesystem p JOIN "
      "epsg_coordoperationparamvalue v ON v.coord_op_code = p.projection_conv_code JOIN epsg_unitofmeasure u ON "
      "u.uom_code = v.uom_code WHERE p.coord_ref_sys_code = " + crs_code + " AND v.parameter_code = " +
      std::to_string(parameter_code));
  return rows.empty() ? NAN : column_number(rows[0], 0).value_or(NAN);
}

std::string base_of(const std::string& crs_code) {
  const SqlRows rows = dataset_rows("SELECT base_crs_code FROM epsg_coordinatereferencesystem WHERE "
                                    "coord_ref_sys_code = " + crs_code);
  return rows.empty() ? "" : column_text(rows[0], 0).value_or("");
}

// Lambert Conic Conformal (1SP), EPSG method 9801 (Guidance Note 7-2, 3.2.1.1): easting and northing of
// a latitude and a longitude from the prime meridian, in radians.
std::pair<double, double> lambert_1sp(const std::string& code, double lat, double lon) {
  const testing::DatasetEllipsoid figure = testing::dataset_ellipsoid(base_of(code));
  const double e = std::sqrt(figure.e2);
  const double lat0 = parameter(code, 8801), lon0 = parameter(code, 8802), k0 = parameter(code, 8805);
  const double fe = parameter(code, 8806), fn = parameter(code, 8807);
  const auto m = [&](double phi) { return std::cos(phi) / std::sqrt(1 - figure.e2 * std::sin(phi) * std::sin(phi)); };
  const auto t = [&](double phi) {
    return std::tan(M_PI / 4 - phi / 2) / std::pow((1 - e * std::sin(phi)) / (1 + e * std::sin(phi)), e / 2);
  };
  const double n = std::sin(lat0);
  const double f = m(lat0) / (n * std::pow(t(lat0), n));
  const double r0 = figure.a * f * std::pow(t(lat0), n) * k0;
  const double r = figure.a * f * std::pow(t(lat), n) * k0;
  const double theta = n * (lon - lon0);
  return {fe + r * std::sin(theta), fn + r0 - r * std::cos(theta)};
}

// Latitude and longitude in degrees on the projected CRS's own figure and prime meridian, with no shift:
// between it and the CRS there is the projection alone.
crs::Crs degrees_on_the_base_of(const crs::Crs& projected) {
  crs::GeodeticDatum datum = projected.geodetic_base()->datum;
  datum.towgs84.reset();
  datum.identifier.reset();
  datum.ensemble.reset();
  datum.datum_keyword.reset();
  datum.name = "points";
  return crs::Crs::geographic(
      crs::GeodeticCrs{std::move(datum), "points", crs::geographic_2d_axes(), std::nullopt, std::nullopt});
}

TEST(ProjStringAngleUnits, AGeographicCrsInAnotherUnitIsRefusedNamingItAndWhatStatesIt) {
  const std::vector<AngleCrs> crss = geographic_in_other_units();
  // NTF, Tananarive, Voirol 1875 and 1879, Carthage, Nord Sahara 1959, ATF and NDG on the Paris meridian.
  EXPECT_EQ(in_list(crss), "4807,4810,4811,4816,4819,4821,4901,4902");
  std::size_t refused = 0;
  for (const AngleCrs& c : crss) {
    const std::optional<crs::Crs> crs = epsg_crs_of(c.code);
    if (!crs.has_value()) continue;
    const engine::OpResult<std::string> text = crs::to_proj_string(*crs);
    ASSERT_FALSE(text.ok()) << c.code << ": " << *text;
    EXPECT_EQ(text.error().kind(), engine::OpErrorKind::Other) << c.code;
    const std::string& message = text.error().message();
    EXPECT_NE(message.find("\"" + c.unit + "\""), std::string::npos) << message;
    EXPECT_NE(message.find("its WKT states it, as does the EPSG code"), std::string::npos) << message;
    // The same CRS as the horizontal part of a compound CRS, or bound to WGS 84, has no text either.
    const crs::Crs with_height(crs::CompoundCrs{"with a height", {*crs, *epsg_crs_of("5720")}, std::nullopt,
                                                std::nullopt});
    EXPECT_FALSE(crs::to_proj_string(with_height).ok()) << c.code;
    ++refused;
  }
  EXPECT_GE(refused, 6u);  // the current ones at least
  // The dataset's compound CRSs on them (NTF (Paris) + NGF IGN69 height).
  std::size_t compound = 0;
  for (const SqlRow& row : dataset_rows("SELECT coord_ref_sys_code FROM epsg_coordinatereferencesystem WHERE "
                                        "cmpd_horizcrs_code IN (" + in_list(crss) + ")")) {
    const std::optional<crs::Crs> crs = epsg_crs_of(column_text(row, 0).value_or(""));
    if (!crs.has_value()) continue;
    const engine::OpResult<std::string> text = crs::to_proj_string(*crs);
    EXPECT_FALSE(text.ok()) << column_text(row, 0).value_or("") << ": " << *text;
    ++compound;
  }
  EXPECT_GE(compound, 1u);
}

TEST(ProjStringAngleUnits, AProjectedCrsOnSuchABaseReadsBackPlacingPointsAsItsFormulas) {
  const std::vector<std::pair<std::string, std::string>> projected = projected_on(geographic_in_other_units());
  std::size_t against_formulas = 0, written = 0;
  for (const auto& [code, method] : projected) {
    const std::optional<crs::Crs> crs = epsg_crs_of(code);
    if (!crs.has_value()) continue;  // the Tunisia Mining Grid, refused by design
    const engine::OpResult<std::string> text = crs::to_proj_string(*crs);
    ASSERT_TRUE(text.ok()) << code << ": " << text.error().fmt();
    engine::OpResult<crs::Crs> read = crs::parse_proj_string(*text);
    ASSERT_TRUE(read.ok()) << *text;
    engine::OpResult<crs::Crs> back = crs::usable_form(std::move(read).value());
    ASSERT_TRUE(back.ok()) << *text;
    ++written;
    const crs::Crs points = degrees_on_the_base_of(*crs);
    const std::optional<transformer::Facade> own = facade_between(points, *crs);
    const std::optional<transformer::Facade> other = facade_between(degrees_on_the_base_of(*back), *back);
    ASSERT_TRUE(own.has_value() && other.has_value()) << code;
    const bool lambert = method == "9801";
    // Around the Lambert zone's origin; around 47 N on the prime meridian for the others.
    const double lat0 = lambert ? parameter(code, 8801) / kDegree : 47;
    const double lon0 = lambert ? parameter(code, 8802) / kDegree : 0;
    for (const auto& [dlat, dlon] : {std::pair{0.0, 0.0}, std::pair{0.7, -1.3}, std::pair{-0.4, 2.1}}) {
      const double lat = lat0 + dlat, lon = lon0 + dlon;
      const auto a = own->transform_2d(lon, lat);
      const auto b = other->transform_2d(lon, lat);
      ASSERT_TRUE(a.ok() && b.ok()) << code;
      EXPECT_NEAR(a->x, b->x, 1e-3) << code << " " << *text;
      EXPECT_NEAR(a->y, b->y, 1e-3) << code << " " << *text;
      if (!lambert) continue;
      const auto [e, n] = lambert_1sp(code, lat * kDegree, lon * kDegree);
      EXPECT_NEAR(b->x, e, 1e-3) << code << " " << *text;
      EXPECT_NEAR(b->y, n, 1e-3) << code << " " << *text;
      ++against_formulas;
    }
  }
  // The 8 NTF Lambert zones and ATF's Nord de Guerre among the current ones.
  EXPECT_GE(against_formulas, 3 * 9u);
  EXPECT_GE(written, 11u);
}

}  // namespace
}  // namespace meridra::db
