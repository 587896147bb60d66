// The Helmert methods of the EPSG dataset run as EPSG defines them, from the row to the coordinates: the
// worked examples of IOGP Guidance Note 7-2 for geocentric translations (9603), position vector (9606,
// 1033) and coordinate frame (9607, 1032) to the published digits, and large rotations against the
// small-angle formula written out here. Only EPSG's full-matrix methods rotate by the exact matrix.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "compiler/compile.hpp"
#include "crs/factory/compiled_operation.hpp"
#include "crs/factory/database_candidates.hpp"
#include "crs/factory/step_text.hpp"
#include "db/transformation_records.hpp"
#include "db_fixture.hpp"

namespace meridra::db {
namespace {

using testing::embedded;
using Xyz = std::array<double, 3>;

constexpr double kArcSecond = 4.84813681109536e-06;  // radians
constexpr double kDegree = 0.017453292519943295;

// The guidance's input point: 55 N, 4 E, height 0 on WGS 72 (a = 6378135 m, 1/f = 298.26), geocentric. The
// guidance prints it to 2 decimals and computes on with all of them.
Xyz wgs72_input() {
  const double f = 1 / 298.26, e2 = f * (2 - f), lat = 55 * kDegree, lon = 4 * kDegree;
  const double n = 6378135 / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
  return {n * std::cos(lat) * std::cos(lon), n * std::cos(lat) * std::sin(lon), n * (1 - e2) * std::sin(lat)};
}
constexpr Xyz kWgs72{3657660.66, 255768.55, 5201382.11};
// Its WGS 84 image, as published.
constexpr Xyz kWgs84{3657660.78, 255778.43, 5201387.75};

// A Helmert table of sparse rows (translations in metres, rotations in arc-seconds and scale differences in
// parts per million: the record units, so no unit table is needed).
std::unique_ptr<CrsDatabase> rows(const std::vector<std::string>& values) {
  std::vector<std::string> sql = {
      "CREATE TABLE helmert_transformation_table (auth_name TEXT, code INTEGER, name TEXT, method_code INTEGER, "
      "accuracy REAL, tx REAL, ty REAL, tz REAL, translation_uom_code INTEGER, rx REAL, ry REAL, rz REAL, "
      "rotation_uom_code INTEGER, scale_difference REAL, scale_difference_uom_code INTEGER, rate_tx REAL, rate_ty "
      "REAL, rate_tz REAL, rate_translation_uom_code INTEGER, rate_rx REAL, rate_ry REAL, rate_rz REAL, "
      "rate_rotation_uom_code INTEGER, rate_scale_difference REAL, rate_scale_difference_uom_code INTEGER, epoch "
      "REAL, epoch_uom_code INTEGER, px REAL, py REAL, pz REAL, pivot_uom_code INTEGER, deprecated INTEGER)",
      // A row's extent is read with it, from the usage table (empty here: no extent).
      "CREATE TABLE usage (object_table_name TEXT, object_auth_name TEXT, object_code INTEGER, extent_code INTEGER)"};
  for (const std::string& v : values) {
    sql.push_back("INSERT INTO helmert_transformation_table (auth_name, code, method_code, tx, ty, tz, rx, ry, rz, "
                  "scale_difference, deprecated) VALUES ('EPSG', " + v + ", 0)");
  }
  return testing::database_of(sql);
}

HelmertRecord record(CrsDatabase& db, const char* code) {
  auto r = query_helmert_by_code(db, code);
  EXPECT_TRUE(r.ok()) << code;
  return r.ok() ? *r : HelmertRecord{};
}

// The record's Helmert step alone, on geocentric coordinates.
Xyz run_step(const crs::DbHelmert& r, const Xyz& p, bool inverse = false) {
  auto op = engine::operation_from_proj_string(crs::helmert_record_step_text(r, inverse));
  EXPECT_TRUE(op.ok()) << crs::helmert_record_step_text(r, inverse);
  if (!op.ok()) return {};
  auto out = op->apply_fwd({p[0], p[1], p[2], 0});
  EXPECT_TRUE(out.ok());
  return out.ok() ? Xyz{out->x, out->y, out->z} : Xyz{};
}

void expect_xyz(const Xyz& got, const Xyz& want, double tol, const std::string& what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " axis " << i;
}

TEST(HelmertMethods, GuidanceNoteGeocentricExamples) {
  const Xyz input = wgs72_input();
  expect_xyz(input, kWgs72, 0.005, "input");
  // Position vector: the dataset's WGS 72 to WGS 84 (2) has the example's parameters.
  const HelmertRecord position_vector = record(embedded(), "1238");
  EXPECT_EQ(position_vector.method_code, "9606");
  expect_xyz(run_step(position_vector, input), kWgs84, 0.005, "9606");
  // Coordinate frame: the same example with rZ of the opposite sign, in both domains.
  auto db = rows({"1, 9607, 0, 0, 4.5, 0, 0, -0.554, 0.219", "2, 1032, 0, 0, 4.5, 0, 0, -0.554, 0.219",
                  "3, 9603, 84.87, 96.49, 116.95, NULL, NULL, NULL, NULL"});
  for (const char* code : {"1", "2"}) {
    const Xyz image = run_step(record(*db, code), input);
    expect_xyz(image, kWgs84, 0.005, code);
    expect_xyz(image, run_step(position_vector, input), 1e-9, code);
    expect_xyz(run_step(record(*db, code), image, true), input, 1e-6, code);
  }
  // Geocentric translations, WGS 84 to ED50 in the North Sea.
  expect_xyz(run_step(record(*db, "3"), {3771793.97, 140253.34, 5124304.35}), {3771878.84, 140349.83, 5124421.30},
             0.005, "9603");
}

TEST(HelmertMethods, GuidanceNoteGeographicExample) {
  // 55 N, 4 E on WGS 72 (geographic 3D, height 0) becomes 55 00 00.090 N, 4 00 00.554 E, 3.22 m on WGS 84.
  auto wgs72 = crs::promote_to_3d(*embedded().crs_by_code("4322"));
  auto wgs84 = crs::promote_to_3d(*embedded().crs_by_code("4326"));
  ASSERT_TRUE(wgs72.ok() && wgs84.ok());
  auto c = crs::helmert_candidate(*wgs72, *wgs84, record(embedded(), "1238"), false);
  ASSERT_TRUE(c.has_value());
  auto out = crs::apply_forward(c->operation, {4 * kDegree, 55 * kDegree, 0, 0});
  ASSERT_TRUE(out.ok());
  const double second = kDegree / 3600;
  EXPECT_NEAR((out->x / kDegree - 4) * 3600, 0.554, 0.0005);
  EXPECT_NEAR((out->y / kDegree - 55) * 3600, 0.090, 0.0005);
  EXPECT_NEAR(out->z, 3.22, 0.005);
  auto back = crs::apply_inverse(c->operation, *out);
  ASSERT_TRUE(back.ok());
  EXPECT_NEAR(back->x, 4 * kDegree, 1e-6 * second);
  EXPECT_NEAR(back->y, 55 * kDegree, 1e-6 * second);
  EXPECT_NEAR(back->z, 0, 1e-6);
}

// X' = T + (1 + dS) R X with EPSG's small-angle R in the position-vector convention, written out.
Xyz small_angle(const Xyz& t, const Xyz& r_arcsec, double ds_ppm, const Xyz& x) {
  const double rx = r_arcsec[0] * kArcSecond, ry = r_arcsec[1] * kArcSecond, rz = r_arcsec[2] * kArcSecond;
  const double m = 1 + ds_ppm * 1e-6;
  return {t[0] + m * (x[0] - rz * x[1] + ry * x[2]), t[1] + m * (rz * x[0] + x[1] - rx * x[2]),
          t[2] + m * (-ry * x[0] + rx * x[1] + x[2])};
}

TEST(HelmertMethods, LargeRotationsFollowTheSmallAngleFormula) {
  // Rotations of a minute of arc and more: the exact rotation would be decimetres away.
  const Xyz t{347.175, 1077.618, 2623.677}, r{33.9058, -70.6776, 89.4013};
  const double ds = 186.0647;
  auto db = rows({"1, 9606, 347.175, 1077.618, 2623.677, 33.9058, -70.6776, 89.4013, 186.0647",
                  "2, 9607, 347.175, 1077.618, 2623.677, -33.9058, 70.6776, -89.4013, 186.0647",
                  "3, 1133, 347.175, 1077.618, 2623.677, -33.9058, 70.6776, -89.4013, 186.0647"});
  for (const Xyz& x : {Xyz{-4767000.0, -4189000.0, -1157000.0}, Xyz{1200000.0, -700000.0, 6240000.0}}) {
    const Xyz want = small_angle(t, r, ds, x);
    for (const char* code : {"1", "2"}) {
      const HelmertRecord rec = record(*db, code);
      EXPECT_FALSE(rec.full_rotation_matrix) << code;
      const Xyz got = run_step(rec, x);
      expect_xyz(got, want, 1e-6, code);
      // The inverse solves the same formula: the image goes back to the point, not a decimetre beside it.
      expect_xyz(run_step(rec, got, true), x, 1e-6, code);
    }
    // A full-matrix method keeps the exact rotation, which preserves lengths (the small-angle one does not).
    const HelmertRecord full = record(*db, "3");
    EXPECT_TRUE(full.full_rotation_matrix);
    const Xyz f = run_step(full, x);
    const double m = 1 + ds * 1e-6;
    EXPECT_NEAR(std::hypot(f[0] - t[0], f[1] - t[1], f[2] - t[2]) / m, std::hypot(x[0], x[1], x[2]), 1e-6);
    EXPECT_GT(std::hypot(f[0] - want[0], f[1] - want[1], f[2] - want[2]), 0.1);
    expect_xyz(run_step(full, f, true), x, 1e-6, "full matrix");
  }
}

TEST(HelmertMethods, FullMatrixTurnsTheFrameAboutXThenYThenZ) {
  // Saba to WGS 84 (1)'s parameters, rotations of hundreds of arc-seconds, under the geocentric method the
  // dataset has no operation of. X' = T + (1 + dS) R X with R = R3(rZ) R2(rY) R1(rX) of the published
  // angles, its entries multiplied out here.
  const Xyz t{1138.7432, -2064.4761, 110.7016};
  const double rx = -214.615206 * kArcSecond, ry = 479.360036 * kArcSecond, rz = -164.703951 * kArcSecond;
  const double m = 1 - 402.32073e-6;
  const double cx = std::cos(rx), sx = std::sin(rx), cy = std::cos(ry), sy = std::sin(ry), cz = std::cos(rz),
               sz = std::sin(rz);
  const std::array<Xyz, 3> r{Xyz{cy * cz, cx * sz + sx * sy * cz, sx * sz - cx * sy * cz},
                             Xyz{-cy * sz, cx * cz - sx * sy * sz, sx * cz + cx * sy * sz}, Xyz{sy, -sx * cy, cx * cy}};
  auto db = rows({"1, 1132, 1138.7432, -2064.4761, 110.7016, -214.615206, 479.360036, -164.703951, -402.32073"});
  const HelmertRecord full = record(*db, "1");
  for (const Xyz& x : {Xyz{2889000.0, -5778000.0, 1922000.0}, Xyz{-4767000.0, -4189000.0, -1157000.0}}) {
    Xyz want{};
    for (int i = 0; i < 3; ++i) want[i] = t[i] + m * (r[i][0] * x[0] + r[i][1] * x[1] + r[i][2] * x[2]);
    const Xyz got = run_step(full, x);
    expect_xyz(got, want, 1e-6, "forward");
    expect_xyz(run_step(full, got, true), x, 1e-6, "reverse");
  }
}

TEST(HelmertMethods, OnlyFullMatrixMethodsAreExact) {
  EXPECT_FALSE(record(embedded(), "1314").full_rotation_matrix);   // 9606
  EXPECT_FALSE(record(embedded(), "1024").full_rotation_matrix);   // 9607
  EXPECT_TRUE(record(embedded(), "10676").full_rotation_matrix);   // 1133
  EXPECT_TRUE(record(embedded(), "10646").full_rotation_matrix);   // 1140
  EXPECT_EQ(crs::helmert_record_step_text(record(embedded(), "1314"), false).find("+exact"), std::string::npos);
  EXPECT_NE(crs::helmert_record_step_text(record(embedded(), "10676"), false).find("+exact"), std::string::npos);
}

}  // namespace
}  // namespace meridra::db
