// The operations the EPSG authority defines from one CRS code to another: Helmert, grid, other and
// concatenated operations (non-deprecated, EPSG source and target CRSs, the operation's own authority in
// the list the authority_to_authority_preference table allows), concatenated operations with their steps
// resolved, the longitude rotations leaving a CRS, and the Helmert transformations to WGS 84. Rows come in
// the order the database returns them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/transformation_records.hpp"

namespace meridra::db {

// One operation used as a step of a concatenated operation, or a longitude rotation.
struct OperationStepRecord {
  std::optional<double> accuracy;
  std::string code;
  std::string name, method_code, source_crs_code, target_crs_code, param1_uom_code;
  std::string table;  // "other_transformation" or "helmert_transformation"
  double param1_value = 0;
  bool reverse = false;  // the concatenated operation runs the step from its target CRS to its source CRS
};

struct ConcatenatedOperationWithSteps {
  std::optional<double> accuracy;
  std::string code, name;
  std::vector<OperationStepRecord> steps;  // the steps that resolved, in step order
  std::optional<std::string> extent_code;
  bool all_steps_resolved = false;         // at least one step row, and every one resolved
};

// Codes of CRSs, any of which a list may start or end at (one query whatever their number).
using CodeList = std::vector<std::string>;

// The operations from any CRS of `sources` to any of `targets`; kind IllegalArgValue for a code that is not
// a name token.
engine::OpResult<std::vector<HelmertRecord>> query_helmert_between(const CrsDatabase& db, const CodeList& sources,
                                                                   const CodeList& targets);
engine::OpResult<std::vector<GridTransformationRecord>> query_grid_transformations_between(const CrsDatabase& db,
                                                                                           const CodeList& sources,
                                                                                           const CodeList& targets);
engine::OpResult<std::vector<OtherTransformationRecord>> query_other_transformations_between(
    const CrsDatabase& db, const CodeList& sources, const CodeList& targets);
engine::OpResult<std::vector<ConcatenatedOperationRecord>> query_concatenated_between(const CrsDatabase& db,
                                                                                      const CodeList& sources,
                                                                                      const CodeList& targets);
std::vector<ConcatenatedOperationWithSteps> query_concatenated_with_steps_between(const CrsDatabase& db,
                                                                                  std::string_view source,
                                                                                  std::string_view target);
// Other transformations of method 9601 (longitude rotation) from this CRS, or from any of these.
std::vector<OperationStepRecord> query_longitude_rotations_from(const CrsDatabase& db, std::string_view source);
std::vector<OperationStepRecord> query_longitude_rotations_from(const CrsDatabase& db, const CodeList& sources);
// The codes alone of query_helmert_between's records.
engine::OpResult<std::vector<std::string>> query_helmert_codes_between(const CrsDatabase& db, const CodeList& sources,
                                                                       const CodeList& targets);
engine::OpResult<std::vector<std::string>> query_helmert_codes_to_wgs84(const CrsDatabase& db,
                                                                        std::string_view source);

}  // namespace meridra::db
