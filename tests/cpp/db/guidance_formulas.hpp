// The formulas of IOGP Guidance Note 7-2 that the height tests compute their expected positions with:
// geodetic to geocentric coordinates and back, and the coordinate frame rotation (EPSG method 9607) and
// position vector transformation (9606) with a record's parameters read from the EPSG dataset itself.
#pragma once

#include <array>
#include <cmath>
#include <string>

#include "db/sql_rows.hpp"
#include "epsg_dataset.hpp"

namespace meridra::db::testing {

using Xyz = std::array<double, 3>;

inline constexpr double kRadiansPerDegree = 0.017453292519943295;

// Geodetic (radians, metres) to geocentric coordinates.
inline Xyz geocentric(const DatasetEllipsoid& e, double lon, double lat, double h) {
  const double n = e.a / std::sqrt(1 - e.e2 * std::sin(lat) * std::sin(lat));
  return {(n + h) * std::cos(lat) * std::cos(lon), (n + h) * std::cos(lat) * std::sin(lon),
          (n * (1 - e.e2) + h) * std::sin(lat)};
}

// Geocentric coordinates to longitude and latitude (radians), the latitude iterated to convergence.
inline std::array<double, 2> geodetic(const DatasetEllipsoid& e, const Xyz& p) {
  const double r = std::hypot(p[0], p[1]);
  double lat = std::atan2(p[2], r * (1 - e.e2));
  for (int i = 0; i < 10; ++i) {
    const double n = e.a / std::sqrt(1 - e.e2 * std::sin(lat) * std::sin(lat));
    const double h = r / std::cos(lat) - n;
    lat = std::atan2(p[2], r * (1 - e.e2 * n / (n + h)));
  }
  return {std::atan2(p[1], p[0]), lat};
}

// A parameter of a record in metres, radians or parts, from the dataset's value and unit.
inline double record_parameter(const std::string& op, int parameter_code) {
  const SqlRows rows = dataset_rows(
      "SELECT v.parameter_value * u.factor_b / u.factor_c FROM epsg_coordoperationparamvalue v JOIN "
      "epsg_unitofmeasure u ON u.uom_code = v.uom_code WHERE v.coord_op_code = " + op +
      " AND v.parameter_code = " + std::to_string(parameter_code));
  return rows.empty() ? NAN : column_number(rows[0], 0).value_or(NAN);
}

// The ellipsoidal height of geocentric coordinates `p` at latitude `lat` (radians) from `geodetic`.
inline double ellipsoidal_height(const DatasetEllipsoid& e, const Xyz& p, double lat) {
  const double n = e.a / std::sqrt(1 - e.e2 * std::sin(lat) * std::sin(lat));
  const double r = std::hypot(p[0], p[1]);
  return std::fabs(std::cos(lat)) > 0.1 ? r / std::cos(lat) - n : p[2] / std::sin(lat) - n * (1 - e.e2);
}

// The seven-parameter transformation of record `op` on geocentric coordinates: X' = T + (1 + dS) R X with,
// in the coordinate frame convention, R = [[1, rZ, -rY], [-rZ, 1, rX], [rY, -rX, 1]]; the position vector
// convention (`frame` false) turns the rotations the other way.
inline Xyz seven_parameter_xyz(const std::string& op, const Xyz& x, bool frame) {
  const Xyz t{record_parameter(op, 8605), record_parameter(op, 8606), record_parameter(op, 8607)};
  const double sign = frame ? 1.0 : -1.0;
  const double rx = sign * record_parameter(op, 8608), ry = sign * record_parameter(op, 8609),
               rz = sign * record_parameter(op, 8610);
  const double m = 1 + record_parameter(op, 8611);
  return {t[0] + m * (x[0] + rz * x[1] - ry * x[2]), t[1] + m * (-rz * x[0] + x[1] + rx * x[2]),
          t[2] + m * (ry * x[0] - rx * x[1] + x[2])};
}

inline Xyz coordinate_frame_xyz(const std::string& op, const Xyz& x) { return seven_parameter_xyz(op, x, true); }

// The same run backwards: the X that `seven_parameter_xyz` takes to `y`, found by fixed-point iteration
// (the rotations and scale are parts per million at most, so each round gains six digits or more).
inline Xyz seven_parameter_reverse_xyz(const std::string& op, const Xyz& y, bool frame) {
  Xyz x = y;
  for (int i = 0; i < 6; ++i) {
    const Xyz got = seven_parameter_xyz(op, x, frame);
    for (int k = 0; k < 3; ++k) x[k] += y[k] - got[k];
  }
  return x;
}

// The same between the geographic CRSs `from` and `to`, at a longitude and latitude in degrees and a height
// of `h` metres: the longitude and latitude it gives, in degrees.
inline std::array<double, 2> coordinate_frame(const std::string& op, const std::string& from, const std::string& to,
                                              double lon, double lat, double h) {
  const Xyz x = geocentric(dataset_ellipsoid(from), lon * kRadiansPerDegree, lat * kRadiansPerDegree, h);
  const std::array<double, 2> g = geodetic(dataset_ellipsoid(to), coordinate_frame_xyz(op, x));
  return {g[0] / kRadiansPerDegree, g[1] / kRadiansPerDegree};
}

}  // namespace meridra::db::testing
