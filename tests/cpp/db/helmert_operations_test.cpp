// Every current EPSG Helmert operation (geocentric translations, position vector, coordinate frame and
// Molodensky-Badekas in the geocentric and geographic 2D domains, the time-dependent and time-specific ones
// at their epochs, the coordinate-frame full-matrix methods), built as the operation factory builds a
// database record (helmert_candidate) and run both ways at the middle of its area of use, against the
// formulas of IOGP Guidance Note 7-2 evaluated here; and every concatenated operation made of them and of
// longitude rotations, against its steps' formulas run one after the other.
// The formulas take their parameters, units, ellipsoids and extents from the EPSG dataset itself
// (data/epsg/epsg.sqlite), never from the CRS database built from it or the records read from that.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crs/factory/compiled_operation.hpp"
#include "crs/factory/database_candidates.hpp"
#include "db/transformation_records.hpp"
#include "db_fixture.hpp"
#include "epsg_dataset.hpp"

namespace meridra::db {
namespace {

using testing::dataset_ellipsoid;
using testing::dataset_rows;
using testing::embedded;
using Xyz = std::array<double, 3>;
using Matrix = std::array<Xyz, 3>;

constexpr double kDegree = 0.017453292519943295;

double number(const SqlRow& row, std::size_t column) { return column_number(row, column).value_or(NAN); }

// How each method turns source into target coordinates, as the guidance note writes it.
enum class Form {
  Translation,      // X' = X + T
  PositionVector,   // X' = T + (1 + dS) R X, small-angle R of the rotations as published
  CoordinateFrame,  // the same with the transpose of that R
  PositionPivot,    // Molodensky-Badekas: X' = T + Xp + (1 + dS) R (X - Xp), R as PositionVector's
  FramePivot,       // the same with CoordinateFrame's R
  FullMatrix,       // X' = T + (1 + dS) R3(rZ) R2(rY) R1(rX) X
};
enum class Domain { Geocentric, Geographic2D, Geographic3D };

struct Method {
  int code;
  Form form;
  Domain domain;
};

// The time-dependent methods at their reference epoch, and the time-specific ones at theirs, are their
// seven-parameter forms: the transform calls carry no time.
constexpr Method kMethods[] = {
    {1031, Form::Translation, Domain::Geocentric},      {1032, Form::CoordinateFrame, Domain::Geocentric},
    {1033, Form::PositionVector, Domain::Geocentric},   {1053, Form::PositionVector, Domain::Geocentric},
    {1056, Form::CoordinateFrame, Domain::Geocentric},  {1061, Form::PositionPivot, Domain::Geocentric},
    {1065, Form::PositionVector, Domain::Geocentric},   {1066, Form::CoordinateFrame, Domain::Geocentric},
    {1132, Form::FullMatrix, Domain::Geocentric},       {1133, Form::FullMatrix, Domain::Geographic2D},
    {1140, Form::FullMatrix, Domain::Geographic3D},     {9603, Form::Translation, Domain::Geographic2D},
    {9606, Form::PositionVector, Domain::Geographic2D}, {9607, Form::CoordinateFrame, Domain::Geographic2D},
    {9636, Form::FramePivot, Domain::Geographic2D},     {1063, Form::PositionPivot, Domain::Geographic2D},
};

// Parameter values in metres, radians and unity, by EPSG parameter code.
using Parameters = std::map<int, double>;

Matrix product(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  }
  return out;
}

Matrix rotation(Form form, double rx, double ry, double rz) {
  if (form == Form::FullMatrix) {
    // The turns of the coordinate frame about the X, then the Y, then the Z axis.
    const Matrix r1{Xyz{1, 0, 0}, Xyz{0, std::cos(rx), std::sin(rx)}, Xyz{0, -std::sin(rx), std::cos(rx)}};
    const Matrix r2{Xyz{std::cos(ry), 0, -std::sin(ry)}, Xyz{0, 1, 0}, Xyz{std::sin(ry), 0, std::cos(ry)}};
    const Matrix r3{Xyz{std::cos(rz), std::sin(rz), 0}, Xyz{-std::sin(rz), std::cos(rz), 0}, Xyz{0, 0, 1}};
    return product(r3, product(r2, r1));
  }
  if (form == Form::CoordinateFrame || form == Form::FramePivot) {
    return Matrix{Xyz{1, rz, -ry}, Xyz{-rz, 1, rx}, Xyz{ry, -rx, 1}};
  }
  return Matrix{Xyz{1, -rz, ry}, Xyz{rz, 1, -rx}, Xyz{-ry, rx, 1}};
}

Xyz guidance_formula(Form form, const Parameters& p, const Xyz& x) {
  const Xyz t{p.at(8605), p.at(8606), p.at(8607)};
  if (form == Form::Translation) return Xyz{x[0] + t[0], x[1] + t[1], x[2] + t[2]};
  const Matrix r = rotation(form, p.at(8608), p.at(8609), p.at(8610));
  const double m = 1 + p.at(8611);
  Xyz pivot{0, 0, 0};
  if (form == Form::PositionPivot || form == Form::FramePivot) pivot = {p.at(8617), p.at(8618), p.at(8667)};
  const Xyz d{x[0] - pivot[0], x[1] - pivot[1], x[2] - pivot[2]};
  Xyz out{};
  for (int i = 0; i < 3; ++i) out[i] = t[i] + pivot[i] + m * (r[i][0] * d[0] + r[i][1] * d[1] + r[i][2] * d[2]);
  return out;
}

// The point whose image the formula gives, by iteration on the formula: each step takes off the image's
// miss, which shrinks by the rotation's size (under 1e-2) each time.
Xyz guidance_reverse(Form form, const Parameters& p, const Xyz& y) {
  Xyz x = y;
  const double m = form == Form::Translation ? 1.0 : 1 + p.at(8611);
  for (int i = 0; i < 20; ++i) {
    const Xyz image = guidance_formula(form, p, x);
    for (int k = 0; k < 3; ++k) x[k] -= (image[k] - y[k]) / m;
  }
  return x;
}

using Ellipsoid = testing::DatasetEllipsoid;

Xyz geocentric(const Ellipsoid& e, double lon, double lat, double h) {
  const double n = e.a / std::sqrt(1 - e.e2 * std::sin(lat) * std::sin(lat));
  return {(n + h) * std::cos(lat) * std::cos(lon), (n + h) * std::cos(lat) * std::sin(lon),
          (n * (1 - e.e2) + h) * std::sin(lat)};
}

// Longitude, latitude (radians) and height, the latitude by fixed-point iteration.
Xyz geodetic(const Ellipsoid& e, const Xyz& x) {
  const double p = std::hypot(x[0], x[1]);
  double lat = std::atan2(x[2], p * (1 - e.e2)), h = 0;
  for (int i = 0; i < 20; ++i) {
    const double n = e.a / std::sqrt(1 - e.e2 * std::sin(lat) * std::sin(lat));
    h = p / std::cos(lat) - n;
    lat = std::atan2(x[2], p * (1 - e.e2 * n / (n + h)));
  }
  const double n = e.a / std::sqrt(1 - e.e2 * std::sin(lat) * std::sin(lat));
  return {std::atan2(x[1], x[0]), lat, p / std::cos(lat) - n};
}

struct Operation {
  std::string code, source, target;
  Method method{};
  bool reversible = false;
  double lon = 0, lat = 0;  // the middle of its area of use, radians
  Parameters parameters;
};

std::vector<Operation> dataset_operations() {
  std::string codes;
  for (const Method& m : kMethods) codes += (codes.empty() ? "" : ",") + std::to_string(m.code);
  std::map<std::string, Operation> found;
  for (const SqlRow& row : dataset_rows(
           "SELECT o.coord_op_code, o.source_crs_code, o.target_crs_code, o.coord_op_method_code, m.reverse_op, "
           "e.bbox_west_bound_lon, e.bbox_south_bound_lat, e.bbox_east_bound_lon, e.bbox_north_bound_lat FROM "
           "epsg_coordoperation o JOIN epsg_coordoperationmethod m ON m.coord_op_method_code=o.coord_op_method_code "
           "JOIN epsg_usage u ON u.object_table_name='epsg_coordoperation' AND u.object_code=o.coord_op_code JOIN "
           "epsg_extent e ON e.extent_code=u.extent_code WHERE o.deprecated=0 AND o.coord_op_method_code IN (" +
           codes + ")")) {
    Operation op;
    op.code = column_text(row, 0).value_or("");
    op.source = column_text(row, 1).value_or("");
    op.target = column_text(row, 2).value_or("");
    op.reversible = number(row, 4) == 1;
    for (const Method& m : kMethods) {
      if (m.code == number(row, 3)) op.method = m;
    }
    // An area across the antimeridian has its west bound east of its east bound.
    const double west = number(row, 5), east = number(row, 7);
    double lon = (west + (east < west ? east + 360 : east)) / 2;
    if (lon > 180) lon -= 360;
    op.lon = lon * kDegree;
    op.lat = (number(row, 6) + number(row, 8)) / 2 * kDegree;
    found.try_emplace(op.code, std::move(op));  // the first usage's area
  }
  for (const SqlRow& row : dataset_rows(
           "SELECT p.coord_op_code, p.parameter_code, p.parameter_value * u.factor_b / u.factor_c FROM "
           "epsg_coordoperationparamvalue p JOIN epsg_unitofmeasure u ON u.uom_code=p.uom_code WHERE "
           "p.coord_op_method_code IN (" + codes + ")")) {
    auto op = found.find(column_text(row, 0).value_or(""));
    if (op != found.end()) op->second.parameters[static_cast<int>(number(row, 1))] = number(row, 2);
  }
  std::vector<Operation> out;
  for (auto& [code, op] : found) out.push_back(std::move(op));
  return out;
}

// The distance between two points of the operation's domain, metres (angles at the radius of the figure).
double distance(Domain domain, const Ellipsoid& e, const Xyz& got, const Xyz& want) {
  if (domain == Domain::Geocentric) return std::hypot(got[0] - want[0], got[1] - want[1], got[2] - want[2]);
  const double across = (got[0] - want[0]) * std::cos(want[1]) * e.a, along = (got[1] - want[1]) * e.a;
  return std::hypot(across, along, got[2] - want[2]);
}

// Runs one operation both ways (the reverse only where EPSG says the method is reversible): 1 mm from the
// formula each way.
void check_operation(const Operation& op) {
  SCOPED_TRACE("EPSG operation " + op.code + ", method " + std::to_string(op.method.code));
  const auto record = query_helmert_by_code(embedded(), op.code);
  const auto source = embedded().crs_by_code(op.source), target = embedded().crs_by_code(op.target);
  ASSERT_TRUE(record.ok() && source.has_value() && target.has_value());
  const Ellipsoid from = dataset_ellipsoid(op.source), to = dataset_ellipsoid(op.target);
  const Domain domain = op.method.domain;
  const Form form = op.method.form;
  // The formula runs on geocentric coordinates, between the two figures on geographic CRSs. A geographic
  // 2D CRS gives the formula a height of 0 and keeps its third value as it was.
  auto through = [&](const Ellipsoid& in, const Ellipsoid& out, const Xyz& x, bool reverse) {
    if (domain == Domain::Geocentric) return reverse ? guidance_reverse(form, op.parameters, x)
                                                     : guidance_formula(form, op.parameters, x);
    const double h = domain == Domain::Geographic3D ? x[2] : 0.0;
    const Xyz c = geocentric(in, x[0], x[1], h);
    const Xyz shifted = reverse ? guidance_reverse(form, op.parameters, c) : guidance_formula(form, op.parameters, c);
    Xyz y = geodetic(out, shifted);
    if (domain == Domain::Geographic2D) y[2] = x[2];
    return y;
  };
  // On geocentric CRSs, the point of the source figure at the middle of the area, 100 m up.
  Xyz input{op.lon, op.lat, domain == Domain::Geographic3D ? 100.0 : 0.0};
  if (domain == Domain::Geocentric) input = geocentric(from, op.lon, op.lat, 100);
  const Xyz want = through(from, to, input, false);
  // The candidate create_operations builds for a record found from the source to the target (or, reversed,
  // from the target to the source), on the point, within 1 mm of `expected`.
  auto expect_candidate = [&](const crs::Crs& s, const crs::Crs& t, bool reversed, const Xyz& point,
                              const Ellipsoid& figure, const Xyz& expected) {
    const auto candidate = crs::helmert_candidate(s, t, *record, reversed);
    ASSERT_TRUE(candidate.has_value()) << reversed;
    const auto got = crs::apply_forward(candidate->operation, {point[0], point[1], point[2], 0});
    ASSERT_TRUE(got.ok()) << reversed;
    EXPECT_LT(distance(domain, figure, {got->x, got->y, got->z}, expected), 0.001) << reversed;
  };
  expect_candidate(*source, *target, false, input, to, want);
  if (op.reversible) expect_candidate(*target, *source, true, want, from, through(to, from, want, true));
}

TEST(HelmertOperations, EveryHelmertOperationFollowsTheGuidance) {
  const std::vector<Operation> operations = dataset_operations();
  std::map<int, int> run;  // operations run, by method
  for (const Operation& op : operations) {
    check_operation(op);
    ++run[op.method.code];
  }
  // Every method of the list that the dataset uses was met (it has no operation of 1132).
  for (int method : {1031, 1032, 1033, 1053, 1056, 1061, 1065, 1066, 1133, 1140, 9603, 9606, 9607, 9636, 1063}) {
    EXPECT_GT(run[method], 0) << method;
  }
  EXPECT_GT(operations.size(), 1400u);
}

// A CRS of a chain as the dataset gives it: its figure, its prime meridian (degrees east of Greenwich) and
// whether it is geocentric or has no height.
struct ChainCrs {
  Ellipsoid figure;
  double meridian = 0;
  bool geocentric = false, two_d = false;
};

// A value of an EPSG angle unit in degrees: the packed sexagesimal DDD.MMSSsss (9110) digit by digit,
// any other unit by its factor.
double dataset_degrees(double value, const std::string& unit) {
  if (unit == "9110") {
    const double a = std::fabs(value);
    const double d = std::floor(a), m = std::floor((a - d) * 100 + 1e-9);
    const double sec = ((a - d) * 100 - m) * 100;
    return std::copysign(d + m / 60 + sec / 3600, value);
  }
  const SqlRows f = dataset_rows("SELECT factor_b / factor_c FROM epsg_unitofmeasure WHERE uom_code=" + unit);
  return f.empty() ? NAN : value * number(f[0], 0) / kDegree;
}

ChainCrs chain_crs(const std::string& code) {
  ChainCrs c;
  c.figure = dataset_ellipsoid(code);
  const SqlRows rows = dataset_rows(
      "SELECT c.coord_ref_sys_kind, p.greenwich_longitude, p.uom_code FROM epsg_coordinatereferencesystem c LEFT JOIN "
      "epsg_datum d ON d.datum_code=c.datum_code LEFT JOIN epsg_primemeridian p ON p.prime_meridian_code="
      "d.prime_meridian_code WHERE c.coord_ref_sys_code=" + code);
  if (rows.empty()) return c;
  const std::string kind = column_text(rows[0], 0).value_or("");
  c.geocentric = kind == "geocentric";
  c.two_d = kind == "geographic 2D";
  if (column_text(rows[0], 2).has_value()) {
    c.meridian = dataset_degrees(number(rows[0], 1), *column_text(rows[0], 2));
  }
  return c;
}

// Every current concatenated operation of the dataset made of the methods above and longitude rotations
// (EPSG 9601), built as the operation factory builds one from its record, at the middle of its area: the
// steps one after the other by their formulas, each run the way the chain of CRS codes takes it (a step
// whose target is the CRS reached runs backwards), and the way back gives the point again. Between steps
// a point is held on the step's CRS: geocentric X, Y, Z, or longitude and latitude from its meridian and,
// on a geographic 2D CRS, no height (the next formula takes a height of 0).
TEST(HelmertOperations, EveryConcatenationOfShiftsAndRotationsRunsItsStepsInTurn) {
  std::map<std::string, Operation> shifts;
  for (Operation& op : dataset_operations()) shifts.emplace(op.code, std::move(op));
  std::map<std::string, double> rotations;  // longitude rotations, degrees
  for (const SqlRow& row : dataset_rows(
           "SELECT o.coord_op_code, p.parameter_value, p.uom_code FROM epsg_coordoperation o JOIN "
           "epsg_coordoperationparamvalue p ON p.coord_op_code=o.coord_op_code AND p.parameter_code=8602 WHERE "
           "o.coord_op_method_code=9601")) {
    rotations[column_text(row, 0).value_or("")] = dataset_degrees(number(row, 1), column_text(row, 2).value_or(""));
  }
  std::map<std::string, std::vector<std::string>> paths;
  for (const SqlRow& row : dataset_rows("SELECT concat_operation_code, single_operation_code FROM "
                                        "epsg_coordoperationpath ORDER BY concat_operation_code, op_path_step")) {
    paths[column_text(row, 0).value_or("")].push_back(column_text(row, 1).value_or(""));
  }
  std::map<std::string, std::pair<std::string, std::string>> ends;
  for (const SqlRow& row : dataset_rows("SELECT coord_op_code, source_crs_code, target_crs_code FROM "
                                        "epsg_coordoperation WHERE coord_op_method_code=9601 OR coord_op_code IN "
                                        "(SELECT single_operation_code FROM epsg_coordoperationpath)")) {
    ends[column_text(row, 0).value_or("")] = {column_text(row, 1).value_or(""), column_text(row, 2).value_or("")};
  }
  std::map<std::string, ChainCrs> crss;
  auto crs_of = [&](const std::string& code) -> const ChainCrs& {
    auto [at, fresh] = crss.try_emplace(code);
    if (fresh) at->second = chain_crs(code);
    return at->second;
  };
  std::size_t chains = 0;
  for (const SqlRow& row : dataset_rows(
           "SELECT o.coord_op_code, o.source_crs_code, o.target_crs_code, e.bbox_west_bound_lon, "
           "e.bbox_south_bound_lat, e.bbox_east_bound_lon, e.bbox_north_bound_lat FROM epsg_coordoperation o JOIN "
           "epsg_usage u ON u.object_table_name='epsg_coordoperation' AND u.object_code=o.coord_op_code JOIN "
           "epsg_extent e ON e.extent_code=u.extent_code WHERE o.deprecated=0 AND "
           "o.coord_op_type='concatenated operation' ORDER BY o.coord_op_code")) {
    const std::string code = column_text(row, 0).value_or("");
    const std::vector<std::string>& steps = paths[code];
    const bool runnable = !steps.empty() && std::all_of(steps.begin(), steps.end(), [&](const std::string& s) {
      return shifts.count(s) != 0 || rotations.count(s) != 0;
    });
    if (!runnable) continue;
    SCOPED_TRACE("EPSG concatenated operation " + code);
    const std::string source_code = column_text(row, 1).value_or(""), target_code = column_text(row, 2).value_or("");
    const double west = number(row, 3), east = number(row, 5);
    double lon = (west + (east < west ? east + 360 : east)) / 2;
    if (lon > 180) lon -= 360;
    const double lat = (number(row, 4) + number(row, 6)) / 2;
    // The chain by the formulas: Greenwich longitude and latitude (radians) and height, or X, Y, Z.
    std::string at = source_code;
    const ChainCrs& source = crs_of(source_code);
    const double height = source.two_d ? 0.0 : 100.0;
    Xyz point{lon * kDegree, lat * kDegree, height};
    if (source.geocentric) point = geocentric(source.figure, point[0], point[1], height);
    for (const std::string& step : steps) {
      const auto [from, to] = ends[step];
      ASSERT_TRUE(from == at || to == at) << step;
      const bool backwards = from != at;
      const std::string next = backwards ? from : to;
      const ChainCrs &here = crs_of(at), &there = crs_of(next);
      if (const auto r = rotations.find(step); r != rotations.end()) {
        const double own = point[0] / kDegree - here.meridian + (backwards ? -r->second : r->second);
        point[0] = (own + there.meridian) * kDegree;
      } else {
        const Operation& op = shifts.at(step);
        const Xyz xyz = here.geocentric ? point
                                        : geocentric(here.figure, point[0], point[1], here.two_d ? 0.0 : point[2]);
        const Xyz moved = backwards ? guidance_reverse(op.method.form, op.parameters, xyz)
                                    : guidance_formula(op.method.form, op.parameters, xyz);
        point = there.geocentric ? moved : geodetic(there.figure, moved);
      }
      at = next;
    }
    ASSERT_EQ(at, target_code);
    const ChainCrs& target = crs_of(target_code);
    const auto record = embedded().concatenated_by_code(code);
    const auto s = embedded().crs_by_code(source_code), t = embedded().crs_by_code(target_code);
    ASSERT_TRUE(record.has_value() && s.has_value() && t.has_value());
    const auto candidate = crs::concatenated_candidate(*s, *t, *record, embedded(), 0);
    ASSERT_TRUE(candidate.has_value());
    const Xyz given = source.geocentric ? geocentric(source.figure, lon * kDegree, lat * kDegree, height)
                                        : Xyz{(lon - source.meridian) * kDegree, lat * kDegree, height};
    const engine::Coord4 in{given[0], given[1], given[2], 0};
    const auto got = crs::apply_forward(candidate->operation, in);
    ASSERT_TRUE(got.ok());
    const Domain out = target.geocentric ? Domain::Geocentric : Domain::Geographic3D;
    const Xyz want = target.geocentric
                         ? point
                         : Xyz{point[0] - target.meridian * kDegree, point[1], target.two_d ? 0 : point[2]};
    EXPECT_LT(distance(out, target.figure, {got->x, got->y, got->z}, want), 0.001);
    // Back from a 2D CRS the shifts run at the height given rather than the one the way there reached (by
    // the datums' height difference), which moves the point by millimetres.
    const auto back = crs::apply_inverse(candidate->operation, *got);
    ASSERT_TRUE(back.ok());
    const Domain in_domain = source.geocentric ? Domain::Geocentric : Domain::Geographic3D;
    EXPECT_LT(distance(in_domain, source.figure, {back->x, back->y, back->z}, given), target.two_d ? 0.01 : 0.001);
    ++chains;
  }
  std::printf("concatenated operations run: %zu\n", chains);
  EXPECT_GT(chains, 50u);
}

}  // namespace
}  // namespace meridra::db
