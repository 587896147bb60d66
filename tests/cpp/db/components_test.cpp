// The look-ups of the parts of a CRS: records as stored (axes brought to metres), ensembles with their
// members, vertical and compound rows, conversions with their parameter slots; invalid codes refused
// before any query, unknown ones reported as not found.
#include "db/components.hpp"

#include <gtest/gtest.h>

#include "db_fixture.hpp"

namespace meridra::db {
namespace {

using engine::OpErrorKind;
using testing::embedded;

// A row defines its ellipsoid by the inverse flattening or by the semi-minor axis, and the field
// it leaves out stays nullopt instead of being worked out from the other. WGS 84 here has only the
// flattening and Clarke 1858 only the minor axis, so a caller has to handle both forms.
TEST(Components, EllipsoidsInMetres) {
  auto wgs84 = query_ellipsoid(embedded(), "EPSG", "7030");
  ASSERT_TRUE(wgs84.ok());
  EXPECT_EQ(wgs84->name, "WGS 84");
  EXPECT_EQ(wgs84->semi_major_axis, 6378137.0);
  EXPECT_EQ(wgs84->inv_flattening, 298.257223563);
  EXPECT_EQ(wgs84->semi_minor_axis, std::nullopt);
  EXPECT_EQ(wgs84->uom_code, "9001");
  EXPECT_EQ(wgs84->to_metre, 1.0);
  // Clarke 1858 is stored in Clarke's feet.
  auto clarke = query_ellipsoid(embedded(), "EPSG", "7007");
  ASSERT_TRUE(clarke.ok());
  EXPECT_EQ(clarke->to_metre, 0.3047972654);
  // Compared bit for bit: 20926348 × 0.3047972654 is about 6378293.645 m, and the query must
  // arrive at the same double as this single product. Converting by a different sequence of
  // operations could change the last digit and fail here.
  EXPECT_EQ(clarke->semi_major_axis, 20926348.0 * 0.3047972654);
  EXPECT_EQ(clarke->semi_minor_axis, 20855233.0 * 0.3047972654);
  EXPECT_EQ(clarke->inv_flattening, std::nullopt);
}

// Unlike the ellipsoid axes, longitudes are not converted. The two rows carry different unit
// codes, so their numbers mean nothing without uom_code beside them.
TEST(Components, PrimeMeridiansStayInTheirUnit) {
  auto paris = query_prime_meridian(embedded(), "EPSG", "8903");
  auto lisbon = query_prime_meridian(embedded(), "EPSG", "8902");
  ASSERT_TRUE(paris.ok() && lisbon.ok());
  EXPECT_EQ(paris->longitude, 2.5969213);
  EXPECT_EQ(paris->uom_code, "9105");
  EXPECT_EQ(lisbon->longitude, -9.0754862);
  EXPECT_EQ(lisbon->uom_code, "9110");
}

TEST(Components, InvalidCodesAreRefusedAndUnknownOnesNotFound) {
  // Each string breaks the form of a code in its own way: a separator, a space, a quote, nothing
  // at all, trailing dashes. The error kind keeps these apart from a well-formed code that has no
  // row.
  for (const char* code : {"1;2", "43 26", "4326'", "", "4326--"}) {
    auto found = query_geodetic_crs(embedded(), "EPSG", code);
    ASSERT_FALSE(found.ok()) << code;
    EXPECT_EQ(found.error().kind(), OpErrorKind::IllegalArgValue) << code;
  }
  // The authority name is checked as well as the code: 9001 is well formed, so the refusal comes
  // from the semicolon after EPSG.
  EXPECT_EQ(query_unit_of_measure(embedded(), "EPSG;", "9001").error().kind(), OpErrorKind::IllegalArgValue);
  EXPECT_EQ(query_geodetic_crs(embedded(), "EPSG", "123456789").error().kind(), OpErrorKind::FileNotFoundOrInvalid);
  // 4326 is a geographic CRS, so the compound look-up does not find it: a code counts only within
  // the kind of CRS asked for.
  EXPECT_EQ(query_compound_crs(embedded(), "EPSG", "4326").error().kind(), OpErrorKind::FileNotFoundOrInvalid);
}

TEST(Components, DatumEnsembles) {
  auto nad83 = query_geodetic_datum_ensemble(embedded(), "EPSG", "6269");
  ASSERT_TRUE(nad83.ok());
  // Two layers are tested: the result says whether the look-up succeeded, the optional inside it
  // whether the datum is an ensemble. An ordinary datum is therefore a success with an empty
  // optional, not an error.
  EXPECT_FALSE(nad83->has_value());
  auto wgs84 = query_geodetic_datum_ensemble(embedded(), "EPSG", "6326");
  ASSERT_TRUE(wgs84.ok() && wgs84->has_value());
  const DatumEnsembleRecord& e = **wgs84;
  EXPECT_EQ(e.name, "World Geodetic System 1984 ensemble");
  EXPECT_EQ(e.accuracy, 2.0);
  // A lower bound leaves room for further members in the dataset, and the assertion stops the test
  // before the indexing below could run past the end.
  ASSERT_GE(e.members.size(), 3u);
  // Members do not come in code order: 1166 stands before 1152, so sorting them by code would
  // break these checks.
  EXPECT_EQ(e.members[0].member_code, "1166");
  EXPECT_EQ(e.members[1].member_code, "1152");
  EXPECT_EQ(e.members[2].member_code, "1153");
  EXPECT_EQ(e.members[1].name, "World Geodetic System 1984 (G730)");
  ASSERT_TRUE(e.ellipsoid.has_value());
  EXPECT_EQ(e.ellipsoid->name, "WGS 84");
  // Asked for directly, the members of a datum that has none are an empty list, again without an
  // error.
  auto none = query_ensemble_members(embedded(), "geodetic", "EPSG", "6277");
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

TEST(Components, VerticalCompoundAndConversionRows) {
  auto odn = query_vertical_crs(embedded(), "EPSG", "5701");
  ASSERT_TRUE(odn.ok());
  EXPECT_EQ(odn->name, "ODN height");
  EXPECT_EQ(odn->datum_code, "5101");
  EXPECT_EQ(odn->datum_name, "Ordnance Datum Newlyn");
  EXPECT_EQ(odn->uom_code, "9001");
  EXPECT_EQ(odn->orientation, "up");
  auto compound = query_compound_crs(embedded(), "EPSG", "7405");
  ASSERT_TRUE(compound.ok());
  // The compound record holds only the codes of its parts; a caller looks each one up separately,
  // as 5701 was above.
  EXPECT_EQ(compound->horiz_crs_code, "27700");
  EXPECT_EQ(compound->vertical_crs_code, "5701");
  auto utm = query_conversion(embedded(), "EPSG", "16031");
  ASSERT_TRUE(utm.ok());
  EXPECT_EQ(utm->name, "UTM zone 31N");
  EXPECT_EQ(utm->method_name, "Transverse Mercator");
  ASSERT_EQ(utm->parameters.size(), 5u);
  // Indices count from zero, so this is the second parameter. Its value stays in the unit of its
  // own uom_code, 3.0 here, with no conversion to radians.
  EXPECT_EQ(utm->parameters[1].name, "Longitude of natural origin");
  EXPECT_EQ(utm->parameters[1].value, 3.0);
  EXPECT_EQ(utm->parameters[1].uom_code, "9102");
  EXPECT_EQ(utm->parameters[3].value, 500000.0);
}

TEST(Components, IncompleteRowsOfASmallDatabase) {
  auto db = testing::database_of({
      "CREATE TABLE conversion_table (auth_name TEXT, code INTEGER, name TEXT, method_auth_name TEXT, method_code "
      "INTEGER, param1_auth_name TEXT, param1_code INTEGER, param1_value REAL, param1_uom_code INTEGER, "
      "param2_auth_name TEXT, param2_code INTEGER, param2_value REAL, param2_uom_code INTEGER, param3_auth_name "
      "TEXT, param3_code INTEGER, param3_value REAL, param3_uom_code INTEGER, param4_auth_name TEXT, param4_code "
      "INTEGER, param4_value REAL, param4_uom_code INTEGER, param5_auth_name TEXT, param5_code INTEGER, "
      "param5_value REAL, param5_uom_code INTEGER, param6_auth_name TEXT, param6_code INTEGER, param6_value REAL, "
      "param6_uom_code INTEGER, param7_auth_name TEXT, param7_code INTEGER, param7_value REAL, param7_uom_code "
      "INTEGER)",
      "CREATE TABLE conversion_method (auth_name TEXT, code INTEGER, name TEXT)",
      "CREATE TABLE conversion_param (auth_name TEXT, code INTEGER, name TEXT)",
      "INSERT INTO conversion_method VALUES ('EPSG', 9807, 'Transverse Mercator')",
      "INSERT INTO conversion_param VALUES ('EPSG', 8801, 'Latitude of natural origin')",
      "INSERT INTO conversion_param VALUES ('EPSG', 8806, 'False easting')",
      // Slot 2 names no parameter row; slot 3 has no value and no unit.
      "INSERT INTO conversion_table (auth_name, code, name, method_auth_name, method_code, param1_auth_name, "
      "param1_code, param1_value, param1_uom_code, param2_auth_name, param2_code, param2_value, param3_auth_name, "
      "param3_code) VALUES ('EPSG', 1, 'c', 'EPSG', 9807, 'EPSG', 8801, 49, 9102, 'EPSG', 7777, 1, 'EPSG', 8806)",
      "CREATE TABLE vertical_crs (auth_name TEXT, code INTEGER, name TEXT, coordinate_system_auth_name TEXT, "
      "coordinate_system_code INTEGER, datum_auth_name TEXT, datum_code INTEGER)",
      "CREATE TABLE vertical_datum (auth_name TEXT, code INTEGER, name TEXT, ensemble_accuracy REAL)",
      "CREATE TABLE axis (coordinate_system_auth_name TEXT, coordinate_system_code INTEGER, "
      "coordinate_system_order INTEGER, orientation TEXT, uom_auth_name TEXT, uom_code INTEGER)",
      "INSERT INTO vertical_crs VALUES ('EPSG', 1, 'no datum row', 'EPSG', 10, 'EPSG', 99)",
      "INSERT INTO vertical_crs VALUES ('EPSG', 2, 'no axes', 'EPSG', 20, 'EPSG', 99)",
      "INSERT INTO axis VALUES ('EPSG', 10, 1, 'down', 'EPSG', 9002)",
  });
  auto c = query_conversion(*db, "EPSG", "1");
  ASSERT_TRUE(c.ok());
  // Three slots are filled, but 7777 has no row in conversion_param and is dropped, which leaves
  // two. Slot 3 thus moves up to index 1: a position in the list is not a slot number.
  ASSERT_EQ(c->parameters.size(), 2u);
  EXPECT_EQ(c->parameters[0].name, "Latitude of natural origin");
  EXPECT_EQ(c->parameters[1].name, "False easting");
  // A null value reads as 0.0, the same as a stored zero; here the empty unit code is what shows
  // that nothing was stored.
  EXPECT_EQ(c->parameters[1].value, 0.0);
  EXPECT_EQ(c->parameters[1].uom_code, "");
  auto no_datum = query_vertical_crs(*db, "EPSG", "1");
  ASSERT_TRUE(no_datum.ok());
  // Datum 99 has no row, yet the CRS is still found, with an empty datum name; its orientation
  // comes from the axis row.
  EXPECT_EQ(no_datum->datum_name, "");
  EXPECT_EQ(no_datum->orientation, "down");
  // This CRS lacks the same datum row as the first, so the difference is coordinate system 20,
  // which has no axis row. Without an axis the whole record is reported as not found, though its
  // vertical_crs row exists.
  EXPECT_EQ(query_vertical_crs(*db, "EPSG", "2").error().kind(), OpErrorKind::FileNotFoundOrInvalid);
}

}  // namespace
}  // namespace meridra::db
