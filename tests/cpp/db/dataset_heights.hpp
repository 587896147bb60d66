// The EPSG methods that change heights by an interpolated value, each with its formula as the dataset
// states it, and the vertical axes of the dataset's vertical CRSs (up or down, and their unit): what the
// height tests compute their expected values from, read from the dataset itself.
#pragma once

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dataset_grid_operations.hpp"
#include "db/sql_rows.hpp"
#include "epsg_dataset.hpp"
#include "synthetic_grids.hpp"

namespace meridra::db::testing {

enum class Formula {
  GeoidHeight,          // H = h - N
  GeoidHeightInFeet,    // H = h / 0.3048 - N, H and N in feet of 0.3048 m
  Depth,                // D = zeta - h
  AddedOffset,          // H2 = H1 + A
  SubtractedDifference, // H2 = H1 - A
  Refused,              // a velocity times an epoch difference, or offsets from a TIN: no grid formula
};

// Every EPSG method that changes heights by an interpolated value, by code, with its formula.
inline const std::map<int, Formula>& height_formulas() {
  static const std::map<int, Formula> table = [] {
    std::map<int, Formula> t;
    for (int code : {1025, 1030, 1045, 1047, 1048, 1059, 1060, 1072, 1073, 1081, 1082, 1083, 1088, 1089, 1090, 1092,
                     1093, 1094, 1095, 1096, 1097, 1098, 1099, 1100, 1103, 1105, 1106, 1117, 1118, 1123, 1124, 1131,
                     1134, 1135, 1136, 1155, 1158, 9635, 9661, 9662, 9663, 9664, 9665}) {
      t[code] = Formula::GeoidHeight;
    }
    for (int code : {1050, 1091}) t[code] = Formula::GeoidHeightInFeet;
    for (int code : {1109, 1110, 1115, 1116, 1121, 1122, 1127, 1128, 1156, 1157}) t[code] = Formula::Depth;
    for (int code : {1071, 1080, 1084, 1085, 1101, 1112, 1129, 1154, 1162, 9658}) t[code] = Formula::AddedOffset;
    t[1126] = Formula::SubtractedDifference;
    for (int code : {1113, 1137}) t[code] = Formula::Refused;
    return t;
  }();
  return table;
}

// The value of a height of `h` metres (up) in the target's terms, metres up, given the grid's value `a`:
// the formula as written, then turned to metres up (a depth counts down; the feet of the Cayman Islands'
// heights are 0.3048 m).
inline double forward_metres_up(Formula f, double h, double a) {
  switch (f) {
    case Formula::GeoidHeight:
      return h - a;
    case Formula::GeoidHeightInFeet:
      return (h / 0.3048 - a) * 0.3048;
    case Formula::Depth:
      return -(a - h);
    case Formula::AddedOffset:
      return h + a;
    case Formula::SubtractedDifference:
      return h - a;
    case Formula::Refused:
      break;
  }
  return NAN;
}

// The file an operation's grid is published as, where the grid layer reads that layout: the NGS binary
// geoid grids (the GEOID models' ".bin" files, also named by EPSG's gtx method for GEOID03), in both byte
// orders by turns; GTX under every other name, as a grid is read by its content, not by its name. Every
// node `lift` metres higher (a multiple of 1/8 m).
inline std::vector<std::uint8_t> published_grid(const DatasetGridOperation& op, const std::string& file,
                                                double lift = 0) {
  const bool ngs = op.method == 1134 || op.method == 1135 || (op.method == 9665 && file.ends_with(".bin"));
  if (!ngs) return world_gtx(lift);
  return world_ngs_bin(std::stoi(op.code) % 2 == 0, lift);
}

// The vertical axis of a vertical CRS as the dataset gives it: down or up, and its unit in metres.
struct HeightAxis {
  bool down = false;
  double metres = 1.0;
};

inline std::optional<HeightAxis> dataset_height_axis(const std::string& crs_code) {
  const SqlRows rows = dataset_rows(
      "SELECT a.coord_axis_orientation, u.factor_b / u.factor_c FROM epsg_coordinatereferencesystem c JOIN "
      "epsg_coordinateaxis a ON a.coord_sys_code = c.coord_sys_code JOIN epsg_unitofmeasure u ON u.uom_code = "
      "a.uom_code WHERE c.coord_ref_sys_kind = 'vertical' AND c.coord_ref_sys_code = " + crs_code);
  if (rows.size() != 1) return std::nullopt;
  return HeightAxis{column_text(rows[0], 0).value_or("") == "down", column_number(rows[0], 1).value_or(NAN)};
}

// Metres up per unit of a vertical CRS's axis (negative for a depth); NaN for a code of no vertical CRS.
inline double metres_up_per_unit(const std::string& crs_code) {
  const std::optional<HeightAxis> axis = dataset_height_axis(crs_code);
  if (!axis.has_value()) return NAN;
  return axis->down ? -axis->metres : axis->metres;
}

// A CRS's own value of a height of `metres` metres up: itself for a geographic CRS.
inline double own_value(const std::optional<HeightAxis>& axis, double metres) {
  if (!axis.has_value()) return metres;
  return (axis->down ? -metres : metres) / axis->metres;
}

// The geoid and hydroid records: those that turn an ellipsoidal height into another by a grid.
inline std::vector<DatasetGridOperation> geoid_records() {
  std::string codes;
  for (const auto& [code, formula] : height_formulas()) {
    if (formula == Formula::GeoidHeight || formula == Formula::GeoidHeightInFeet || formula == Formula::Depth) {
      codes += (codes.empty() ? "" : ",") + std::to_string(code);
    }
  }
  return dataset_grid_operations(codes);
}

// The vertical CRS a record gives heights in: its target, or its compound target's vertical component.
inline std::string vertical_of(const std::string& target) {
  const SqlRows rows = dataset_rows(
      "SELECT coord_ref_sys_kind, cmpd_vertcrs_code FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code = " +
      target);
  if (rows.empty() || column_text(rows[0], 0).value_or("") != "compound") return target;
  return column_text(rows[0], 1).value_or(target);
}

// A grid directory with a grid under every file name the dataset's height records give (a method of
// height_formulas that is not refused), each a distinct field: the world grid with a lift of its own
// (multiples of 1/8 m, up to 12.5 m), so that a height passed through, read from no model or from another
// model, shows.
class DatasetHeightGrids : public GridDirectory {
 protected:
  // The number of files written.
  std::size_t write_grids() {
    std::string methods;
    for (const auto& [method, formula] : height_formulas()) {
      if (formula != Formula::Refused) methods += (methods.empty() ? "" : ",") + std::to_string(method);
    }
    std::map<std::string, double> lifts;
    for (const DatasetGridOperation& op : dataset_grid_operations(methods)) {
      for (const std::string& file : op.files) {
        if (lifts.contains(file)) continue;
        const double lift = static_cast<double>(lifts.size() % 101) / 8.0;
        lifts[file] = lift;
        write(file, published_grid(op, file, lift));
      }
    }
    return lifts.size();
  }
};

}  // namespace meridra::db::testing
