// The EPSG dataset as the builder reads it from EPSG's own schema (the epsg_* tables): the rows of every
// table the CRS database is made from, keyed by their codes. Numbers declared REAL are read as numbers
// whatever their storage class; empty texts (file references) count as absent.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sql_session.hpp"

namespace meridra::crsdb_builder {

using Code = std::int64_t;

struct UnitRow {
  std::string name, type;
  Code target = 0;
  std::optional<double> factor_b, factor_c;
};

struct EllipsoidRow {
  std::string name;
  double semi_major_axis = 0;
  Code uom = 0;
  std::optional<double> inv_flattening, semi_minor_axis;
};

struct PrimeMeridianRow {
  std::string name;
  double longitude = 0;
  Code uom = 0;
};

struct DatumRow {
  std::string name, type;
  std::optional<Code> ellipsoid, prime_meridian;
};

struct EnsembleMemberRow {
  Code datum = 0;
  std::int64_t sequence = 0;
};

struct CrsRow {
  std::string name, kind;
  std::optional<Code> coordinate_system, datum, base, conversion, horizontal, vertical;
  bool deprecated = false;
};

struct AxisRow {
  Code coordinate_system = 0;
  std::int64_t order = 0;
  std::string orientation;
  std::optional<Code> uom;
};

struct ParameterValueRow {
  Code parameter = 0;
  std::optional<double> value;
  std::optional<std::string> file;
  std::optional<Code> uom;
  std::int64_t sort_order = 0;  // the parameter's place in its method
};

struct OperationRow {
  std::string name, type;
  std::optional<Code> source, target, method;
  std::optional<double> accuracy;
  bool deprecated = false;
  std::vector<ParameterValueRow> parameters;  // in the method's parameter order
  std::vector<Code> steps;                    // concatenated operations: step codes in step order
};

struct ExtentRow {
  std::string name, description;
  std::optional<double> south, west, north, east;
};

struct UsageRow {
  Code usage = 0;
  std::string table;
  Code object = 0, extent = 0, scope = 0;
};

struct SupersessionRow {
  std::string table;
  Code object = 0;
  std::optional<Code> replacement;
};

struct DeprecationRow {
  std::string table;
  Code object = 0;
  std::optional<Code> replacement;
};

struct EpsgDataset {
  std::map<Code, UnitRow> units;
  std::map<Code, EllipsoidRow> ellipsoids;
  std::map<Code, PrimeMeridianRow> prime_meridians;
  std::map<Code, DatumRow> datums;
  std::map<Code, std::vector<std::string>> datum_aliases;  // by datum code, in alias code order
  std::map<Code, double> ensemble_accuracies;  // by ensemble datum code; NaN-free, absent when unknown
  std::map<Code, std::vector<EnsembleMemberRow>> ensemble_members;  // in sequence order
  std::map<Code, CrsRow> crss;
  std::vector<AxisRow> axes;                   // in (coordinate system, order) order
  std::map<Code, OperationRow> operations;
  std::map<Code, std::string> methods;
  std::map<Code, std::string> parameters;
  std::map<Code, ExtentRow> extents;
  std::map<Code, std::string> scopes;
  std::vector<UsageRow> usages;                // in usage code order
  std::vector<SupersessionRow> supersessions;  // in supersession id order
  std::vector<DeprecationRow> deprecations;    // in deprecation id order
  std::string version;                         // e.g. "12.057"
  std::string version_date;                    // e.g. "2026-06-17"
};

BuildResult<EpsgDataset> read_epsg_dataset(SqlSession& source);

}  // namespace meridra::crsdb_builder
