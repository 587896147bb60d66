// CrsDatabase: an open, private, read-only handle on a CRS database image, and the implementation of the
// database lookup interface over it. Every public operation of the library that needs the database opens
// its own handle and drops it before it returns; nothing outlives a handle. Used by one thread at a time.
#pragma once

#include <memory>
#include <optional>
#include <unordered_map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crs/database_lookup.hpp"
#include "db/query_source.hpp"
#include "sql/compat/compat_connection.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::db {

class IdentificationIndex;

// The extent of an object: code and name, bounds in degrees in the order south, north, west, east.
struct AreaOfUse {
  std::string code;
  std::string name;
  double south = 0, north = 0, west = 0, east = 0;
  bool operator==(const AreaOfUse&) const = default;
};

class CrsDatabase final : public crs::DatabaseLookup {
 public:
  explicit CrsDatabase(std::unique_ptr<QuerySource> source) : source_(std::move(source)) {}
  CrsDatabase(const CrsDatabase&) = delete;
  CrsDatabase& operator=(const CrsDatabase&) = delete;

  // A handle on the image the module embeds; kind Other when it cannot be opened.
  static engine::OpResult<std::unique_ptr<CrsDatabase>> open();
  // A handle on another image.
  static engine::OpResult<std::unique_ptr<CrsDatabase>> open_image(std::span<const std::uint8_t> image);
  // A handle on a connection of the compatibility layer (a database made by a test, for example).
  static std::unique_ptr<CrsDatabase> on_connection(strellum::CompatConnection connection);

  // Every row of one SQL statement; kind Other (message dropped) when the engine refuses or fails it.
  // The image is read-only and constant, so a statement asked again on the same handle gives the rows it
  // gave the first time: those are kept for the life of the handle and handed out again.
  engine::OpResult<SqlRows> query(std::string_view sql, std::span<const strellum::SqlValue> params = {}) const;
  engine::OpResult<SqlRows> query(const BoundSql& bound) const { return query(bound.sql, bound.params); }
  // The same for a statement that reads a whole list of the image rather than the rows of one code (the
  // superseded operations, for example). On the embedded image, which never changes, the rows are read
  // once per process and shared by every handle; on any other image they are read on each call.
  engine::OpResult<std::shared_ptr<const SqlRows>> query_list(std::string_view sql) const;
  // Every row of a statement that reads a whole list to build something kept elsewhere (the
  // identification index); the handle keeps nothing of it.
  engine::OpResult<SqlRows> read_whole(std::string_view sql) const { return source_->query(sql, {}); }
  // The index of the image's projected and geocentric CRSs and datums that identification searches: one
  // per process on the embedded image, one per handle on another; it reads what it needs as it is asked.
  std::shared_ptr<IdentificationIndex> identification_index() const;

  // The extent named by the first usage row of a CRS (geodetic, projected, vertical, compound, in this
  // order). Kind IllegalArgValue for an authority or code that is not a name token; kind Other when the
  // extent query fails; none when there is no usable extent.
  engine::OpResult<std::optional<AreaOfUse>> area_of_use(std::string_view authority, std::string_view code) const;

  // --- the database lookup interface: no operation fails; a failure is an empty answer ---
  std::vector<crs::DbHelmert> helmert_between(const std::string& source_code, const std::string& target_code) override;
  std::vector<crs::DbGridTransformation> grid_transformations_between(const std::string& source_code,
                                                                      const std::string& target_code) override;
  std::vector<crs::DbConcatenatedOperation> concatenated_between(const std::string& source_code,
                                                                 const std::string& target_code) override;
  std::vector<crs::DbOtherTransformation> other_transformations_between(const std::string& source_code,
                                                                        const std::string& target_code) override;
  std::optional<crs::DbOtherTransformation> other_transformation_by_code(const std::string& code) override;
  std::vector<crs::DbHubPair> helmert_via_wgs84(const std::string& source_datum_code,
                                                const std::string& target_datum_code) override;
  std::optional<std::string> datum_code(const std::string& crs_code) override;
  std::optional<crs::DbBbox> extent_bbox(const std::string& extent_code) override;
  std::optional<crs::DbHelmert> helmert_by_code(const std::string& code) override;
  std::optional<crs::DbGridTransformation> grid_transformation_by_code(const std::string& code) override;
  std::optional<crs::DbConcatenatedOperation> concatenated_by_code(const std::string& code) override;
  std::optional<crs::OperationEndpoints> operation_endpoints(const std::string& code) override;
  std::optional<crs::Crs> crs_by_code(const std::string& crs_code) override;
  std::vector<crs::DbHelmert> helmert_to_wgs84(const std::string& crs_code) override;
  std::vector<crs::DbHelmertRoute> helmert_routes_to_wgs84(const std::string& crs_code) override;
  std::vector<crs::SupersededOperation> superseded_operations() override;
  std::optional<std::string> geographic_3d_code(const std::string& crs_code) override;
  std::optional<std::string> geographic_2d_code(const std::string& crs_code) override;
  std::vector<crs::CrsCandidate> projected_crs_like(const crs::ProjectedKey& key) override;
  std::vector<crs::CrsCandidate> geocentric_crs_like(const crs::FigureKey& figure) override;
  std::vector<crs::DatumCandidate> datums_named(const std::string& name_key) override;

 private:
  class SharedLists;
  std::unique_ptr<QuerySource> source_;
  // Lists read once per process (the embedded image only; null otherwise).
  std::shared_ptr<SharedLists> lists_;
  // Rows of the statements run so far, by SQL text and bound values.
  mutable std::unordered_map<std::string, SqlRows> answered_;
  mutable std::shared_ptr<IdentificationIndex> identification_;
};

}  // namespace meridra::db
