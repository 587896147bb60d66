// The EPSG methods that change heights by a formula of their parameters, between the CRSs their records
// join: Vertical Offset (9616, X2 = X1 + A), Vertical Offset and Slope (1046, H2 = H1 + A + IncLat rhoO
// (lat - latO) + IncLon nuO (lon - lonO) cos lat on the ellipsoid of the record's horizontal CRS),
// Geographic3D to GravityRelatedHeight with one geoid height (1136, H = h - N), and EVRF2019 zero-tide
// height to mean-tide height (1107, no parameters: H2 = H1 + (0.29541 sin^2 lat + 0.00042 sin^4 lat -
// 0.0994) - 0.08593). The guidance's worked examples to its digits, then every record of the dataset at
// the centre of its area, both ways, against the formula written out here with the record's parameters
// read from the dataset itself.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "db_fixture.hpp"
#include "epsg_dataset.hpp"
#include "transformer/facade.hpp"

namespace meridra::db {
namespace {

using testing::dataset_rows;
using testing::embedded;

constexpr double kDegree = 0.017453292519943295;
constexpr double kArcSecond = kDegree / 3600;

transformer::Facade facade(const std::string& source, const std::string& target) {
  const std::optional<crs::Crs> s = embedded().crs_by_code(source);
  const std::optional<crs::Crs> t = embedded().crs_by_code(target);
  MERIDRA_INVARIANT(s.has_value() && t.has_value(), "the record's CRSs are in the database");
  auto f = transformer::build_facade(*s, *t, nullptr, {}, &embedded());
  if (!f.ok()) throw std::runtime_error(source + " -> " + target + ": " + f.error().fmt());
  return std::move(f).value();
}

// The height at (lon, lat) in degrees, east first, forward or back.
double height_through(const transformer::Facade& f, double lon, double lat, double h, bool inverse = false) {
  auto r = f.transform_3d(lon, lat, h, transformer::PointCall{.inverse = inverse});
  if (!r.ok()) throw std::runtime_error(r.error().text());
  return r->z;
}

TEST(HeightOffsets, GuidanceExamples) {
  // Baltic height to Black Sea height (1), EPSG 5447: A = 0.4 m; 2.55 m becomes 2.95 m, and back.
  const transformer::Facade baltic = facade("5705", "5735");
  EXPECT_NEAR(height_through(baltic, 30, 45, 2.55), 2.95, 1e-12);
  EXPECT_NEAR(height_through(baltic, 30, 45, 2.95, true), 2.55, 1e-12);
  // LN02 to EVRF2000 (1), EPSG 5431: the evaluation point 46 deg 55' N, 8 deg 11' E; A = -0.245 m, IncLat
  // -0.210", IncLong -0.032"; at 47 deg 20' N, 9 deg 40' E on ETRS89 (GRS 1980) LN02 473.0 m is EVRF2000
  // 472.690 m (rhoO 6369526.88 m, nuO 6389555.64 m: terms -0.047 m and -0.017 m).
  const transformer::Facade ln02 = facade("5728", "5730");
  EXPECT_NEAR(height_through(ln02, 9 + 40.0 / 60, 47 + 20.0 / 60, 473.0), 472.690, 0.0005);
  EXPECT_NEAR(height_through(ln02, 9 + 40.0 / 60, 47 + 20.0 / 60, 472.690, true), 473.0, 0.0005);
  // EVRF2019 height to EVRF2019 mean-tide height (1), EPSG 9710: 100.154 m at 50 deg 55' 01.5" N,
  // 14 deg 29' 13.5" E (0.88867075 rad) is 100.147 m.
  const transformer::Facade tide = facade("9389", "9390");
  const double lat = 50 + 55.0 / 60 + 1.5 / 3600, lon = 14 + 29.0 / 60 + 13.5 / 3600;
  EXPECT_NEAR(lat * kDegree, 0.88867075, 5e-9);
  EXPECT_NEAR(height_through(tide, lon, lat, 100.154), 100.147, 0.0005);
  EXPECT_NEAR(height_through(tide, lon, lat, 100.147, true), 100.154, 0.0005);
}

// A parameter of the record in the named base unit: metres, radians; the packed sexagesimal degrees of
// unit 9110 (DDD.MMSSsss) decoded here.
std::optional<double> parameter(const std::string& op, int code) {
  const SqlRows rows = dataset_rows(
      "SELECT v.parameter_value, v.uom_code, u.factor_b, u.factor_c FROM epsg_coordoperationparamvalue v LEFT JOIN "
      "epsg_unitofmeasure u ON u.uom_code = v.uom_code WHERE v.coord_op_code=" + op + " AND v.parameter_code=" +
      std::to_string(code));
  if (rows.empty()) return std::nullopt;
  const double value = column_number(rows[0], 0).value_or(NAN);
  if (column_number(rows[0], 1) == 9110.0) {
    const double a = std::fabs(value);
    const double degrees = std::floor(a + 1e-12);
    const double minutes = std::floor((a - degrees) * 100 + 1e-9);
    const double seconds = ((a - degrees) * 100 - minutes) * 100;
    return std::copysign((degrees + minutes / 60 + seconds / 3600) * kDegree, value);
  }
  return value * column_number(rows[0], 2).value_or(1) / column_number(rows[0], 3).value_or(1);
}

struct Centre {
  double lon, lat;
};

// The centre of the record's first extent, in degrees.
Centre centre_of(const std::string& op) {
  const SqlRows rows = dataset_rows(
      "SELECT e.bbox_west_bound_lon, e.bbox_south_bound_lat, e.bbox_east_bound_lon, e.bbox_north_bound_lat FROM "
      "epsg_usage u JOIN epsg_extent e ON e.extent_code = u.extent_code WHERE u.object_table_name = "
      "'epsg_coordoperation' AND u.object_code=" + op + " ORDER BY u.usage_code LIMIT 1");
  if (rows.empty()) return {0, 0};
  const double west = *column_number(rows[0], 0), south = *column_number(rows[0], 1);
  double east = *column_number(rows[0], 2);
  const double north = *column_number(rows[0], 3);
  if (east < west) east += 360;
  double lon = (west + east) / 2;
  if (lon > 180) lon -= 360;
  return {lon, (south + north) / 2};
}

// The record's height at (lon, lat) in degrees from h, by its method's formula.
double formula(const std::string& op, int method, double lon_degrees, double lat_degrees, double h) {
  const double lat = lat_degrees * kDegree, lon = lon_degrees * kDegree;
  if (method == 9616) return h + *parameter(op, 8603);
  if (method == 1136) return h - *parameter(op, 8604);
  if (method == 1107) {
    const double s = std::sin(lat);
    return h + (0.29541 * s * s + 0.00042 * s * s * s * s - 0.0994) - 0.08593;
  }
  const double lat0 = *parameter(op, 8617), lon0 = *parameter(op, 8618);
  const testing::DatasetEllipsoid e =
      testing::dataset_ellipsoid(std::to_string(static_cast<int>(parameter(op, 1037).value_or(0))));
  const double w = 1 - e.e2 * std::sin(lat0) * std::sin(lat0);
  const double rho0 = e.a * (1 - e.e2) / std::pow(w, 1.5), nu0 = e.a / std::sqrt(w);
  return h + *parameter(op, 8603) + *parameter(op, 8730) * rho0 * (lat - lat0) +
         *parameter(op, 8731) * nu0 * (lon - lon0) * std::cos(lat);
}

// Every record at the centre of its area: the pair builds, and gives there, forward and back, what the
// formula of the record it chose there gives (the record itself where no more accurate one of the pair
// holds the point).
TEST(HeightOffsets, EveryRecordAtTheCentreOfItsArea) {
  const SqlRows records = dataset_rows(
      "SELECT coord_op_code, coord_op_method_code, source_crs_code, target_crs_code, coord_op_name FROM "
      "epsg_coordoperation WHERE coord_op_method_code IN (9616, 1046, 1136, 1107) AND deprecated = 0 ORDER BY "
      "coord_op_code");
  std::size_t checked = 0, itself = 0;
  for (const SqlRow& record : records) {
    const std::string op = *column_text(record, 0), source = *column_text(record, 2), target = *column_text(record, 3);
    SCOPED_TRACE("EPSG " + op + ": " + source + " -> " + target);
    const Centre c = centre_of(op);
    const double h = 123.456;
    try {
      const transformer::Facade f = facade(source, target);
      const double got = height_through(f, c.lon, c.lat, h);
      // The record of the same pair that served the point.
      const std::optional<std::string> used = f.last_operation();
      std::optional<SqlRow> chosen;
      for (const SqlRow& other : records) {
        if (column_text(other, 2) == source && column_text(other, 3) == target && column_text(other, 4) == used) {
          chosen = other;
        }
      }
      ASSERT_TRUE(chosen.has_value()) << used.value_or("(none)");
      const std::string chosen_op = *column_text(*chosen, 0);
      if (chosen_op == op) ++itself;
      const double want = formula(chosen_op, static_cast<int>(*column_number(*chosen, 1)), c.lon, c.lat, h);
      EXPECT_NEAR(got, want, 1e-9) << "by EPSG " << chosen_op;
      EXPECT_NEAR(height_through(f, c.lon, c.lat, want, true), h, 1e-9) << "by EPSG " << chosen_op;
      ++checked;
    } catch (const std::runtime_error& e) {
      ADD_FAILURE() << e.what();
    }
  }
  // 53 vertical offsets (16 of them between depths, X the depth), 42 with a slope, 2 constant geoid heights,
  // 1 change of the tide system.
  EXPECT_EQ(checked, 98u);
  EXPECT_GT(itself, 85u);
}

// A height or depth of the CRS in metres up, and back: the unit of its axis and its direction.
struct HeightAxis {
  double metres = 1;
  double sign = 1;
};

HeightAxis axis_of(const std::string& crs) {
  const SqlRows rows = dataset_rows(
      "SELECT a.coord_axis_orientation, u.factor_b, u.factor_c FROM epsg_coordinatereferencesystem c JOIN "
      "epsg_coordinateaxis a ON a.coord_sys_code = c.coord_sys_code JOIN epsg_unitofmeasure u ON u.uom_code = "
      "a.uom_code WHERE c.coord_ref_sys_code=" + crs);
  if (rows.empty()) return {};
  return {*column_number(rows[0], 1) / *column_number(rows[0], 2), column_text(rows[0], 0) == "down" ? -1.0 : 1.0};
}

// The concatenated operations made of vertical offsets and of the conversions between height and depth
// (1068) and of the height unit (1069, 1104), from their source to their target CRS: the value turned into
// metres up, each offset applied as its CRSs count (X2 = X1 + A on their values: on depths that lowers the
// height), the result turned into the target's unit and direction.
TEST(HeightOffsets, ConcatenationsThroughHeightConversions) {
  const SqlRows records = dataset_rows(
      "SELECT c.coord_op_code, c.source_crs_code, c.target_crs_code FROM epsg_coordoperation c WHERE "
      "c.coord_op_type = 'concatenated operation' AND c.deprecated = 0 AND NOT EXISTS (SELECT 1 FROM "
      "epsg_coordoperationpath p JOIN epsg_coordoperation o ON o.coord_op_code = p.single_operation_code WHERE "
      "p.concat_operation_code = c.coord_op_code AND o.coord_op_method_code NOT IN (9616, 1068, 1069, 1104)) "
      "ORDER BY c.coord_op_code");
  std::size_t checked = 0;
  for (const SqlRow& record : records) {
    const std::string op = *column_text(record, 0), source = *column_text(record, 1), target = *column_text(record, 2);
    SCOPED_TRACE("EPSG " + op + ": " + source + " -> " + target);
    const HeightAxis from = axis_of(source), to = axis_of(target);
    const double x = 10.0;
    double up = x * from.metres * from.sign;
    for (const SqlRow& step : dataset_rows(
             "SELECT o.coord_op_code, o.source_crs_code FROM epsg_coordoperationpath p JOIN epsg_coordoperation o ON "
             "o.coord_op_code = p.single_operation_code WHERE o.coord_op_method_code = 9616 AND "
             "p.concat_operation_code=" + op + " ORDER BY p.op_path_step")) {
      up += *parameter(*column_text(step, 0), 8603) * axis_of(*column_text(step, 1)).sign;
    }
    const double want = up * to.sign / to.metres;
    const Centre c = centre_of(op);
    try {
      const transformer::Facade f = facade(source, target);
      EXPECT_NEAR(height_through(f, c.lon, c.lat, x), want, 1e-9);
      EXPECT_NEAR(height_through(f, c.lon, c.lat, want, true), x, 1e-9);
      ++checked;
    } catch (const std::runtime_error& e) {
      ADD_FAILURE() << e.what();
    }
  }
  EXPECT_EQ(checked, 17u);
}

// The vertical CRSs of one vertical datum differ in the unit and direction of their axis alone (NAVD88
// height in metres, feet and US feet; a height and its depth): every pair of current ones transforms, the
// value times the ratio of their units' sizes in metres, turned where one axis points down, as the
// dataset's axes and units give them. A CRS derived from another by a change of its unit or direction has
// no datum of its own in the dataset: its base's is its datum.
TEST(HeightOffsets, VerticalCrssOfOneDatumDifferByUnitAndDirection) {
  const std::string per_crs =
      "SELECT c.coord_ref_sys_code AS code, coalesce(c.datum_code, (SELECT b.datum_code FROM "
      "epsg_coordinatereferencesystem b WHERE b.coord_ref_sys_code = c.base_crs_code)) AS datum, "
      "u.factor_b / u.factor_c AS f, "
      "a.coord_axis_orientation AS o FROM epsg_coordinatereferencesystem c JOIN epsg_coordinateaxis a ON "
      "a.coord_sys_code = c.coord_sys_code JOIN epsg_unitofmeasure u ON u.uom_code = a.uom_code WHERE "
      "c.coord_ref_sys_kind = 'vertical' AND c.deprecated = 0";
  const SqlRows rows = dataset_rows("SELECT x.code, y.code, x.f, x.o, y.f, y.o FROM (" + per_crs + ") x JOIN (" +
                                    per_crs + ") y ON x.datum = y.datum AND x.code <> y.code");
  std::size_t checked = 0;
  for (const SqlRow& row : rows) {
    const std::string source = *column_text(row, 0), target = *column_text(row, 1);
    SCOPED_TRACE(source + " -> " + target);
    auto metres_up = [&](int at) {
      return *column_number(row, at) * (*column_text(row, at + 1) == "down" ? -1.0 : 1.0);
    };
    try {
      const transformer::Facade f = facade(source, target);
      const double want = 100.0 * metres_up(2) / metres_up(4);
      EXPECT_NEAR(height_through(f, 5.0, 50.0, 100.0), want, 1e-9);
      EXPECT_NEAR(height_through(f, 5.0, 50.0, want, true), 100.0, 1e-9);
      ++checked;
    } catch (const std::runtime_error& e) {
      ADD_FAILURE() << e.what();
    }
  }
  EXPECT_EQ(checked, 92u);
}

}  // namespace
}  // namespace meridra::db
