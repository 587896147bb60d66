#include "db/row_texts.hpp"

#include "db/sql_rows.hpp"

namespace meridra::db {
namespace {

std::string row_sql(std::string_view columns, std::string_view table, std::string_view authority,
                    std::string_view code) {
  std::string sql = "SELECT ";
  sql += columns;
  sql += " FROM ";
  sql += table;
  sql += " WHERE auth_name='";
  sql += authority;
  sql += "' AND ";
  sql += code_predicate("code", code);
  return sql;
}

}  // namespace

std::string geodetic_crs_row_sql(std::string_view authority, std::string_view code) {
  return row_sql("name, type, datum_code", "geodetic_crs", authority, code);
}

std::string projected_crs_row_sql(std::string_view authority, std::string_view code) {
  return row_sql("name, geodetic_crs_code, conversion_code, coordinate_system_auth_name, coordinate_system_code",
                 "projected_crs", authority, code);
}

std::string geodetic_datum_row_sql(std::string_view authority, std::string_view code) {
  return row_sql("name, ellipsoid_code, prime_meridian_code, ensemble_accuracy", "geodetic_datum", authority, code);
}

std::string vertical_datum_row_sql(std::string_view authority, std::string_view code) {
  return row_sql("name, ensemble_accuracy", "vertical_datum", authority, code);
}

}  // namespace meridra::db
