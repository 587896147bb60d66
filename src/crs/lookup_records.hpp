// The records that DatabaseLookup hands to the CRS layer and the operation factory: coordinate operations
// of the EPSG dataset as the factory needs them. Codes are EPSG codes as text. Plain values.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "crs/geo_box.hpp"

namespace meridra::crs {

// The evaluation point of a Molodensky-Badekas transformation, metres.
struct HelmertPivot {
  double px = 0, py = 0, pz = 0;
  bool operator==(const HelmertPivot&) const = default;
};

// One Helmert transformation, always in the position-vector convention (coordinate-frame rotations are
// stored negated).
struct DbHelmert {
  std::optional<double> accuracy;  // metres
  std::string code;
  std::string name;
  std::optional<std::string> extent_code;
  double tx = 0, ty = 0, tz = 0;  // metres
  double rx = 0, ry = 0, rz = 0;  // arc-seconds
  double scale_difference = 0;    // parts per million
  std::optional<HelmertPivot> pivot;
  // A rotation or the scale difference exceeds 1e-15 in magnitude: seven parameters, not three.
  bool has_rotation_or_scale = false;
  // EPSG's "full matrix" methods rotate by the exact rotation matrix; every other seven-parameter method
  // is defined by the small-angle matrix its parameters were estimated with. The full-matrix methods are
  // all coordinate-frame ones, and their matrix R3(rZ) R2(rY) R1(rX) of the published angles is not the
  // position-vector exact matrix of the stored (negated) angles: only the small-angle matrices agree so.
  bool full_rotation_matrix = false;
  bool operator==(const DbHelmert&) const = default;
};

struct DbGridTransformation {
  std::optional<double> accuracy;
  std::string code;
  std::string name;
  std::vector<std::string> grids;  // the grid files to use, at most two
  std::string proj_string;         // the PROJ step text of the grid shift; empty without grids
  std::optional<std::string> extent_code;
  // Not empty: the record's method cannot be run (its formula needs what a transform does not have), and
  // this says why, after the record's name ("uses <method>, which cannot be run: <reason>").
  std::string refusal;
  bool operator==(const DbGridTransformation&) const = default;
};

struct DbConcatenatedOperation {
  std::optional<double> accuracy;
  std::string code;
  std::string name;
  std::vector<std::string> step_codes;  // in step order
  std::optional<std::string> extent_code;
  // The operation's own source and target CRS codes, when the look-up read them with the record.
  std::optional<std::string> source_crs_code, target_crs_code;
  bool operator==(const DbConcatenatedOperation&) const = default;
};

struct DbOtherTransformation {
  std::optional<double> accuracy;
  std::string code;
  std::string name;
  std::string method_name;
  std::string proj_string;  // the ready PROJ text (geographic and height offsets, rotations), may be empty
  std::vector<std::string> grids;
  std::optional<std::string> extent_code;
  bool operator==(const DbOtherTransformation&) const = default;
};

// An extent's bounding box, degrees as the extent table stores them.
using DbBbox = GeoBox;

struct DbHelmertStep {
  DbHelmert helmert;
  bool reversed = false;  // the route runs the transformation from its target CRS to its source CRS
  bool operator==(const DbHelmertStep&) const = default;
};

// A route to WGS 84 through exactly one Helmert transformation, the other steps being longitude rotations:
// a concatenated operation of the database, or a longitude rotation followed by a Helmert transformation.
struct DbHelmertRoute {
  // The operation's own accuracy, else the sum of its steps' when every step has one.
  std::optional<double> accuracy;
  std::string table;  // "concatenated_operation", or empty for a rotation and a Helmert transformation
  std::string code;
  std::string name;
  std::vector<std::pair<std::string, std::string>> steps;  // (table, code), every step in order
  std::vector<DbHelmertStep> helmert_steps;                // in turn; one where the route rotates
  std::optional<std::string> extent_code;
  double longitude_rotation = 0;  // degrees, summed over the rotation steps with their directions
  bool operator==(const DbHelmertRoute&) const = default;
};

// The operations recorded from some CRSs to others, each kind in accuracy order.
struct DbOperationsBetween {
  std::vector<DbHelmert> helmert;
  std::vector<DbGridTransformation> grid;
  std::vector<DbConcatenatedOperation> concatenated;
  std::vector<DbOtherTransformation> other;
};

// A longitude rotation (EPSG method 9601) between two geographic CRSs: the target's longitudes are the
// source's plus the angle. It turns by its own angle, which need not be the difference of the two prime
// meridians (two datums on one meridian may differ by a rotation).
struct DbLongitudeRotation {
  std::optional<double> accuracy;
  std::string code;
  std::string name;
  std::string source_crs_code, target_crs_code;
  double angle = 0;  // degrees
  bool operator==(const DbLongitudeRotation&) const = default;
};

// (source CRS code, target CRS code) of an operation.
using OperationEndpoints = std::pair<std::string, std::string>;
// (table name, code) of an operation, as a supersession names it.
using SupersededOperation = std::pair<std::string, std::string>;
// An operation the dataset marks as superseded, and one that succeeds it. `elsewhere`: the successor joins
// other geodetic datums than the superseded record (Segara to WGS 84 (4) by ITRF2014 to Segara (1)), so
// that it succeeds the record there, not between the record's own datums.
struct Supersession {
  SupersededOperation superseded, replacement;
  bool elsewhere = false;
  auto operator<=>(const Supersession&) const = default;
};
// The superseded operations, each with its generation (superseded_generations.hpp): 1 where a record that
// succeeds it is current, 2 where the nearest such record is superseded in turn by a current one, and so on;
// 0 where every record that succeeds it does so elsewhere (superseded_elsewhere).
using SupersededSet = std::map<SupersededOperation, std::uint8_t>;
// The generation of a record whose chains of supersession never reach a current record.
inline constexpr std::uint8_t kLastGeneration = 255;

// The figure a CRS's datum puts coordinates on: the ellipsoid (semi-major axis in metres, eccentricity
// squared) and the prime meridian's longitude from Greenwich in degrees.
struct FigureKey {
  double a = 0, es = 0, prime_meridian = 0;
  bool operator==(const FigureKey&) const = default;
};

// What places a projected CRS's grid, beside its method: its figure, and the false origin (metres) and
// longitude of origin (degrees) as the operation reads them (0 where the method has none).
struct ProjectedKey {
  FigureKey figure;
  double false_easting = 0, false_northing = 0, longitude = 0;
  bool operator==(const ProjectedKey&) const = default;
};

// A CRS of the database that may be the same as one known by its definition alone.
struct CrsCandidate {
  std::string code;
  std::string name;
  std::string datum_code;
  bool deprecated = false;
  double area = 0;          // of its area of use, square degrees (0 when unknown)
  std::string first_axis;   // the direction of its first axis as the dataset orders them ("east", "north")
  bool operator==(const CrsCandidate&) const = default;
};
// A candidate kept by the index that found it, handed out without copying its strings.
using SharedCrsCandidate = std::shared_ptr<const CrsCandidate>;

// A geodetic datum of the database with the figure it puts coordinates on and the current geographic 2D
// CRS on it (the one of lowest code): the CRS whose operations a CRS on that datum can take.
struct DatumCandidate {
  std::string datum_code;
  std::string geographic_code;
  FigureKey figure;
  bool operator==(const DatumCandidate&) const = default;
};

}  // namespace meridra::crs
