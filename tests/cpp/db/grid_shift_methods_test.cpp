// Grid methods that move latitude and longitude or geocentric coordinates, each as its formula in the EPSG
// dataset says. NTv2 and NTv1 add latitude and longitude offsets in arc-seconds, read from one file at the
// source position (the file keeps its longitude offsets positive west); their reverse is the point whose
// forward is the point given. The IGN geocentric translations are read at the point's position in the
// target CRS and added to its geocentric coordinates on the source's ellipsoid. NADCON and NADCON5 keep one
// file per offset and run only where the grid-alternatives table names one file for them (NADCON5 then
// interpolated biquadratically). Every other method is refused with its reason. Every current operation of
// these methods is run at the middle of its area of use from its record's text, and through a transformer
// between its two CRSs where that is the operation it takes, against the formula written out here, with
// grids the test writes in the formats the engine reads under the names the dataset gives; the geocentric
// translations are checked against the dataset's worked example too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../grids/geotiff/tiff_builder.hpp"
#include "../grids/grid_file_builders.hpp"
#include "compiler/compile.hpp"
#include "db/grid_shift_methods.hpp"
#include "db/sql_rows.hpp"
#include "db/transformation_text.hpp"
#include "db/vertical_grid_methods.hpp"
#include "dataset_grid_operations.hpp"
#include "db_fixture.hpp"
#include "engine/core/angles.hpp"
#include "epsg_dataset.hpp"
#include "synthetic_grids.hpp"
#include "transformer/facade.hpp"

namespace meridra::db {
namespace {

using testing::dataset_rows;
using testing::embedded;

enum class Formula {
  ArcSecondOffsets,        // lat += dlat, lon += dlon, read at the source position, in arc-seconds
  GeocentricTranslations,  // X = Xs + T, T read at the target position
  OneFilePerOffset,        // refused unless one file stands for its offset files
  Refused,
};

struct Expectation {
  Formula formula;
  const char* reason = "";  // a piece of the reason a refused record gives
};

// Every EPSG grid method of the database that does not change heights, by code.
const std::map<int, Expectation>& expectations() {
  static const std::map<int, Expectation> table = {
      {9615, {Formula::ArcSecondOffsets}},
      {9614, {Formula::ArcSecondOffsets}},
      {1087, {Formula::GeocentricTranslations}},
      {9613, {Formula::OneFilePerOffset, "its offsets are in separate files"}},
      {1074, {Formula::OneFilePerOffset, "its offsets are in separate files"}},
      {1075, {Formula::OneFilePerOffset, "its offsets are in separate files"}},
      {1114, {Formula::Refused, "velocities times the time between the source and target CRSs' epochs"}},
      {1142, {Formula::Refused, "velocities from a grid times the time between their epoch"}},
      {1143, {Formula::Refused, "velocities from a grid times the time between their epoch"}},
      {1144, {Formula::Refused, "velocities from a grid times the time between their epoch"}},
      {1161, {Formula::Refused, "velocities from a grid times the time between their epoch"}},
      {1079, {Formula::Refused, "deformation model"}},
      {1160, {Formula::Refused, "coordinate frame rotation whose seven parameters"}},
      {9633, {Formula::Refused, "eastings and northings in metres"}},
      {1138, {Formula::Refused, "triangulated network"}},
      {1145, {Formula::Refused, "triangulated network"}},
      {1036, {Formula::Refused, "finite element interpolation"}},
      {1040, {Formula::Refused, "program library"}},
      {9634, {Formula::Refused, "residual files"}},
      {9620, {Formula::Refused, "between two other transformations"}},
      // Deprecated with all its operations: no current record reaches a text.
      {9655, {Formula::Refused, "no rule is known"}},
  };
  return table;
}

// World grids of 4-degree nodes from 90 S, 180 W; node (i, j) is i rows north of 90 S and j columns east
// of 180 W. Values are multiples of 1/8, exact in the files' 32-bit floats, and change from node to node.
constexpr int kRows = 46, kCols = 91;
constexpr double kStep = 4.0;

double lat_offset_node(int i, int j) { return ((i * 5 + j * 11) % 17) / 4.0 - 2.0; }  // arc-seconds
double lon_offset_node(int i, int j) { return ((i * 7 + j * 3) % 13) / 8.0 - 0.75; }   // arc-seconds, east
double translation_node(int k, int i, int j) {  // metres: tX, tY, tZ
  static constexpr double base[3] = {-168.0, -60.0, 320.0};
  return base[k] + ((i * (3 + k) + j * (5 + 2 * k)) % 11) / 8.0;
}

template <class Node>
double bilinear(Node node, double lon, double lat) {
  const double fi = (lat + 90.0) / kStep, fj = (lon + 180.0) / kStep;
  const int i = static_cast<int>(fi), j = static_cast<int>(fj);
  const double a = fi - i, b = fj - j;
  return (1 - a) * (1 - b) * node(i, j) + (1 - a) * b * node(i, j + 1) + a * (1 - b) * node(i + 1, j) +
         a * b * node(i + 1, j + 1);
}

// An NTv2 file of one world subgrid; the file runs its columns from the east and keeps longitude offsets
// positive west.
template <class LatNode, class LonNode>
test::Bytes world_ntv2(LatNode lat_node, LonNode lon_node_east) {
  return test::ntv2_file({{"WORLD", "NONE", -90 * 3600.0, 90 * 3600.0, -180 * 3600.0, 180 * 3600.0, kStep * 3600,
                           kStep * 3600}},
                         false, "SECONDS", [=](int row, int col_from_east) {
                           const int j = kCols - 1 - col_from_east;
                           return std::pair<float, float>{static_cast<float>(lat_node(row, j)),
                                                          static_cast<float>(-lon_node_east(row, j))};
                         });
}

// A GeoTIFF of three bands on `rows` x `cols` nodes from (north, west) by `step` degrees.
test::Bytes translation_tiff(int rows, int cols, double north, double west, double step,
                             std::function<double(std::uint32_t k, int row_from_north, int col)> value) {
  test::GeoTiffSpec s;
  s.width = static_cast<std::uint32_t>(cols);
  s.height = static_cast<std::uint32_t>(rows);
  s.spp = 3;
  s.rows_per_strip = s.height;
  s.scale = {step, step, 0};
  s.tie = {0, 0, 0, west, north, 0};
  s.value = [value](std::uint32_t r, std::uint32_t c, std::uint32_t k) {
    return value(k, static_cast<int>(r), static_cast<int>(c));
  };
  return test::make_geotiff(s);
}

test::Bytes world_translations() {
  return translation_tiff(kRows, kCols, 90, -180, kStep, [](std::uint32_t k, int r, int c) {
    return translation_node(static_cast<int>(k), kRows - 1 - r, c);
  });
}

// Geodetic and geocentric coordinates on an ellipsoid of the dataset, the reverse by iteration on the
// latitude.
struct Xyz {
  double x, y, z;
};

Xyz geocentric(double lon, double lat, double h, const testing::DatasetEllipsoid& e) {
  const double phi = lat * engine::kDegToRad, lam = lon * engine::kDegToRad;
  const double n = e.a / std::sqrt(1 - e.e2 * std::sin(phi) * std::sin(phi));
  return {(n + h) * std::cos(phi) * std::cos(lam), (n + h) * std::cos(phi) * std::sin(lam),
          (n * (1 - e.e2) + h) * std::sin(phi)};
}

struct LonLat {
  double lon, lat;
};

LonLat geographic(const Xyz& p, const testing::DatasetEllipsoid& e) {
  const double r = std::hypot(p.x, p.y);
  double phi = std::atan2(p.z, r * (1 - e.e2));
  for (int k = 0; k < 30; ++k) {
    const double n = e.a / std::sqrt(1 - e.e2 * std::sin(phi) * std::sin(phi));
    const double h = r / std::cos(phi) - n;
    phi = std::atan2(p.z, r * (1 - e.e2 * n / (n + h)));
  }
  return {std::atan2(p.y, p.x) * engine::kRadToDeg, phi * engine::kRadToDeg};
}

// The IGN formula: translations read where the point lands in the target CRS, found by iteration from
// where it stands in the source CRS; the reverse reads them where it stands in the target CRS.
template <class Translation>
LonLat translated_forward(LonLat p, const testing::DatasetEllipsoid& from, const testing::DatasetEllipsoid& to,
                          Translation t) {
  const Xyz s = geocentric(p.lon, p.lat, 0, from);
  LonLat at = p;
  for (int k = 0; k < 30; ++k) {
    at = geographic(Xyz{s.x + t(0, at), s.y + t(1, at), s.z + t(2, at)}, to);
  }
  return at;
}

template <class Translation>
LonLat translated_reverse(LonLat p, const testing::DatasetEllipsoid& from, const testing::DatasetEllipsoid& to,
                          Translation t) {
  const Xyz s = geocentric(p.lon, p.lat, 0, to);
  return geographic(Xyz{s.x - t(0, p), s.y - t(1, p), s.z - t(2, p)}, from);
}

std::optional<engine::Coord4> run(const std::string& text, engine::Direction direction, double lon, double lat,
                                  double h) {
  auto pj = engine::operation_from_proj_string(text);
  EXPECT_TRUE(pj.ok()) << text;
  if (!pj.ok()) return std::nullopt;
  auto out = engine::apply_operation(*pj, direction,
                                     engine::Coord4{lon * engine::kDegToRad, lat * engine::kDegToRad, h, 0});
  EXPECT_TRUE(out.ok()) << text;
  if (!out.ok()) return std::nullopt;
  return engine::Coord4{out->x * engine::kRadToDeg, out->y * engine::kRadToDeg, out->z, out->t};
}

std::string method_codes() {
  std::string codes;
  for (const auto& [code, e] : expectations()) codes += (codes.empty() ? "" : ",") + std::to_string(code);
  return codes;
}

using HorizontalGrids = testing::GridDirectory;

// Every current operation's own text at the middle of its area, forward and back, and through a
// transformer between its CRSs wherever that transformer takes it.
TEST_F(HorizontalGrids, EveryOperationOfAShiftMethodFollowsItsFormula) {
  const std::vector<testing::DatasetGridOperation> operations = testing::dataset_grid_operations(method_codes());
  for (const auto& op : operations) {
    const Formula f = expectations().at(op.method).formula;
    for (const std::string& file : op.files) {
      if (f == Formula::GeocentricTranslations) write(file, world_translations());
      // Offset files of the methods that keep one per offset too: were they read, it would show.
      if (f == Formula::ArcSecondOffsets || f == Formula::OneFilePerOffset) {
        write(file, world_ntv2(lat_offset_node, lon_offset_node));
      }
    }
  }
  std::map<Formula, int> met;
  int through_transformer = 0, unnameable = 0;
  for (const auto& op : operations) {
    SCOPED_TRACE(op.code + " " + op.name);
    const Expectation expected = expectations().at(op.method);
    std::optional<crs::DbGridTransformation> record = embedded().grid_transformation_by_code(op.code);
    ASSERT_TRUE(record.has_value());
    if (expected.formula == Formula::Refused || expected.formula == Formula::OneFilePerOffset) {
      EXPECT_EQ(record->proj_string, "");
      EXPECT_NE(record->refusal.find(", which cannot be run: "), std::string::npos) << record->refusal;
      EXPECT_NE(record->refusal.find(expected.reason), std::string::npos) << record->refusal;
      ++met[expected.formula];
      continue;
    }
    // An operation text cannot name a file with a blank in its name (four NTv2 files of Australia).
    if (std::any_of(op.files.begin(), op.files.end(), [](const std::string& f) { return f.find(' ') != f.npos; })) {
      EXPECT_EQ(record->proj_string, "");
      EXPECT_NE(record->refusal.find("has a blank or a comma in its name"), std::string::npos) << record->refusal;
      ++unnameable;
      continue;
    }
    EXPECT_EQ(record->refusal, "");
    ++met[expected.formula];
    // Where the point lands, and where the reverse takes that point back to: the same point for the
    // offsets; for the translations, which take the height of a two-dimensional CRS as 0 both ways, the
    // reverse formula's own value.
    LonLat there{}, back_there{op.lon, op.lat};
    if (expected.formula == Formula::ArcSecondOffsets) {
      there = {op.lon + bilinear(lon_offset_node, op.lon, op.lat) / 3600,
               op.lat + bilinear(lat_offset_node, op.lon, op.lat) / 3600};
    } else {
      const auto t = [](int k, LonLat at) {
        return bilinear([k](int i, int j) { return translation_node(k, i, j); }, at.lon, at.lat);
      };
      const testing::DatasetEllipsoid from = testing::dataset_ellipsoid(op.source);
      const testing::DatasetEllipsoid to = testing::dataset_ellipsoid(op.target);
      there = translated_forward({op.lon, op.lat}, from, to, t);
      back_there = translated_reverse(there, from, to, t);
      // The height dropped on the way moves it by a few centimetres at most.
      ASSERT_NEAR(back_there.lon, op.lon, 1e-6);
      ASSERT_NEAR(back_there.lat, op.lat, 1e-6);
    }
    const double z = expected.formula == Formula::ArcSecondOffsets ? 12.5 : 0.0;
    const std::optional<engine::Coord4> forward = run(record->proj_string, engine::Direction::Forward, op.lon,
                                                      op.lat, z);
    ASSERT_TRUE(forward.has_value());
    EXPECT_NEAR(forward->x, there.lon, 1e-9);
    EXPECT_NEAR(forward->y, there.lat, 1e-9);
    EXPECT_EQ(forward->z, z);  // both CRSs are two-dimensional
    const std::optional<engine::Coord4> back = run(record->proj_string, engine::Direction::Inverse, there.lon,
                                                   there.lat, z);
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(back->x, back_there.lon, 1e-9);
    EXPECT_NEAR(back->y, back_there.lat, 1e-9);
    EXPECT_EQ(back->z, z);

    const std::optional<crs::Crs> source = embedded().crs_by_code(op.source);
    const std::optional<crs::Crs> target = embedded().crs_by_code(op.target);
    ASSERT_TRUE(source.has_value() && target.has_value());
    auto facade = transformer::build_facade(*source, *target, nullptr, crs::OperationOptions{}, &embedded());
    ASSERT_TRUE(facade.ok()) << facade.error().fmt();
    auto through = facade->transform_3d(op.lon, op.lat, 0);
    if (!through.ok() || facade->last_operation() != record->name) continue;  // another operation serves it
    EXPECT_NEAR(through->x, there.lon, 1e-9);
    EXPECT_NEAR(through->y, there.lat, 1e-9);
    auto returned = facade->transform_3d(there.lon, there.lat, 0, transformer::PointCall{true, false});
    ASSERT_TRUE(returned.ok()) << returned.error().text();
    EXPECT_NEAR(returned->x, back_there.lon, 1e-9);
    EXPECT_NEAR(returned->y, back_there.lat, 1e-9);
    ++through_transformer;
  }
  EXPECT_GT(met[Formula::ArcSecondOffsets], 160);
  EXPECT_EQ(met[Formula::GeocentricTranslations], 9);
  EXPECT_GT(met[Formula::OneFilePerOffset], 130);
  EXPECT_GT(met[Formula::Refused], 70);
  EXPECT_EQ(unnameable, 4);
  EXPECT_GT(through_transformer, 150);
}

// Every grid method the database has operations of is either a height method or one of the table above,
// and a method that no rule knows is refused.
TEST(HorizontalGridMethods, EveryShiftMethodOfTheDatabaseHasARule) {
  std::size_t methods = 0;
  for (const auto& [name, code] : testing::database_grid_methods()) {
    if (vertical_grid_use(name).has_value()) continue;
    SCOPED_TRACE(name);
    const auto expected = expectations().find(code);
    ASSERT_NE(expected, expectations().end());
    const GridShiftUse use = grid_shift_use(name);
    const Formula f = expected->second.formula;
    EXPECT_EQ(!use.refusal.empty(), f == Formula::Refused);
    EXPECT_EQ(!use.refusal_without_one_file.empty(), f == Formula::OneFilePerOffset);
    ++methods;
  }
  EXPECT_EQ(methods, expectations().size());
  for (const auto& [method, reason] :
       {std::pair{"Some future grid method", "no rule is known"},
        std::pair{"Point motion (geog3D domain) using NEU velocity grid", "velocities"}}) {
    const GridShiftText text = grid_shift_proj_string(method, {"g.tif"}, false);
    EXPECT_EQ(text.text, "");
    EXPECT_EQ(text.refusal.rfind(std::string("uses ") + method + ", which cannot be run: ", 0), 0u) << text.refusal;
    EXPECT_NE(text.refusal.find(reason), std::string::npos) << text.refusal;
  }
}

double degrees(int d, int m, double s) { return d + m / 60.0 + s / 3600.0; }

// The dataset's example of Geocentric translations (geog2D domain) by grid (IGN), NTF to RGF93 v1 by
// gr3df97a.txt: NTF 48°50'40.2441"N, 2°25'32.4187"E is RGF93 48°50'40.0050"N, 2°25'29.8960"E with the
// translations interpolated between the four nodes the example gives; the reverse returns NTF
// 48°50'40.244"N, 2°25'32.419"E. Both from the record's text and through a transformer from NTF to RGF93.
TEST_F(HorizontalGrids, TheIgnTranslationsGiveTheDatasetsExample) {
  // Rows 48.9 N then 48.8 N, columns 2.4 E and 2.5 E.
  static constexpr double nodes[2][2][3] = {{{-168.275, -58.606, 320.189}, {-168.253, -58.554, 320.165}},
                                            {{-168.252, -58.630, 320.170}, {-168.204, -58.594, 320.125}}};
  write("gr3df97a.txt", translation_tiff(2, 2, 48.9, 2.4, 0.1,
                                         [](std::uint32_t k, int r, int c) { return nodes[r][c][k]; }));
  std::optional<crs::DbGridTransformation> record = embedded().grid_transformation_by_code("9327");
  ASSERT_TRUE(record.has_value());
  const LonLat ntf{degrees(2, 25, 32.4187), degrees(48, 50, 40.2441)};
  const LonLat rgf93{degrees(2, 25, 29.8960), degrees(48, 50, 40.0050)};
  const LonLat ntf_back{degrees(2, 25, 32.419), degrees(48, 50, 40.244)};
  // Half the last place the example prints, and a little for the example's own rounding on the way.
  const double tenth_mm = 0.00006 / 3600, mm = 0.0006 / 3600;
  const std::optional<engine::Coord4> there = run(record->proj_string, engine::Direction::Forward, ntf.lon, ntf.lat, 0);
  ASSERT_TRUE(there.has_value());
  EXPECT_NEAR(there->x, rgf93.lon, tenth_mm);
  EXPECT_NEAR(there->y, rgf93.lat, tenth_mm);
  const std::optional<engine::Coord4> back =
      run(record->proj_string, engine::Direction::Inverse, rgf93.lon, rgf93.lat, 0);
  ASSERT_TRUE(back.has_value());
  EXPECT_NEAR(back->x, ntf_back.lon, mm);
  EXPECT_NEAR(back->y, ntf_back.lat, mm);

  // A file recorded as running from RGF93 to NTF holds the same translations for the way back: the
  // record's reverse is its forward.
  GridShiftContext ends;
  ends.source_ellipsoid = "+a=6378249.2 +b=6356515";  // Clarke 1880 (IGN)
  ends.target_ellipsoid = "+ellps=GRS80";
  ends.two_dimensional = true;
  const GridShiftText way_back =
      grid_shift_proj_string("Geocentric translations (geog2D domain) by grid (IGN)", {"gr3df97a.txt"}, true, ends);
  const std::optional<engine::Coord4> reversed =
      run(way_back.text, engine::Direction::Forward, rgf93.lon, rgf93.lat, 0);
  ASSERT_TRUE(reversed.has_value()) << way_back.text << way_back.refusal;
  EXPECT_NEAR(reversed->x, ntf_back.lon, mm);
  EXPECT_NEAR(reversed->y, ntf_back.lat, mm);

  const std::optional<crs::Crs> from = embedded().crs_by_code("4275"), to = embedded().crs_by_code("4171");
  ASSERT_TRUE(from.has_value() && to.has_value());
  auto facade = transformer::build_facade(*from, *to, nullptr, crs::OperationOptions{}, &embedded());
  ASSERT_TRUE(facade.ok()) << facade.error().fmt();
  auto through = facade->transform_3d(ntf.lon, ntf.lat, 0);
  ASSERT_TRUE(through.ok()) << through.error().text();
  EXPECT_EQ(facade->last_operation(), record->name);
  EXPECT_NEAR(through->x, rgf93.lon, tenth_mm);
  EXPECT_NEAR(through->y, rgf93.lat, tenth_mm);
  auto returned = facade->transform_3d(rgf93.lon, rgf93.lat, 0, transformer::PointCall{true, false});
  ASSERT_TRUE(returned.ok()) << returned.error().text();
  EXPECT_NEAR(returned->x, ntf_back.lon, mm);
  EXPECT_NEAR(returned->y, ntf_back.lat, mm);
}

// Offsets in arc-seconds, quadratic in latitude and longitude (degrees): a biquadratic interpolation gives
// them exactly between the nodes, a bilinear one does not.
double quadratic_lat(double lat, double lon) { return (lat * lat + 2 * lat * lon - lon * lon) / 64 + lat / 8; }
double quadratic_lon(double lat, double lon) { return (lon * lon - lat * lon) / 128 - lon / 4; }
double node_lat(int i) { return -90 + kStep * i; }
double node_lon(int j) { return -180 + kStep * j; }

// Where the grid-alternatives table names one file for a NADCON method's offset files, the method runs:
// NADCON interpolated bilinearly, NADCON5 biquadratically, and the 2D one keeps the height. Without it the
// record is refused.
TEST_F(HorizontalGrids, OneFileForTheOffsetFilesRunsTheirMethod) {
  auto db = testing::database_of({
      "CREATE TABLE grid_alternatives (original_grid_name TEXT, proj_grid_name TEXT, old_proj_grid_name TEXT, "
      "inverse_direction INTEGER)",
      "INSERT INTO grid_alternatives VALUES ('conus.las', 'one.gsb', NULL, 0)",
      "INSERT INTO grid_alternatives VALUES ('n5.lat.b', 'one.gsb', NULL, 0)",
  });
  write("one.gsb", world_ntv2([](int i, int j) { return quadratic_lat(node_lat(i), node_lon(j)); },
                              [](int i, int j) { return quadratic_lon(node_lat(i), node_lon(j)); }));
  const double lat = 10.3, lon = -20.7;
  const double bilinear_lat = bilinear([](int i, int j) { return quadratic_lat(node_lat(i), node_lon(j)); }, lon, lat);
  const double bilinear_lon = bilinear([](int i, int j) { return quadratic_lon(node_lat(i), node_lon(j)); }, lon, lat);
  ASSERT_GT(std::fabs(bilinear_lat - quadratic_lat(lat, lon)), 0.01);
  struct Case {
    const char* method;
    const char* first;
    const char* second;
    double dlat, dlon;  // arc-seconds
  };
  const double exact_lat = quadratic_lat(lat, lon), exact_lon = quadratic_lon(lat, lon);
  for (const Case& c : {Case{"NADCON", "conus.las", "conus.los", bilinear_lat, bilinear_lon},
                        Case{"NADCON5 (2D)", "n5.lat.b", "n5.lon.b", exact_lat, exact_lon},
                        Case{"NADCON5 (3D)", "n5.lat.b", "n5.lon.b", exact_lat, exact_lon}}) {
    SCOPED_TRACE(c.method);
    const ResolvedGrids grids = resolve_transformation_grids(*db, c.method, c.first, std::string(c.second));
    const GridShiftText text = grid_transformation_text(*db, "1", c.method, grids);
    ASSERT_EQ(text.refusal, "");
    const std::optional<engine::Coord4> there = run(text.text, engine::Direction::Forward, lon, lat, 7.25);
    ASSERT_TRUE(there.has_value());
    EXPECT_NEAR(there->x, lon + c.dlon / 3600, 1e-11);
    EXPECT_NEAR(there->y, lat + c.dlat / 3600, 1e-11);
    EXPECT_EQ(there->z, 7.25);
    const std::optional<engine::Coord4> back = run(text.text, engine::Direction::Inverse, there->x, there->y, 7.25);
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(back->x, lon, 1e-10);
    EXPECT_NEAR(back->y, lat, 1e-10);
    // The published pair alone: two files, one offset each.
    const ResolvedGrids pair = resolve_transformation_grids(*db, c.method, "alaska.las", std::string("alaska.los"));
    const GridShiftText refused = grid_transformation_text(*db, "1", c.method, pair);
    EXPECT_EQ(refused.text, "");
    EXPECT_NE(refused.refusal.find("its offsets are in separate files"), std::string::npos) << refused.refusal;
  }
}

}  // namespace
}  // namespace meridra::db
