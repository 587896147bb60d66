// The area of use of a CRS by its code: the extent its first usage row names, without preference
// between usage rows.
#include "db/crs_database_handle.hpp"
#include "db/lookup_steps.hpp"
#include "db/row_texts.hpp"

namespace meridra::db {

// Works in two steps: a usage row gives the key of an extent, and the extent's row gives the
// bounds. An empty optional means that no complete area is recorded; a failed read of the extent
// itself is an error.
engine::OpResult<std::optional<AreaOfUse>> CrsDatabase::area_of_use(std::string_view authority,
                                                                    std::string_view code) const {
  MERIDRA_CHECK(check_tokens(authority, code));
  std::optional<std::string> extent_authority, extent_code;
  // The code may belong to any of these kinds of CRS, so the tables are tried in turn until one
  // row names a whole extent key. A failed query here counts as a table without the code.
  for (const char* table : {"geodetic_crs", "projected_crs", "vertical_crs", "compound_crs"}) {
    engine::OpResult<SqlRows> rows =
        query(usage_rows_sql("extent_auth_name, extent_code", table, authority, code) << " LIMIT 1");
    if (!rows.ok() || rows->empty()) continue;
    extent_authority = column_text(rows->front(), 0);
    extent_code = column_text(rows->front(), 1);
    if (extent_authority && extent_code) break;
  }
  // Also catches a key of which only one half was found.
  if (!extent_authority || !extent_code || !is_name_token(*extent_authority) || !is_name_token(*extent_code)) {
    return std::optional<AreaOfUse>{};
  }
  engine::OpResult<SqlRows> rows = query(authority_code_rows_sql(
      "code, name, south_lat, north_lat, west_lon, east_lon", "extent", *extent_authority, *extent_code));
  if (!rows.ok()) return op_error(engine::OpErrorKind::Other);
  if (rows->empty()) return std::optional<AreaOfUse>{};
  const SqlRow& row = rows->front();
  std::optional<std::string> extent = column_text(row, 0);
  const std::optional<double> south = column_number(row, 2), north = column_number(row, 3),
                              west = column_number(row, 4), east = column_number(row, 5);
  // The extent's code and all four bounds are required, while a missing name only becomes an empty
  // text.
  if (!extent || !south || !north || !west || !east) return std::optional<AreaOfUse>{};
  return std::optional<AreaOfUse>(
      AreaOfUse{std::move(*extent), column_text(row, 1).value_or(""), *south, *north, *west, *east});
}

}  // namespace meridra::db
