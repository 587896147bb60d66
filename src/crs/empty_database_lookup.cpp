/*
 * Answers database lookups as if nothing had been found: the list queries return an empty vector
 * and the single-record queries return nullopt. The arguments are left unnamed because no result
 * depends on them, and no state is kept, so calls may come in any order and repeat with the same
 * answer.
 */
#include "crs/database_lookup.hpp"

namespace meridra::crs {

// An empty list is an ordinary result here, not an error: a loop over it runs zero times, and
// nothing is thrown for an unknown code.
std::vector<HelmertRecord> EmptyDatabaseLookup::helmert_between(const std::string&, const std::string&) {
  return {};
}
std::vector<GridTransformationRecord> EmptyDatabaseLookup::grid_transformations_between(const std::string&,
                                                                                        const std::string&) {
  return {};
}
std::vector<ConcatenatedRecord> EmptyDatabaseLookup::concatenated_between(const std::string&,
                                                                          const std::string&) {
  return {};
}
std::vector<OtherTransformationRecord> EmptyDatabaseLookup::other_transformations_between(const std::string&,
                                                                                          const std::string&) {
  return {};
}
std::vector<OtherTransformationRecord> EmptyDatabaseLookup::other_transformations_from(const std::string&) {
  return {};
}
std::vector<HubHelmertPair> EmptyDatabaseLookup::helmert_via_wgs84(const std::string&, const std::string&) {
  return {};
}
// With nullopt a caller can tell a missing code from a code that is an empty string.
std::optional<std::string> EmptyDatabaseLookup::datum_code(const std::string&) { return std::nullopt; }
// A default-made box could be taken for a real extent, so absence is stated as nullopt.
std::optional<GeoBox> EmptyDatabaseLookup::extent_bbox(const std::string&) { return std::nullopt; }
std::optional<HelmertRecord> EmptyDatabaseLookup::helmert_by_code(const std::string&) { return std::nullopt; }
std::optional<GridTransformationRecord> EmptyDatabaseLookup::grid_transformation_by_code(const std::string&) {
  return std::nullopt;
}
std::optional<ConcatenatedRecord> EmptyDatabaseLookup::concatenated_by_code(const std::string&) {
  return std::nullopt;
}
std::optional<OperationEndpoints> EmptyDatabaseLookup::operation_endpoints(const std::string&) {
  return std::nullopt;
}
std::optional<crs::Crs> EmptyDatabaseLookup::crs_by_code(const std::string&) { return std::nullopt; }
std::vector<HelmertRecord> EmptyDatabaseLookup::helmert_to_wgs84(const std::string&) { return {}; }
std::vector<HubConcatenatedRecord> EmptyDatabaseLookup::candidate_operations(const std::string&) { return {}; }
std::vector<SupersededOperation> EmptyDatabaseLookup::superseded_operations() { return {}; }

}  // namespace meridra::crs
