/*
 * Names the files that stand for published grids and writes the PROJ text of the three geographic
 * offset methods. resolve_transformation_grids calls query_grid_alternative for each grid name and
 * gathers names and direction for the text of a grid shift. Failed queries are not reported: the
 * published name stays in use.
 */
#include "db/transformation_text.hpp"

#include "common/ascii_case.hpp"
#include "common/numbers.hpp"
#include "db/angles.hpp"
#include "db/sql_rows.hpp"

namespace meridra::db {
namespace {

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

}  // namespace

GridAlternative query_grid_alternative(const CrsDatabase& db, std::string_view name) {
  GridAlternative out{std::string(name), false};
  if (name.empty() || common::to_ascii_lower(name) == "null") return out;
  // A name is looked up as the original grid name first, then as an old PROJ name, each through its index.
  auto named = [&](std::string_view column) {
    BoundSql sql;
    sql << "SELECT proj_grid_name, inverse_direction FROM grid_alternatives WHERE " << column << "=";
    sql.bind(name) << " LIMIT 1";
    return db.query_kept(sql);
  };
  engine::OpResult<SqlRows> rows = named("original_grid_name");
  // Asked only when the first query succeeded without a row; after a failure the published name is
  // kept.
  if (rows.ok() && rows->empty()) rows = named("old_proj_grid_name");
  if (!rows.ok() || rows->empty()) return out;
  const SqlRow& row = rows->front();
  // A row with an empty file name leaves the published name in place, but its direction is still
  // read.
  if (std::optional<std::string> file = column_text(row, 0); file && !file->empty()) out.name = std::move(*file);
  const std::optional<double> inverse = column_number(row, 1);
  out.inverse = inverse && *inverse != 0.0;
  return out;
}

ResolvedGrids resolve_transformation_grids(const CrsDatabase& db, std::string_view method_name,
                                           std::string_view grid_name, const std::optional<std::string>& grid2_name) {
  const bool nadcon = contains(common::to_ascii_lower(method_name), "nadcon");
  ResolvedGrids out;
  if (!grid_name.empty()) {
    GridAlternative first = query_grid_alternative(db, grid_name);
    out.inverse = first.inverse;
    // Compared before the name is moved away below. An alternative of the same name does not count
    // as a replacement, so a NADCON method then keeps its second file.
    const bool replaced = first.name != grid_name;
    out.names.push_back(std::move(first.name));
    if (nadcon && replaced) {
      out.one_file_for_set = true;
      return out;
    }
  }
  if (grid2_name && !grid2_name->empty()) out.names.push_back(query_grid_alternative(db, *grid2_name).name);
  return out;
}

std::string geographic_offset_proj_string(const CrsDatabase& db, std::string_view method_authority,
                                          std::string_view method_code, const OffsetParameter& p1,
                                          const OffsetParameter& p2, const OffsetParameter& p3) {
  if (method_authority != "EPSG") return "";
  auto arcseconds = [&](const OffsetParameter& p) {
    // geogoffset takes dlat and dlon in arc-seconds, while dh is in metres, hence the separate
    // length conversion for 9660.
    return common::format_shortest(angle_to_arcseconds(db, p.value, p.unit_code));
  };
  // The single parameter of 9601 is a longitude, so it goes to dlon; in the other two methods
  // latitude comes first.
  if (method_code == "9601") return "+proj=geogoffset +dlat=0 +dlon=" + arcseconds(p1);
  if (method_code == "9619") return "+proj=geogoffset +dlat=" + arcseconds(p1) + " +dlon=" + arcseconds(p2);
  if (method_code == "9660") {
    return "+proj=geogoffset +dlat=" + arcseconds(p1) + " +dlon=" + arcseconds(p2) +
           " +dh=" + common::format_shortest(length_to_metres(db, p3.value, p3.unit_code));
  }
  return "";
}

}  // namespace meridra::db
