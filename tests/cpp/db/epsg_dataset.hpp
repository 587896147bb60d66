// The EPSG dataset itself (data/epsg/epsg.sqlite), opened once per test binary and read with our own
// engine: tests take their expected values' parameters, units, ellipsoids and extents from it, never from
// the CRS database built from it or the records read from that.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/crs_database_handle.hpp"
#include "db/sql_rows.hpp"
#include "sql/compat/compat_connection.hpp"
#include "sql/core/api/database.hpp"

namespace meridra::db::testing {

inline CrsDatabase& epsg_dataset() {
  static std::unique_ptr<CrsDatabase> database = [] {
    std::ifstream in(MERIDRA_EPSG_SOURCE, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto opened = quorl::Database::open_from_memory(bytes);
    MERIDRA_INVARIANT(opened.ok(), "the EPSG dataset opens");
    auto connection = strellum::connect(*opened);
    MERIDRA_INVARIANT(connection.ok(), "the EPSG dataset connects");
    return CrsDatabase::on_connection(strellum::CompatConnection("<epsg>", std::move(*connection)));
  }();
  return *database;
}

inline SqlRows dataset_rows(const std::string& sql) {
  auto rows = epsg_dataset().query(sql);
  EXPECT_TRUE(rows.ok()) << sql;
  return rows.ok() ? *rows : SqlRows{};
}

// What an axis of a coordinate system of the dataset means: its direction and the size of its unit in SI
// units (metres, radians; a unit without a size, such as sexagesimal DMS, stands by its code).
struct DatasetAxis {
  std::string orientation;
  double size = NAN;
  std::string unit;
  bool operator==(const DatasetAxis& o) const {
    if (orientation != o.orientation) return false;
    if (std::isnan(size) || std::isnan(o.size)) return unit == o.unit;
    return std::fabs(size - o.size) <= 1e-12 * std::fabs(size);
  }
};

// The axes of a coordinate system, in their order.
inline std::vector<DatasetAxis> dataset_axes(const std::string& cs_code) {
  std::vector<DatasetAxis> out;
  for (const SqlRow& row : dataset_rows(
           "SELECT lower(a.coord_axis_orientation), u.factor_b / u.factor_c, a.uom_code FROM epsg_coordinateaxis a "
           "JOIN epsg_unitofmeasure u ON u.uom_code = a.uom_code WHERE a.coord_sys_code = " + cs_code +
           " ORDER BY a.coord_axis_order")) {
    out.push_back({column_text(row, 0).value_or(""), column_number(row, 1).value_or(NAN),
                   column_text(row, 2).value_or("")});
  }
  return out;
}

// The semi-major axis (metres) and the first eccentricity squared.
struct DatasetEllipsoid {
  double a = NAN, e2 = NAN;
};

// A CRS's ellipsoid: its datum's, or for a datum ensemble its first member's.
inline DatasetEllipsoid dataset_ellipsoid(const std::string& crs_code) {
  const SqlRows datum = dataset_rows("SELECT datum_code FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code=" +
                                     crs_code);
  if (datum.empty()) return {};
  std::string code = column_text(datum[0], 0).value_or("0");
  const SqlRows member = dataset_rows("SELECT datum_code FROM epsg_datumensemblemember WHERE datum_ensemble_code=" +
                                      code + " ORDER BY datum_sequence LIMIT 1");
  if (!member.empty()) code = column_text(member[0], 0).value_or("0");
  const SqlRows e = dataset_rows(
      "SELECT e.semi_major_axis * u.factor_b / u.factor_c, e.inv_flattening, e.semi_minor_axis * u.factor_b / "
      "u.factor_c FROM epsg_datum d JOIN epsg_ellipsoid e ON e.ellipsoid_code=d.ellipsoid_code JOIN "
      "epsg_unitofmeasure u ON u.uom_code=e.uom_code WHERE d.datum_code=" + code);
  if (e.empty()) return {};
  const double a = column_number(e[0], 0).value_or(NAN);
  const std::optional<double> rf = column_number(e[0], 1);
  const double f = rf.has_value() ? 1 / *rf : 1 - column_number(e[0], 2).value_or(NAN) / a;
  return DatasetEllipsoid{a, f * (2 - f)};
}

}  // namespace meridra::db::testing
