#include "db/crs_database_handle.hpp"

#include "db/embedded_image.hpp"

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

}  // namespace

engine::OpResult<std::unique_ptr<CrsDatabase>> CrsDatabase::open() { return open_image(embedded_crs_database()); }

engine::OpResult<std::unique_ptr<CrsDatabase>> CrsDatabase::open_image(std::span<const std::uint8_t> image) {
  strellum::StrellumResult<strellum::Database> database = strellum::open_from_bytes(image);
  if (!database.ok()) return common::Err{engine::OpError(engine::OpErrorKind::Other)};
  strellum::StrellumResult<strellum::Connection> connection = strellum::connect(*database);
  if (!connection.ok()) return common::Err{engine::OpError(engine::OpErrorKind::Other)};
  return on_connection(strellum::CompatConnection("<memory:bytes>", std::move(*connection)));
}

std::unique_ptr<CrsDatabase> CrsDatabase::on_connection(strellum::CompatConnection connection) {
  return std::make_unique<CrsDatabase>(std::make_unique<CompatQuerySource>(std::move(connection)));
}

engine::OpResult<SqlRows> CrsDatabase::query(std::string_view sql, std::span<const strellum::SqlValue> params) const {
  return source_->query(sql, params);
}

}  // namespace meridra::db
