// The records that DatabaseLookup hands to the CRS layer and the operation factory: coordinate operations
// of the EPSG dataset as the factory needs them. Codes are EPSG codes as text. Plain values.
#pragma once

#include <cstdint>
#include <optional>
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
struct HelmertRecord {
  std::optional<double> accuracy;  // metres
  std::optional<HelmertPivot> pivot;
  std::string code;
  std::string name;
  std::optional<std::string> extent_code;
  double tx = 0, ty = 0, tz = 0;  // metres
  double rx = 0, ry = 0, rz = 0;  // arc-seconds
  double scale_difference = 0;    // parts per million
  // 1 when a rotation or the scale difference exceeds 1e-15 in magnitude.
  std::uint8_t seven_parameter = 0;
  bool operator==(const HelmertRecord&) const = default;
};

// Two Helmert transformations to the WGS 84 hub, one from each side.
struct HubHelmertPair {
  std::string hub_code;  // always "4326"
  std::string source_code;
  std::string target_code;
  bool operator==(const HubHelmertPair&) const = default;
};

struct GridTransformationRecord {
  std::string code;
  std::optional<double> accuracy;
  std::string name;
  std::vector<std::string> grid_names;  // a name may be empty or "null"
  std::string proj_string;              // the PROJ step text of the grid shift
  std::optional<std::string> extent_code;
  bool operator==(const GridTransformationRecord&) const = default;
};

struct OtherTransformationRecord {
  std::string code;
  std::optional<double> accuracy;
  std::string name;
  std::string method_name;
  std::string proj_string;  // may be empty
  std::vector<std::string> grid_names;
  std::optional<std::string> extent_code;
  bool operator==(const OtherTransformationRecord&) const = default;
};

struct ConcatenatedRecord {
  std::optional<double> accuracy;
  std::string code;
  std::string name;
  std::vector<std::string> step_codes;  // in step order
  std::optional<std::string> extent_code;
  bool operator==(const ConcatenatedRecord&) const = default;
};

struct HelmertStep {
  HelmertRecord helmert;
  std::uint8_t inverse = 0;  // 1 when the step runs from its target CRS to its source CRS
  bool operator==(const HelmertStep&) const = default;
};

// A concatenated operation to WGS 84 made of one Helmert transformation and longitude rotations.
struct HubConcatenatedRecord {
  // Its own accuracy, else the sum of its steps' when every step has one.
  std::optional<double> accuracy;
  std::string table;  // "concatenated_operation"
  std::string code;
  std::string name;
  std::vector<std::pair<std::string, std::string>> steps;  // (table, code), every step in order
  std::vector<HelmertStep> helmert_steps;
  std::optional<std::string> extent_code;
  double longitude_rotation = 0;  // degrees, summed over the rotation steps with their directions
  bool operator==(const HubConcatenatedRecord&) const = default;
};

// (source CRS code, target CRS code) of an operation.
using OperationEndpoints = std::pair<std::string, std::string>;
// (table name, code) of a superseded operation.
using SupersededOperation = std::pair<std::string, std::string>;

}  // namespace meridra::crs
