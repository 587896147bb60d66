/*
 * Builds the SELECT statements for single CRS tables, each as a text together with the values
 * bound to it. Most go through one helper that binds the authority as $1 and the code as $2, while
 * the EPSG-only ones write the authority into the text and bind just the code. Column and table
 * names are pasted in as they are, so they must come from the program and never from input.
 */
#include "db/row_texts.hpp"

#include <string>

#include "db/sql_rows.hpp"

namespace meridra::db {
namespace {

// "{head}{authority_column}=$1 AND " and the comparison of the code column with the code.
BoundSql keyed_rows_sql(const std::string& head, std::string_view authority_column, std::string_view authority,
                        std::string_view code_column, std::string_view code) {
  BoundSql sql;
  // The head has to end in "WHERE " or "AND ", since the comparison follows it directly.
  sql << head << authority_column << "=";
  sql.bind(authority) << " AND ";
  // Bound after the authority, because parameters are numbered in the order they are added. The
  // code "4326" gives "code=CAST($2 AS INTEGER)", one with a letter "code=$2".
  sql.code_equals(code_column, code);
  return sql;
}

}  // namespace

BoundSql authority_code_rows_sql(std::string_view columns, std::string_view table, std::string_view authority,
                                 std::string_view code) {
  return keyed_rows_sql("SELECT " + std::string(columns) + " FROM " + std::string(table) + " WHERE ", "auth_name",
                        authority, "code", code);
}

BoundSql usage_rows_sql(std::string_view columns, std::string_view table, std::string_view authority,
                        std::string_view code) {
  // The table name is a quoted literal here, not a bound value, so the authority is still $1.
  return keyed_rows_sql("SELECT " + std::string(columns) + " FROM usage WHERE object_table_name='" +
                            std::string(table) + "' AND ",
                        "object_auth_name", authority, "object_code", code);
}

BoundSql current_epsg_row_sql(std::string_view columns, std::string_view table, std::string_view code) {
  BoundSql sql;
  sql << "SELECT " << columns << " FROM " << table << " WHERE auth_name='EPSG' AND ";
  // The code is the only value bound, so it is $1.
  sql.code_equals("code", code) << " AND deprecated=0";
  return sql;
}

BoundSql step_rows_sql(std::string_view columns, std::string_view operation_code) {
  BoundSql sql;
  sql << "SELECT " << columns << " FROM concatenated_operation_step WHERE operation_auth_name='EPSG' AND ";
  // Steps are sorted by number because the rows would otherwise have no promised order.
  sql.code_equals("operation_code", operation_code) << " ORDER BY step_number ASC";
  return sql;
}

BoundSql geodetic_crs_row_sql(std::string_view authority, std::string_view code) {
  // Readers take columns by position, so a new one belongs at the end of the list.
  return authority_code_rows_sql("name, type, datum_code", "geodetic_crs", authority, code);
}

BoundSql projected_crs_row_sql(std::string_view authority, std::string_view code) {
  return authority_code_rows_sql(
      "name, geodetic_crs_code, conversion_code, coordinate_system_auth_name, coordinate_system_code", "projected_crs",
      authority, code);
}

BoundSql geodetic_datum_row_sql(std::string_view authority, std::string_view code) {
  return authority_code_rows_sql("name, ellipsoid_code, prime_meridian_code, ensemble_accuracy", "geodetic_datum",
                                 authority, code);
}

BoundSql vertical_datum_row_sql(std::string_view authority, std::string_view code) {
  return authority_code_rows_sql("name, ensemble_accuracy", "vertical_datum", authority, code);
}

BoundSql axis_rows_sql(std::string_view columns, std::string_view cs_authority, std::string_view cs_code) {
  BoundSql sql = keyed_rows_sql("SELECT " + std::string(columns) + " FROM axis WHERE ", "coordinate_system_auth_name",
                                cs_authority, "coordinate_system_code", cs_code);
  // Added after the helper's text, which ends with the code comparison, so the ordering closes the
  // statement.
  sql << " ORDER BY coordinate_system_order ASC";
  return sql;
}

}  // namespace meridra::db
