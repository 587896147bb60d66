/*
 * Looks up records of the CRS database by authority and code and copies their columns into
 * structs. The queries check the two tokens first, then read a row, and a null in a required
 * column ends the look-up with an error. Larger records are put together from smaller queries: a
 * geodetic ensemble fetches its members and its ellipsoid, and the ellipsoid fetches its length
 * unit. Ellipsoid axes come back in metres, whereas prime meridian longitudes and conversion
 * parameters stay in their stored unit, with the unit's code beside them.
 */
#include "db/components.hpp"

#include <algorithm>

#include "db/lookup_steps.hpp"
#include "db/row_texts.hpp"

namespace meridra::db {
namespace {

using engine::OpErrorKind;

// "{select} WHERE auth_name=$1 AND code=$2": the text comparison of the look-ups that match the code as
// written (the column's integer affinity still lets an all-digit text meet an integer code).
BoundSql where_authority_code(std::string_view select, std::string_view authority, std::string_view code) {
  // The select text has to end with its table name, because the WHERE is added straight behind it.
  // The values are bound in the order in which they appear in the text.
  BoundSql sql;
  sql << select << " WHERE auth_name=";
  sql.bind(authority) << " AND code=";
  return sql.bind(code);
}

// Three required texts (the rows of geodetic CRSs, projected CRSs and geodetic datums).
template <class Record>
engine::OpResult<Record> three_texts(const CrsDatabase& db, const BoundSql& sql) {
  // The texts fill the record by position, so the column order of the SQL and the member order of
  // Record have to match. Reordering either one would swap values without a compile error, since
  // all three are strings.
  MERIDRA_TRY(SqlRow row, query_first_row(db, sql));
  MERIDRA_TRY(std::string a, required_text(row, 0));
  MERIDRA_TRY(std::string b, required_text(row, 1));
  MERIDRA_TRY(std::string c, required_text(row, 2));
  return Record{std::move(a), std::move(b), std::move(c)};
}

// Shared by the geodetic and the vertical query. The result has three outcomes: an error, an empty
// optional for a datum that exists but is no ensemble, and a filled record.
engine::OpResult<std::optional<DatumEnsembleRecord>> datum_ensemble(const CrsDatabase& db, std::string_view kind,
                                                                    std::string_view authority,
                                                                    std::string_view code) {
  MERIDRA_CHECK(check_tokens(authority, code));
  // Every kind other than "geodetic" takes the vertical path here. The two row layouts differ: the
  // accuracy is column 3 of a geodetic datum's row and column 1 of a vertical one's.
  const bool geodetic = kind == "geodetic";
  MERIDRA_TRY(SqlRow row, query_first_row(db, geodetic ? geodetic_datum_row_sql(authority, code)
                                                       : vertical_datum_row_sql(authority, code)));
  // A datum without an ensemble accuracy is an ordinary datum, not an ensemble.
  const std::optional<double> accuracy = column_number(row, geodetic ? 3 : 1);
  // Decided before the other columns are looked at, so an ordinary datum costs one query and its
  // remaining columns cannot cause an error.
  if (!accuracy) return std::optional<DatumEnsembleRecord>{};
  DatumEnsembleRecord e;
  std::optional<std::string> name = column_text(row, 0);
  if (!name) return op_error(OpErrorKind::Other);
  e.name = std::move(*name);
  std::optional<std::string> ellipsoid_code;
  // A vertical datum has no ellipsoid, so for that kind the record's ellipsoid is left as
  // constructed. For a geodetic ensemble a missing code is an error.
  if (geodetic) {
    ellipsoid_code = column_text(row, 1);
    if (!ellipsoid_code) return op_error(OpErrorKind::Other);
  }
  MERIDRA_TRY(e.members, query_ensemble_members(db, kind, authority, code));
  if (geodetic) {
    // The ellipsoid's code is looked up under the authority of the datum, so both have to be
    // registered by the same one.
    MERIDRA_TRY(EllipsoidRecord ellipsoid, query_ellipsoid(db, authority, *ellipsoid_code));
    e.ellipsoid = std::move(ellipsoid);
  }
  e.auth_name = std::string(authority);
  e.code = std::string(code);
  e.accuracy = *accuracy;
  return std::optional<DatumEnsembleRecord>(std::move(e));
}

}  // namespace

// Reads an ellipsoid and scales its axes to metres. The record keeps the original unit's key and
// its factor in to_metre, so dividing an axis by to_metre gives back the stored size.
engine::OpResult<EllipsoidRecord> query_ellipsoid(const CrsDatabase& db, std::string_view authority,
                                                  std::string_view code) {
  MERIDRA_CHECK(check_tokens(authority, code));
  MERIDRA_TRY(SqlRow row, query_first_row(db, where_authority_code("SELECT name, semi_major_axis, inv_flattening, "
                                                                   "semi_minor_axis, uom_auth_name, uom_code FROM "
                                                                   "ellipsoid",
                                                                   authority, code)));
  EllipsoidRecord e;
  MERIDRA_TRY(e.name, required_text(row, 0));
  const std::optional<double> a = column_number(row, 1);
  if (!a) return op_error(OpErrorKind::Other);
  // Either of these two may be null, and the record carries whatever the row has. Only the
  // semi-major axis is required.
  e.inv_flattening = column_number(row, 2);
  e.semi_minor_axis = column_number(row, 3);
  // A row without a unit is taken to be in EPSG 9001, the metre.
  e.uom_auth_name = column_text(row, 4).value_or("EPSG");
  e.uom_code = column_text(row, 5).value_or("9001");
  // The factor has to be known before either axis is stored. With a unit of 0.3048 m, a semi-major
  // axis of 20926348 becomes 6378350.8704 m. The inverse flattening is a ratio and is not scaled.
  e.to_metre = length_unit_factor(db, e.uom_auth_name, e.uom_code);
  e.semi_major_axis = *a * e.to_metre;
  if (e.semi_minor_axis) *e.semi_minor_axis *= e.to_metre;
  return e;
}

// Does not report failure: a key that is no token, an unknown unit and a unit of another type all
// give 1.0, which leaves a length as if it were in metres already.
double length_unit_factor(const CrsDatabase& db, std::string_view authority, std::string_view code) {
  if (!is_name_token(authority) || !is_name_token(code)) return 1.0;
  engine::OpResult<UnitOfMeasureRecord> unit = query_unit_of_measure(db, authority, code);
  if (!unit.ok() || unit->type != "length") return 1.0;
  return unit->conv_factor;
}

// Finds the meridian by scanning the whole list. A list that cannot be read gives Other, while a
// list without the code gives FileNotFoundOrInvalid, so a caller can tell the two apart.
engine::OpResult<PrimeMeridianRecord> query_prime_meridian(const CrsDatabase& db, std::string_view authority,
                                                           std::string_view code) {
  MERIDRA_CHECK(check_tokens(authority, code));
  // A dozen rows, read whole once: a search through the key would cost more than the list.
  engine::OpResult<std::shared_ptr<const SqlRows>> rows =
      db.query_list("SELECT auth_name, code, name, longitude, uom_code FROM prime_meridian");
  if (!rows.ok()) return op_error(OpErrorKind::Other);
  // This reference and the iterator taken from it point into the list that rows shares ownership
  // of, so rows has to stay alive until the fields are copied.
  const SqlRows& all = **rows;
  auto match = std::find_if(all.begin(), all.end(), [&](const SqlRow& row) {
    // column_text gives an optional, and an empty one equals no text, so a row with a null key is
    // passed over.
    return column_text(row, 0) == authority && column_text(row, 1) == code;
  });
  if (match == all.end()) return op_error(OpErrorKind::FileNotFoundOrInvalid);
  const SqlRow& row = *match;
  PrimeMeridianRecord pm;
  MERIDRA_TRY(pm.name, required_text(row, 2));
  const std::optional<double> longitude = column_number(row, 3);
  std::optional<std::string> unit = column_text(row, 4);
  if (!longitude || !unit) return op_error(OpErrorKind::Other);
  // The longitude is not converted here. It may be packed sexagesimal, so it means nothing without
  // uom_code; angle_to_degrees takes the two together.
  pm.longitude = *longitude;
  pm.uom_code = std::move(*unit);
  return pm;
}

engine::OpResult<GeodeticCrsRecord> query_geodetic_crs(const CrsDatabase& db, std::string_view authority,
                                                       std::string_view code) {
  MERIDRA_CHECK(check_tokens(authority, code));
  return three_texts<GeodeticCrsRecord>(db, geodetic_crs_row_sql(authority, code));
}

engine::OpResult<ProjectedCrsRecord> query_projected_crs(const CrsDatabase& db, std::string_view authority,
                                                         std::string_view code) {
  MERIDRA_CHECK(check_tokens(authority, code));
  return three_texts<ProjectedCrsRecord>(db, projected_crs_row_sql(authority, code));
}

engine::OpResult<GeodeticDatumRecord> query_geodetic_datum(const CrsDatabase& db, std::string_view authority,
                                                           std::string_view code) {
  MERIDRA_CHECK(check_tokens(authority, code));
  return three_texts<GeodeticDatumRecord>(db, geodetic_datum_row_sql(authority, code));
}

// Returns a unit of whatever type the row states. A caller that needs an angle or a length has to
// compare the type itself, as length_unit_factor does.
engine::OpResult<UnitOfMeasureRecord> query_unit_of_measure(const CrsDatabase& db, std::string_view authority,
                                                            std::string_view code) {
  MERIDRA_CHECK(check_tokens(authority, code));
  MERIDRA_TRY(SqlRow row, query_first_row(db, where_authority_code("SELECT name, type, conv_factor FROM "
                                                                   "unit_of_measure",
                                                                   authority, code)));
  UnitOfMeasureRecord unit;
  MERIDRA_TRY(unit.name, required_text(row, 0));
  MERIDRA_TRY(unit.type, required_text(row, 1));
  const std::optional<double> factor = column_number(row, 2);
  // Only a missing factor is an error. Zero or a negative number is passed on, so a caller that
  // divides by the factor has to test it first.
  if (!factor) return op_error(OpErrorKind::Other);
  unit.conv_factor = *factor;
  return unit;
}

// Lists the datums that make up an ensemble, in the order of their sequence column. A datum
// without members gives an empty list, not an error.
engine::OpResult<std::vector<EnsembleMemberRecord>> query_ensemble_members(const CrsDatabase& db,
                                                                           std::string_view kind,
                                                                           std::string_view authority,
                                                                           std::string_view code) {
  MERIDRA_CHECK(check_tokens(authority, code));
  // The kind becomes part of two table names, and SQL cannot bind a table name as a value. It
  // therefore has to be a word the schema has such tables for, like "geodetic" or "vertical".
  const std::string k(kind);
  BoundSql sql;
  // The join takes each member's name from the datum table. As an inner join it also drops a
  // member that has no datum row there.
  sql << "SELECT m.member_auth_name, m.member_code, g.name FROM " << k << "_datum_ensemble_member m JOIN " << k
      << "_datum g ON g.auth_name = m.member_auth_name AND g.code = m.member_code WHERE m.ensemble_auth_name=";
  sql.bind(authority) << " AND m.ensemble_code=";
  sql.bind(code) << " ORDER BY m.sequence";
  engine::OpResult<SqlRows> rows = db.query(sql);
  if (!rows.ok()) return op_error(OpErrorKind::Other);
  std::vector<EnsembleMemberRecord> members;
  for (const SqlRow& row : *rows) {
    EnsembleMemberRecord m;
    // One null column fails the whole list, so a caller does not get an ensemble with a member
    // silently left out for that reason.
    MERIDRA_TRY(m.member_auth_name, required_text(row, 0));
    MERIDRA_TRY(m.member_code, required_text(row, 1));
    MERIDRA_TRY(m.name, required_text(row, 2));
    members.push_back(std::move(m));
  }
  return members;
}

engine::OpResult<std::optional<DatumEnsembleRecord>> query_geodetic_datum_ensemble(const CrsDatabase& db,
                                                                                   std::string_view authority,
                                                                                   std::string_view code) {
  return datum_ensemble(db, "geodetic", authority, code);
}

engine::OpResult<std::optional<DatumEnsembleRecord>> query_vertical_datum_ensemble(const CrsDatabase& db,
                                                                                   std::string_view authority,
                                                                                   std::string_view code) {
  return datum_ensemble(db, "vertical", authority, code);
}

// Combines three look-ups: the CRS's own row, its datum's name and the axis of its coordinate
// system. The datum's name may be missing, but the axis may not, because the unit of the heights
// comes from it.
engine::OpResult<VerticalCrsRecord> query_vertical_crs(const CrsDatabase& db, std::string_view authority,
                                                       std::string_view code) {
  MERIDRA_CHECK(check_tokens(authority, code));
  MERIDRA_TRY(SqlRow row, query_first_row(db, authority_code_rows_sql("name, coordinate_system_auth_name, "
                                                                      "coordinate_system_code, datum_auth_name, "
                                                                      "datum_code",
                                                                      "vertical_crs", authority, code)));
  VerticalCrsRecord v;
  MERIDRA_TRY(v.name, required_text(row, 0));
  MERIDRA_TRY(std::string cs_authority, required_text(row, 1));
  MERIDRA_TRY(std::string cs_code, required_text(row, 2));
  MERIDRA_TRY(std::string datum_authority, required_text(row, 3));
  MERIDRA_TRY(v.datum_code, required_text(row, 4));
  // A datum that cannot be looked up leaves datum_name without a value from the database, and the
  // CRS is still returned.
  if (is_name_token(datum_authority) && is_name_token(v.datum_code)) {
    engine::OpResult<SqlRows> names =
        db.query(vertical_datum_row_sql(datum_authority, v.datum_code));
    if (names.ok() && !names->empty()) v.datum_name = column_text(names->front(), 0).value_or("");
  }
  // These keys come from a row and not from the caller, so they are checked before the next query
  // is built from them.
  if (!is_name_token(cs_authority) || !is_name_token(cs_code)) return op_error(OpErrorKind::Other);
  // Only the first axis row is used, which is enough for a vertical system with its single axis.
  MERIDRA_TRY(SqlRow axis, query_first_row(db, axis_rows_sql("uom_auth_name, uom_code, orientation", cs_authority,
                                                              cs_code)));
  MERIDRA_TRY(v.uom_auth_name, required_text(axis, 0));
  MERIDRA_TRY(v.uom_code, required_text(axis, 1));
  v.orientation = column_text(axis, 2).value_or("");
  return v;
}

// Returns only the keys of the horizontal and the vertical part. Neither is looked up here, so
// success does not show that the two CRSs exist.
engine::OpResult<CompoundCrsRecord> query_compound_crs(const CrsDatabase& db, std::string_view authority,
                                                       std::string_view code) {
  MERIDRA_CHECK(check_tokens(authority, code));
  MERIDRA_TRY(SqlRow row, query_first_row(db, authority_code_rows_sql("name, horiz_crs_auth_name, horiz_crs_code, "
                                                                      "vertical_crs_auth_name, vertical_crs_code",
                                                                      "compound_crs", authority, code)));
  CompoundCrsRecord c;
  MERIDRA_TRY(c.name, required_text(row, 0));
  MERIDRA_TRY(c.horiz_crs_auth_name, required_text(row, 1));
  MERIDRA_TRY(c.horiz_crs_code, required_text(row, 2));
  MERIDRA_TRY(c.vertical_crs_auth_name, required_text(row, 3));
  MERIDRA_TRY(c.vertical_crs_code, required_text(row, 4));
  return c;
}

// Reads a conversion with its method's name and its named parameters. The row is wide: 3 leading
// columns and 7 parameter slots of 4 columns each, 31 in all.
engine::OpResult<ConversionRecord> query_conversion(const CrsDatabase& db, std::string_view authority,
                                                    std::string_view code) {
  MERIDRA_CHECK(check_tokens(authority, code));
  std::string sql = "SELECT name, method_auth_name, method_code";
  // The order of the four columns within a slot is what the offsets from base rely on further
  // down: authority, code, value, unit. Change both places together.
  for (int i = 1; i <= 7; ++i) {
    const std::string p = "param" + std::to_string(i);
    sql += ", " + p + "_auth_name, " + p + "_code, " + p + "_value, " + p + "_uom_code";
  }
  sql += " FROM conversion_table";
  MERIDRA_TRY(SqlRow row, query_first_row(db, where_authority_code(sql, authority, code)));
  ConversionRecord conversion;
  MERIDRA_TRY(conversion.name, required_text(row, 0));
  MERIDRA_TRY(std::string method_authority, required_text(row, 1));
  MERIDRA_TRY(std::string method_code, required_text(row, 2));
  // The method's key comes from the row just read, so it is checked like a caller's key before it
  // is used. A conversion whose method has no valid key or name fails as a whole.
  MERIDRA_CHECK(check_tokens(method_authority, method_code));
  MERIDRA_TRY(SqlRow method, query_first_row(db, where_authority_code("SELECT name FROM conversion_method",
                                                                     method_authority, method_code)));
  MERIDRA_TRY(conversion.method_name, required_text(method, 0));
  for (std::size_t slot = 1; slot <= 7; ++slot) {
    // Slots count from 1 and start behind the three leading columns: slot 1 has base 3 and fills
    // columns 3 to 6, slot 7 has base 27 and ends at column 30.
    const std::size_t base = 4 * slot - 1;
    const std::optional<std::string> parameter_code = column_text(row, base + 1);
    const std::optional<std::string> parameter_authority = column_text(row, base);
    // An unused slot has null keys. It is skipped without ending the loop, so a gap does not hide
    // the slots behind it; the resulting list is dense, and an index in it need not match the slot
    // number.
    if (!parameter_code || !parameter_authority || !is_name_token(*parameter_authority) ||
        !is_name_token(*parameter_code)) {
      continue;
    }
    engine::OpResult<SqlRows> names =
        db.query(where_authority_code("SELECT name FROM conversion_param", *parameter_authority, *parameter_code));
    // A query that fails is an error, whereas a parameter whose key has no name is only left out
    // of the list.
    if (!names.ok()) return op_error(OpErrorKind::Other);
    std::optional<std::string> name = names->empty() ? std::nullopt : column_text(names->front(), 0);
    if (!name) continue;
    // A null value is stored as 0 and a null unit as an empty text, so an empty uom_code means
    // that the row gave no unit. The value is not converted here.
    conversion.parameters.push_back({std::move(*name), column_number(row, base + 2).value_or(0.0),
                                     column_text(row, base + 3).value_or("")});
  }
  return conversion;
}

}  // namespace meridra::db
