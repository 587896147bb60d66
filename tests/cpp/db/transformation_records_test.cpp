// Coordinate operations read into records: Helmert values brought to metres, arc-seconds (position-vector
// sign) and parts per million, rates and epochs only for time-dependent methods, evaluation points; grid
// files and their PROJ text; offsets as "+proj=geogoffset"; look-ups by code and the code checks.
#include "db/transformation_records.hpp"

#include <gtest/gtest.h>

#include "common/numbers.hpp"
#include "db/transformation_text.hpp"
#include "db_fixture.hpp"

namespace meridra::db {
namespace {

using engine::OpErrorKind;
using testing::embedded;

TEST(HelmertRecords, DatasetRowsInTheRecordUnits) {
  auto osgb = query_helmert_by_code(embedded(), "1314");
  ASSERT_TRUE(osgb.ok());
  EXPECT_EQ(osgb->name, "OSGB36 to WGS 84 (6)");
  EXPECT_EQ(osgb->accuracy, 2.0);
  EXPECT_EQ(osgb->tx, 446.448);
  EXPECT_EQ(osgb->tz, 542.06);
  EXPECT_NEAR(osgb->rz, 0.842, 1e-12);  // position vector: the sign as stored
  EXPECT_NEAR(osgb->scale_difference, -20.489, 1e-12);
  EXPECT_TRUE(osgb->has_rotation_or_scale);
  EXPECT_FALSE(osgb->time_dependent());
  EXPECT_EQ(osgb->extent_code, "1264");
  // Coordinate frame (9607): the rotation's sign is turned.
  auto frame = query_helmert_by_code(embedded(), "1024");
  ASSERT_TRUE(frame.ok());
  EXPECT_NEAR(frame->rx, 4.7354, 1e-12);
  // Time-dependent (1053): rates in milli-arc-seconds per year become arc-seconds per year.
  auto rates = query_helmert_by_code(embedded(), "5900");
  ASSERT_TRUE(rates.ok() && rates->time_dependent());
  EXPECT_NEAR(rates->rates->rate_rx, 0.000054, 1e-15);
  EXPECT_NEAR(*rates->epoch, 1989, 1e-9);
  // Molodensky-Badekas: the evaluation point.
  auto pivot = query_helmert_by_code(embedded(), "1066");
  ASSERT_TRUE(pivot.ok() && pivot->pivot.has_value());
  EXPECT_EQ(pivot->pivot->px, 3903453.148);
  // Three translations only.
  auto three = query_helmert_by_code(embedded(), "1196");
  ASSERT_TRUE(three.ok());
  EXPECT_FALSE(three->has_rotation_or_scale);
}

TEST(HelmertRecords, CodesAndDeprecation) {
  for (const char* code : {"", "13 14", "1314;", "a'b"}) {
    EXPECT_EQ(query_helmert_by_code(embedded(), code).error().kind(), OpErrorKind::IllegalArgValue) << code;
  }
  EXPECT_EQ(query_helmert_by_code(embedded(), "999999").error().kind(), OpErrorKind::FileNotFoundOrInvalid);
  // 1076 is deprecated, and 1241 is no Helmert transformation.
  EXPECT_EQ(query_helmert_by_code(embedded(), "1076").error().kind(), OpErrorKind::FileNotFoundOrInvalid);
  EXPECT_EQ(query_helmert_by_code(embedded(), "1241").error().kind(), OpErrorKind::FileNotFoundOrInvalid);
}

// A Helmert table of a few rows that show the unit and method rules the dataset has no example of.
TEST(HelmertRecords, UnitAndMethodRules) {
  auto db = testing::database_of({
      "CREATE TABLE unit_of_measure (auth_name TEXT, code INTEGER, name TEXT, type TEXT, conv_factor REAL)",
      "INSERT INTO unit_of_measure VALUES ('EPSG', 9109, 'microradian', 'angle', 1e-06)",
      "INSERT INTO unit_of_measure VALUES ('EPSG', 1025, 'millimetre', 'length', 0.001)",
      "INSERT INTO unit_of_measure VALUES ('EPSG', 9104, 'arc-second', 'angle', 4.848136811095355e-06)",
      "CREATE TABLE helmert_transformation_table (auth_name TEXT, code INTEGER, name TEXT, method_code INTEGER, "
      "accuracy REAL, tx REAL, ty REAL, tz REAL, translation_uom_code INTEGER, rx REAL, ry REAL, rz REAL, "
      "rotation_uom_code INTEGER, scale_difference REAL, scale_difference_uom_code INTEGER, rate_tx REAL, rate_ty "
      "REAL, rate_tz REAL, rate_translation_uom_code INTEGER, rate_rx REAL, rate_ry REAL, rate_rz REAL, "
      "rate_rotation_uom_code INTEGER, rate_scale_difference REAL, rate_scale_difference_uom_code INTEGER, epoch "
      "REAL, epoch_uom_code INTEGER, px REAL, py REAL, pz REAL, pivot_uom_code INTEGER, deprecated INTEGER)",
      // A row's extent is read with it, from the usage table (empty here: no extent).
      "CREATE TABLE usage (object_table_name TEXT, object_auth_name TEXT, object_code INTEGER, extent_code INTEGER)",
      // The rows to test, written sparsely, then copied into the table's 32 columns.
      "CREATE TABLE h (code INTEGER, method_code INTEGER, tx REAL, translation_uom_code INTEGER, rx REAL, "
      "rotation_uom_code INTEGER, scale_difference REAL, rate_tx REAL, epoch REAL, px REAL, py REAL, pz REAL)",
      "INSERT INTO h (code, method_code, tx, translation_uom_code, rx, rotation_uom_code) VALUES (1, 9607, 56, 1025, "
      "1.9848, 9109)",
      "INSERT INTO h (code, method_code, rx, rotation_uom_code) VALUES (2, 9606, 1, 9104)",
      "INSERT INTO h (code, method_code, rx, rotation_uom_code) VALUES (3, 9606, 2.5, 7777)",
      "INSERT INTO h (code, method_code, scale_difference, rate_tx, epoch) VALUES (4, 9603, 1e-16, 5, 2000)",
      "INSERT INTO h (code, method_code, rate_tx) VALUES (5, 1053, 5)",
      "INSERT INTO h (code, method_code, py, pz) VALUES (6, 9636, 1, 2)",
      "INSERT INTO h (code, method_code, px) VALUES (7, 9636, 3)",
      "INSERT INTO helmert_transformation_table SELECT 'EPSG', code, NULL, method_code, NULL, tx, 0, 0, "
      "translation_uom_code, rx, 0, 0, rotation_uom_code, scale_difference, NULL, rate_tx, 0, 0, NULL, 0, 0, 0, NULL, "
      "0, NULL, epoch, NULL, px, py, pz, NULL, 0 FROM h",
  });
  auto record = [&](const char* code) {
    auto r = query_helmert_by_code(*db, code);
    EXPECT_TRUE(r.ok()) << code;
    return r.ok() ? *r : HelmertRecord{};
  };
  const HelmertRecord mm_microradian = record("1");
  EXPECT_DOUBLE_EQ(mm_microradian.tx, 0.056);
  EXPECT_NEAR(mm_microradian.rx, -1.9848e-06 / 4.84813681109536e-06, 1e-12);  // coordinate frame: negated
  EXPECT_NEAR(record("2").rx, 1.0, 1e-14);  // the stored arc-second's factor differs in the last digits
  EXPECT_EQ(record("3").rx, 2.5);           // an unknown unit: taken as already in arc-seconds
  const HelmertRecord tiny = record("4");
  EXPECT_FALSE(tiny.has_rotation_or_scale);
  EXPECT_FALSE(tiny.time_dependent());  // rates in the row of a static method are not read
  EXPECT_EQ(tiny.epoch, std::nullopt);
  const HelmertRecord no_epoch = record("5");
  EXPECT_TRUE(no_epoch.time_dependent());
  EXPECT_EQ(no_epoch.epoch, std::nullopt);
  EXPECT_EQ(record("6").pivot, std::nullopt);
  EXPECT_EQ(record("7").pivot, (crs::HelmertPivot{3, 0, 0}));
}

TEST(TransformationRecords, GridsOffsetsAndConcatenations) {
  auto nadcon = query_grid_transformation_by_code(embedded(), "1241");
  ASSERT_TRUE(nadcon.ok());
  EXPECT_EQ(nadcon->grids, (std::vector<std::string>{"conus.las", "conus.los"}));
  // A latitude file and a longitude file, where a grid shift takes both offsets from one.
  EXPECT_EQ(nadcon->proj_string, "");
  EXPECT_EQ(nadcon->refusal, "uses NADCON, which cannot be run: its offsets are in separate files, one per ordinate, "
                             "and a grid shift reads them from one file");
  auto anguilla = query_other_transformation_by_code(embedded(), "1447");
  ASSERT_TRUE(anguilla.ok());
  EXPECT_EQ(anguilla->proj_string, "+proj=geogoffset +dlat=-18 +dlon=4.4");
  auto rome = query_other_transformation_by_code(embedded(), "1262");
  ASSERT_TRUE(rome.ok());
  // 12 27 08.4 E in arc-seconds.
  const std::string prefix = "+proj=geogoffset +dlat=0 +dlon=";
  ASSERT_EQ(rome->proj_string.rfind(prefix, 0), 0u) << rome->proj_string;
  EXPECT_NEAR(*common::parse_double(rome->proj_string.substr(prefix.size())), 44828.4, 1e-9);
  EXPECT_EQ(query_other_transformation_by_code(embedded(), "1314").error().kind(),
            OpErrorKind::FileNotFoundOrInvalid);
  auto monte_mario = query_concatenated_by_code(embedded(), "8175");
  ASSERT_TRUE(monte_mario.ok());
  EXPECT_EQ(monte_mario->step_codes, (std::vector<std::string>{"1262", "1169"}));
  EXPECT_EQ(monte_mario->accuracy, 44.0);
}

TEST(TransformationText, GridNamesAndMethods) {
  // Alternatives come from the grid_alternatives table; the name travels as a bound value, so a quote in
  // it is data, not SQL.
  auto db = testing::database_of({
      "CREATE TABLE grid_alternatives (original_grid_name TEXT, proj_grid_name TEXT, old_proj_grid_name TEXT, "
      "inverse_direction INTEGER)",
      "INSERT INTO grid_alternatives VALUES ('conus.las', 'us_noaa_conus.tif', NULL, 0)",
      "INSERT INTO grid_alternatives VALUES ('rgf93_ntf.gsb', 'fr_ign_ntf_r93.tif', NULL, 1)",
      "INSERT INTO grid_alternatives VALUES ('LV''14.gri', 'ch_lv14.tif', NULL, 0)",
      "INSERT INTO grid_alternatives VALUES ('b.gsb', 'b2.tif', NULL, 1)",
  });
  EXPECT_EQ(query_grid_alternative(*db, "LV'14.gri").name, "ch_lv14.tif");
  EXPECT_EQ(query_grid_alternative(*db, "NULL").name, "NULL");
  EXPECT_EQ(query_grid_alternative(*db, "x' OR '1'='1").name, "x' OR '1'='1");
  EXPECT_EQ(resolve_transformation_grids(*db, "NADCON", "conus.las", "conus.los").names,
            (std::vector<std::string>{"us_noaa_conus.tif"}));
  EXPECT_EQ(resolve_transformation_grids(*db, "NADCON", "alaska.las", "conus.las").names,
            (std::vector<std::string>{"alaska.las", "us_noaa_conus.tif"}));
  ResolvedGrids ntv2 = resolve_transformation_grids(*db, "NTv2", "rgf93_ntf.gsb", "b.gsb");
  EXPECT_EQ(ntv2.names, (std::vector<std::string>{"fr_ign_ntf_r93.tif", "b2.tif"}));
  EXPECT_TRUE(ntv2.inverse);
  EXPECT_EQ(grid_shift_proj_string("NTv2", ntv2.names, ntv2.inverse).text,
            "+proj=hgridshift +grids=fr_ign_ntf_r93.tif,b2.tif +inv");
  EXPECT_FALSE(resolve_transformation_grids(*db, "NTv2", "c.gsb", "b.gsb").inverse);
  // The keyword, and for a height the multiplier of the method's formula (vgridshift subtracts by default).
  struct Case {
    const char* method;
    const char* text;
  };
  for (const Case& c : {Case{"Vertical Offset by Grid Interpolation (asc)", "vgridshift +grids=g.tif +multiplier=1"},
                        Case{"Geographic3D to GravityRelatedHeight (EGM2008)", "vgridshift +grids=g.tif"},
                        Case{"Geographic3D to GravityRelatedHeight (CI)",
                             "vgridshift +grids=g.tif +multiplier=-0.3048"},
                        Case{"Geog3D to Geog2D+Depth (gtg)", "vgridshift +grids=g.tif"},
                        Case{"Vertical change by geoid grid difference (NRCan)", "vgridshift +grids=g.tif"},
                        Case{"NTv1", "hgridshift +grids=g.tif"}}) {
    const GridShiftText text = grid_shift_proj_string(c.method, {"g.tif"}, false);
    EXPECT_EQ(text.text, std::string("+proj=") + c.text);
    EXPECT_EQ(text.refusal, "");
  }
  // A deformation model needs the points' epoch; geocentric translations need the ellipsoids of the
  // record's CRSs, which a text made from the method and grids alone does not know.
  for (const char* method :
       {"New Zealand Deformation Model", "Geocentric translations (geog2D domain) by grid (IGN)"}) {
    const GridShiftText text = grid_shift_proj_string(method, {"g.tif"}, false);
    EXPECT_EQ(text.text, "");
    EXPECT_EQ(text.refusal.rfind(std::string("uses ") + method + ", which cannot be run: ", 0), 0u) << text.refusal;
  }
  EXPECT_EQ(grid_shift_proj_string("NTv2", {}, true).text, "");
  const OffsetParameter none{};
  EXPECT_EQ(geographic_offset_proj_string(embedded(), "EPSG", "9660", {1, "9104"}, {2, "9104"}, {3, "9001"}),
            "+proj=geogoffset +dlat=1 +dlon=2 +dh=3");
  for (const char* method : {"9618", "9616", "960", "96011"}) {
    EXPECT_EQ(geographic_offset_proj_string(embedded(), "EPSG", method, none, none, none), "") << method;
  }
  EXPECT_EQ(geographic_offset_proj_string(embedded(), "PROJ", "9601", none, none, none), "");
}

}  // namespace
}  // namespace meridra::db
