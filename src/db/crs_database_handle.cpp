#include "db/crs_database_handle.hpp"

#include <mutex>

#include "db/embedded_image.hpp"
#include "db/identification_index.hpp"
#include "sql/extensions/builtin_extensions.hpp"

namespace meridra::db {
namespace {

// The handle's way to SQL: the compatibility layer's connection, every failure one kind Other.
class CompatQuerySource final : public QuerySource {
 public:
  explicit CompatQuerySource(strellum::CompatConnection connection) : connection_(std::move(connection)) {}

  engine::OpResult<SqlRows> query(std::string_view sql, std::span<const strellum::SqlValue> params) override {
    strellum::CompatResult<std::vector<strellum::CompatRow>> rows = connection_.query(sql, params);
    if (!rows.ok()) return common::Err{engine::OpError(engine::OpErrorKind::Other)};
    SqlRows out;
    out.reserve(rows->size());
    for (const strellum::CompatRow& row : *rows) out.push_back(row.values());
    return out;
  }

 private:
  strellum::CompatConnection connection_;
};

// The schema and statistics of the embedded image, read once per process and shared by every handle: the
// image is constant, so what its schema table says never changes.
std::shared_ptr<const quorl::core::Schema> embedded_schema() {
  static const std::shared_ptr<const quorl::core::Schema> schema = []() -> std::shared_ptr<const quorl::core::Schema> {
    auto database = quorl::Database::open_over_image(embedded_crs_database());
    if (!database.ok()) return nullptr;
    return (*database)->schema().read();
  }();
  return schema;
}

// The compiled SELECT programs of the embedded image, shared by every handle: all of them read the one
// shared schema, so a program compiled on one handle serves the others.
const std::shared_ptr<quorl::ProgramCache>& embedded_programs() {
  static const auto programs = std::make_shared<quorl::ProgramCache>();
  return programs;
}

}  // namespace

// The whole lists read from the embedded image, by SQL text, and the identification index of the image;
// a mutex guards the lists and the index guards itself, since handles on several threads share them.
class CrsDatabase::SharedLists {
 public:
  const std::shared_ptr<IdentificationIndex>& identification() const { return index_; }

  std::shared_ptr<const SqlRows> find(const std::string& sql) const {
    std::lock_guard lock(mutex_);
    auto found = rows_.find(sql);
    return found == rows_.end() ? nullptr : found->second;
  }
  // The list kept for the text: this one, or the one another thread kept first.
  std::shared_ptr<const SqlRows> keep(std::string sql, std::shared_ptr<const SqlRows> rows) {
    std::lock_guard lock(mutex_);
    return rows_.emplace(std::move(sql), std::move(rows)).first->second;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const SqlRows>> rows_;
  const std::shared_ptr<IdentificationIndex> index_ = std::make_shared<IdentificationIndex>();
};

namespace {

engine::OpResult<std::unique_ptr<CrsDatabase>> connect_handle(
    const quorl::EngineResult<std::shared_ptr<quorl::Database>>& database) {
  if (!database.ok()) return common::Err{engine::OpError(engine::OpErrorKind::Other)};
  // Every connection of the system carries the UUID and date-time functions, this one included.
  strellum::StrellumResult<strellum::Connection> connection =
      strellum::connect(*database, quorl::core::builtin_extensions());
  if (!connection.ok()) return common::Err{engine::OpError(engine::OpErrorKind::Other)};
  return CrsDatabase::on_connection(strellum::CompatConnection("<memory:bytes>", std::move(*connection)));
}

}  // namespace

// Every handle opens the image afresh, but over the constant bytes themselves (a page is copied only if
// written, which a read-only handle never does), with the schema read once and the programs of texts
// seen before taken ready-made: the open is cheap and so is a repeated text.
engine::OpResult<std::unique_ptr<CrsDatabase>> CrsDatabase::open() {
  std::shared_ptr<const quorl::core::Schema> schema = embedded_schema();
  if (!schema) return common::Err{engine::OpError(engine::OpErrorKind::Other)};
  MERIDRA_TRY(std::unique_ptr<CrsDatabase> handle,
              connect_handle(quorl::Database::open_over_image(embedded_crs_database(), std::move(schema),
                                                              embedded_programs())));
  static const auto lists = std::make_shared<SharedLists>();
  handle->lists_ = lists;
  return handle;
}

engine::OpResult<std::unique_ptr<CrsDatabase>> CrsDatabase::open_image(std::span<const std::uint8_t> image) {
  return connect_handle(quorl::Database::open_from_memory(image));
}

std::unique_ptr<CrsDatabase> CrsDatabase::on_connection(strellum::CompatConnection connection) {
  return std::make_unique<CrsDatabase>(std::make_unique<CompatQuerySource>(std::move(connection)));
}

engine::OpResult<std::shared_ptr<const SqlRows>> CrsDatabase::query_list(std::string_view sql) const {
  std::string key(sql);
  if (lists_) {
    if (std::shared_ptr<const SqlRows> kept = lists_->find(key)) return kept;
  }
  MERIDRA_TRY(SqlRows rows, source_->query(sql, {}));
  auto shared = std::make_shared<const SqlRows>(std::move(rows));
  if (!lists_) return shared;
  return lists_->keep(std::move(key), std::move(shared));
}

std::shared_ptr<IdentificationIndex> CrsDatabase::identification_index() const {
  if (lists_) return lists_->identification();
  if (!identification_) identification_ = std::make_shared<IdentificationIndex>();
  return identification_;
}

engine::OpResult<SqlRows> CrsDatabase::query(std::string_view sql, std::span<const strellum::SqlValue> params) const {
  // The look-ups bind texts only; any other value is keyed by its diagnostic form.
  std::string key(sql);
  for (const strellum::SqlValue& p : params) {
    key += '\0';
    if (p.is<strellum::sql_value::Text>()) {
      key += '\1';
      key += p.as<strellum::sql_value::Text>().value;
    } else {
      key += p.debug();
    }
  }
  if (auto found = answered_.find(key); found != answered_.end()) return found->second;
  MERIDRA_TRY(SqlRows rows, source_->query(sql, params));
  answered_.emplace(std::move(key), rows);
  return rows;
}

}  // namespace meridra::db
