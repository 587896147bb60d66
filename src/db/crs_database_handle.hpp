// CrsDatabase: an open, private, read-only handle on a CRS database image, and the implementation of the
// database lookup interface over it. A public operation of the library that needs the database opens its
// own handle, or borrows one the process keeps on the embedded image (db/crs_database.hpp), for the length
// of the call. Used by one thread at a time.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "crs/database_lookup.hpp"
#include "db/query_source.hpp"
#include "sql/compat/compat_connection.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::db {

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
  // gave the first time: those are kept by the handle and handed out again (the last few thousand).
  engine::OpResult<SqlRows> query(std::string_view sql, std::span<const strellum::SqlValue> params = {}) const;
  engine::OpResult<SqlRows> query(const BoundSql& bound) const { return query(bound.sql, bound.params); }
  // The same for a statement that reads the rows of one key of the image (a code, a name): the datum of a
  // CRS, the CRSs of a datum, a unit. Every transformer built asks such look-ups again, so on the embedded
  // image, which never changes, the rows are kept once per process and shared by every handle; on any
  // other image they are kept for the handle, as query keeps them.
  engine::OpResult<SqlRows> query_kept(const BoundSql& bound) const;
  // The same for a statement that reads a whole list of the image rather than the rows of one code (the
  // superseded operations, for example). On the embedded image, which never changes, the rows are read
  // once per process and shared by every handle; on any other image they are read on each call.
  engine::OpResult<std::shared_ptr<const SqlRows>> query_list(std::string_view sql) const;
  // Every row of a statement that reads a whole list to build something kept elsewhere (the
  // identification index); the handle keeps nothing of it.
  engine::OpResult<SqlRows> read_whole(std::string_view sql) const { return source_->query(sql, {}); }
  // The rows of a statement, read by the source's shorter way for a list of many rows
  // (QuerySource::read_list); the handle keeps nothing of them either.
  engine::OpResult<SqlRows> read_list(std::string_view sql, std::span<const strellum::SqlValue> params = {}) const {
    return source_->read_list(sql, params);
  }
  engine::OpResult<SqlRows> read_list(const BoundSql& bound) const { return read_list(bound.sql, bound.params); }
  // The one object of type T kept for the image the handle reads, made by T's default constructor when
  // first asked: on the embedded image one per process, shared by every handle (T must then be safe to
  // use from many threads); on any other image one per handle. What is built over the image (the
  // identification index) is kept here without the handle knowing it.
  template <class T>
  std::shared_ptr<T> per_image() const {
    return std::static_pointer_cast<T>(
        kept_object(typeid(T), [] { return std::static_pointer_cast<void>(std::make_shared<T>()); }));
  }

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
  crs::DbOperationsBetween operations_between(const std::vector<std::string>& sources,
                                              const std::vector<std::string>& targets) override;
  std::vector<std::string> datum_twins(const std::string& crs_code) override;
  bool crs_is_current(const std::string& crs_code) override;
  std::vector<std::string> vertical_twins(const std::string& crs_code) override;
  std::vector<std::string> vertical_crss_on_datum(const std::string& datum_code, const std::string& name) override;
  std::vector<crs::DbLongitudeRotation> longitude_rotations(const std::string& crs_code) override;
  std::optional<std::string> datum_code(const std::string& crs_code) override;
  std::optional<crs::DbBbox> extent_bbox(const std::string& extent_code) override;
  std::optional<std::string> extent_name(const std::string& extent_code) override;
  std::optional<crs::DbHelmert> helmert_by_code(const std::string& code) override;
  std::optional<crs::DbGridTransformation> grid_transformation_by_code(const std::string& code) override;
  std::optional<crs::DbConcatenatedOperation> concatenated_by_code(const std::string& code) override;
  std::optional<crs::OperationEndpoints> operation_endpoints(const std::string& code) override;
  std::optional<crs::Crs> crs_by_code(const std::string& crs_code) override;
  std::shared_ptr<const crs::IdentificationCandidate> identification_candidate(const std::string& crs_code) override;
  std::vector<crs::DbHelmertStep> helmert_to_wgs84(const std::string& crs_code) override;
  bool has_helmert_to_wgs84(const std::string& crs_code) override;
  std::vector<crs::DbHelmertRoute> helmert_routes_to_wgs84(const std::string& crs_code) override;
  bool has_concatenated_to_wgs84(const std::string& crs_code) override;
  std::vector<crs::Supersession> superseded_operations() override;
  std::shared_ptr<const crs::SupersededSet> superseded_set() override;
  std::optional<std::string> geographic_3d_code(const std::string& crs_code) override;
  std::optional<std::string> geographic_2d_code(const std::string& crs_code) override;
  std::vector<std::string> geographic_3d_crss_joined_to_heights(const std::string& vertical_code) override;
  bool heights_have_records(const std::string& vertical_code) override;
  std::vector<std::string> compounds_of_heights(const std::string& vertical_code,
                                                const std::string& geodetic_code) override;
  std::vector<crs::SharedCrsCandidate> projected_crs_like(const crs::ProjectedKey& key) override;
  std::vector<crs::CrsCandidate> geocentric_crs_like(const crs::FigureKey& figure) override;
  std::vector<crs::CrsCandidate> geographic_crs_like(const crs::FigureKey& figure, bool three_d) override;
  std::vector<crs::CrsCandidate> crs_named(crs::CrsKind kind, const std::string& name) override;
  std::vector<crs::CrsCandidate> compound_crss_of(const std::string& horizontal_code,
                                                  const std::string& vertical_code) override;
  std::vector<crs::DatumCandidate> datums_named(const std::string& name_key) override;
  bool names_datum_on_figure(const std::string& name_key, const crs::FigureKey& figure) override;
  std::optional<crs::FigureKey> geodetic_datum_figure(const std::string& datum_code) override;
  std::vector<std::string> ensemble_members(const std::string& datum_code) override;
  std::shared_ptr<const std::set<std::string>> ensemble_members_of_figure(const std::string& datum_code) override;
  std::optional<std::string> geographic_crs_of_datum(const std::string& datum_code) override;
  std::optional<std::string> conversion_method_code(const std::string& code) override;
  // The CRS with the reason a code has none (explain_crs_failure); the extent box of area_of_use.
  engine::OpResult<crs::Crs> epsg_crs(std::uint32_t code) override;
  engine::OpResult<std::optional<crs::GeoBox>> extent_box(std::string_view authority, std::string_view code) override;

 private:
  class SharedLists;
  std::unique_ptr<QuerySource> source_;
  // Lists and objects kept once per process (the embedded image only; null otherwise).
  std::shared_ptr<SharedLists> lists_;
  // Rows of the statements run so far, by SQL text and bound values.
  mutable std::unordered_map<std::string, SqlRows> answered_;

  // The objects kept for the image when it is not the embedded one, by type.
  mutable std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;

  std::shared_ptr<void> kept_object(std::type_index type, const std::function<std::shared_ptr<void>()>& make) const;
};

}  // namespace meridra::db
