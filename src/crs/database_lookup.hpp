// DatabaseLookup: the interface through which the CRS layer and the operation factory read the CRS
// database; the database layer (db/) implements and opens it. Every operation takes EPSG codes as text and
// never fails: a database or engine error, an invalid code or a missing row all read as "found nothing"
// (an empty list or none). Lists that feed operation selection come back ordered by accuracy (with an
// accuracy first, smallest first; stable). Implementations are used from one thread at a time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "crs/crs.hpp"
#include "crs/geo_box.hpp"
#include "crs/lookup_records.hpp"

namespace meridra::crs {

class DatabaseLookup {
 public:
  virtual ~DatabaseLookup() = default;

  virtual std::vector<HelmertRecord> helmert_between(const std::string& source_code,
                                                     const std::string& target_code) = 0;
  virtual std::vector<GridTransformationRecord> grid_transformations_between(const std::string& source_code,
                                                                             const std::string& target_code) = 0;
  virtual std::vector<ConcatenatedRecord> concatenated_between(const std::string& source_code,
                                                               const std::string& target_code) = 0;
  virtual std::vector<OtherTransformationRecord> other_transformations_between(const std::string& source_code,
                                                                               const std::string& target_code) = 0;
  virtual std::vector<OtherTransformationRecord> other_transformations_from(const std::string& source_code) = 0;
  // One pair per combination of the best Helmert to EPSG 4326 from each geodetic CRS on either datum.
  virtual std::vector<HubHelmertPair> helmert_via_wgs84(const std::string& source_datum_code,
                                                        const std::string& target_datum_code) = 0;
  // The datum of a geodetic CRS, or of a projected CRS's base geodetic CRS.
  virtual std::optional<std::string> datum_code(const std::string& crs_code) = 0;
  virtual std::optional<GeoBox> extent_bbox(const std::string& extent_code) = 0;
  virtual std::optional<HelmertRecord> helmert_by_code(const std::string& code) = 0;
  virtual std::optional<GridTransformationRecord> grid_transformation_by_code(const std::string& code) = 0;
  virtual std::optional<ConcatenatedRecord> concatenated_by_code(const std::string& code) = 0;
  virtual std::optional<OperationEndpoints> operation_endpoints(const std::string& code) = 0;
  virtual std::optional<crs::Crs> crs_by_code(const std::string& crs_code) = 0;
  // The Helmert transformations to EPSG 4326 from the geodetic CRSs on this CRS's datum (none for WGS 84).
  virtual std::vector<HelmertRecord> helmert_to_wgs84(const std::string& crs_code) = 0;
  // Concatenated operations to EPSG 4326 from the geodetic CRSs on this CRS's datum, smallest extent first.
  virtual std::vector<HubConcatenatedRecord> candidate_operations(const std::string& crs_code) = 0;
  virtual std::vector<SupersededOperation> superseded_operations() = 0;
};

// A lookup over no database: every operation finds nothing. Stands in where no database is available,
// and is the base of test fakes that answer only some operations.
class EmptyDatabaseLookup : public DatabaseLookup {
 public:
  std::vector<HelmertRecord> helmert_between(const std::string&, const std::string&) override;
  std::vector<GridTransformationRecord> grid_transformations_between(const std::string&,
                                                                     const std::string&) override;
  std::vector<ConcatenatedRecord> concatenated_between(const std::string&, const std::string&) override;
  std::vector<OtherTransformationRecord> other_transformations_between(const std::string&,
                                                                       const std::string&) override;
  std::vector<OtherTransformationRecord> other_transformations_from(const std::string&) override;
  std::vector<HubHelmertPair> helmert_via_wgs84(const std::string&, const std::string&) override;
  std::optional<std::string> datum_code(const std::string&) override;
  std::optional<GeoBox> extent_bbox(const std::string&) override;
  std::optional<HelmertRecord> helmert_by_code(const std::string&) override;
  std::optional<GridTransformationRecord> grid_transformation_by_code(const std::string&) override;
  std::optional<ConcatenatedRecord> concatenated_by_code(const std::string&) override;
  std::optional<OperationEndpoints> operation_endpoints(const std::string&) override;
  std::optional<crs::Crs> crs_by_code(const std::string&) override;
  std::vector<HelmertRecord> helmert_to_wgs84(const std::string&) override;
  std::vector<HubConcatenatedRecord> candidate_operations(const std::string&) override;
  std::vector<SupersededOperation> superseded_operations() override;
};

}  // namespace meridra::crs
