// The grid transformations of the EPSG dataset itself, for the tests that run every operation of a grid
// method: each current (not deprecated) one with its grid files and the middle of its area of use.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "db/sql_rows.hpp"
#include "db_fixture.hpp"
#include "epsg_dataset.hpp"

namespace meridra::db::testing {

struct DatasetGridOperation {
  std::string code, name, source, target;
  int method = 0;
  std::vector<std::string> files;
  double lon = 0, lat = 0;  // the middle of its area of use
};

// The operations of the methods whose codes `methods` lists (comma-separated), in code order, but those
// whose grid the dataset names by a web address and those that name no file.
inline std::vector<DatasetGridOperation> dataset_grid_operations(const std::string& methods) {
  std::vector<DatasetGridOperation> out;
  for (const SqlRow& row : dataset_rows(
           "SELECT o.coord_op_code, o.coord_op_name, o.source_crs_code, o.target_crs_code, o.coord_op_method_code, "
           "e.bbox_west_bound_lon, e.bbox_south_bound_lat, e.bbox_east_bound_lon, e.bbox_north_bound_lat FROM "
           "epsg_coordoperation o JOIN epsg_usage u ON u.object_table_name = 'epsg_coordoperation' AND "
           "u.object_code = o.coord_op_code JOIN epsg_extent e ON e.extent_code = u.extent_code WHERE "
           "o.deprecated = 0 AND o.coord_op_type = 'transformation' AND o.coord_op_method_code IN (" + methods +
           ") ORDER BY o.coord_op_code")) {
    DatasetGridOperation op{column_text(row, 0).value_or(""), column_text(row, 1).value_or(""),
                            column_text(row, 2).value_or(""), column_text(row, 3).value_or(""),
                            static_cast<int>(column_number(row, 4).value_or(0)), {}};
    if (!out.empty() && out.back().code == op.code) continue;  // a second usage
    const double west = column_number(row, 5).value_or(0), south = column_number(row, 6).value_or(0);
    double east = column_number(row, 7).value_or(0);
    const double north = column_number(row, 8).value_or(0);
    if (east < west) east += 360;
    op.lon = (west + east) / 2;
    if (op.lon > 180) op.lon -= 360;
    op.lat = (south + north) / 2;
    bool on_search_path = true;
    for (const SqlRow& file : dataset_rows("SELECT param_value_file_ref FROM epsg_coordoperationparamvalue WHERE "
                                           "coord_op_code = " + op.code + " AND param_value_file_ref <> ''")) {
      const std::string name = column_text(file, 0).value_or("");
      // A file named by its address on the web has no name on the grid search path.
      on_search_path = on_search_path && name.find('/') == std::string::npos;
      op.files.push_back(name);
    }
    // Without a file the geoid height is one number (Saba): no grid.
    if (on_search_path && !op.files.empty()) out.push_back(std::move(op));
  }
  return out;
}

// Every method of the grid transformations of the embedded database, by name, with its code in the dataset
// (0 where the dataset has no method of that name, or more than one).
inline std::map<std::string, int> database_grid_methods() {
  std::map<std::string, int> out;
  auto names = embedded().query("SELECT DISTINCT method_name FROM grid_transformation");
  EXPECT_TRUE(names.ok());
  if (!names.ok()) return out;
  for (const SqlRow& row : *names) {
    const std::string name = column_text(row, 0).value_or("");
    const SqlRows method = dataset_rows(
        "SELECT coord_op_method_code FROM epsg_coordoperationmethod WHERE coord_op_method_name = '" + name + "'");
    out[name] = method.size() == 1 ? static_cast<int>(column_number(method[0], 0).value_or(0)) : 0;
  }
  return out;
}

}  // namespace meridra::db::testing
