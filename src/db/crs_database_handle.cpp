#include "db/crs_database_handle.hpp"

#include <mutex>
#include <optional>
#include <typeindex>
#include <utility>
#include <vector>

#include "db/embedded_image.hpp"
#include "sql/compat/image_database.hpp"
#include "sql/compat/placeholders.hpp"
#include "sql/compat/typed_value.hpp"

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

  // The rows of the compatibility layer's query, without its rows of named columns: each value is made
  // once, straight into the row, and a column's declared type is looked at once, not at every value.
  engine::OpResult<SqlRows> read_list(std::string_view sql, std::span<const strellum::SqlValue> params) override {
    const common::Err<engine::OpError> failed{engine::OpError(engine::OpErrorKind::Other)};
    auto rewritten = strellum::rewrite_placeholders(sql, params);
    if (!rewritten.ok()) return failed;
    auto statement = strellum::prepare(connection_.connection(), rewritten->sql);
    if (!statement.ok()) return failed;
    if (!rewritten->params.empty() &&
        !strellum::bind_parameters(*statement, strellum::PositionalParams(std::move(rewritten->params))).ok()) {
      return failed;
    }
    const std::vector<strellum::ColumnInfo> info = strellum::column_info(*statement);
    std::vector<std::optional<std::string_view>> typed(info.size());  // none for a plain column
    for (std::size_t i = 0; i < info.size(); ++i) {
      if (info[i].decl_type && !strellum::plain_declared_type(*info[i].decl_type)) typed[i] = *info[i].decl_type;
    }
    SqlRows out;
    for (;;) {
      auto row = strellum::next_row(*statement);
      if (!row.ok()) return failed;
      if (!*row) break;
      SqlRow& values = out.emplace_back();
      values.reserve((*row)->size());
      for (std::size_t i = 0; i < (*row)->size(); ++i) {
        strellum::WrapperValue v = (*row)->value(i);
        values.push_back(strellum::typed_value(std::move(v), i < typed.size() ? typed[i] : std::nullopt));
      }
    }
    return out;
  }

 private:
  strellum::CompatConnection connection_;
};

}  // namespace

// What is kept of the embedded image for every handle: the whole lists read from it, by SQL text, and the
// objects built over it, by type; a mutex guards both, since handles on several threads share them.
class CrsDatabase::SharedLists {
 public:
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
  // The rows of a keyed statement (query_kept), by statement_key.
  std::optional<SqlRows> find_keyed(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto found = keyed_.find(key);
    if (found == keyed_.end()) return std::nullopt;
    return found->second;
  }
  void keep_keyed(std::string key, const SqlRows& rows) {
    std::lock_guard lock(mutex_);
    keyed_.emplace(std::move(key), rows);
  }
  std::shared_ptr<void> kept(std::type_index type, const std::function<std::shared_ptr<void>()>& make) {
    std::lock_guard lock(mutex_);
    // The few types kept are told apart by the address of their name, which the module holds once for
    // each, before their names are hashed and compared: every look-up of the index or of the kept answers
    // passes here.
    for (const auto& [name, object] : by_name_) {
      if (name == type.name()) return object;
    }
    std::shared_ptr<void>& slot = objects_[type];
    if (!slot) slot = make();
    by_name_.emplace_back(type.name(), slot);
    return slot;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const SqlRows>> rows_;
  std::unordered_map<std::string, SqlRows> keyed_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
  // The objects of `objects_` by the address of their type's name, as they were first asked for.
  std::vector<std::pair<const char*, std::shared_ptr<void>>> by_name_;
};

namespace {

engine::OpResult<std::unique_ptr<CrsDatabase>> on_opened(
    strellum::CompatResult<strellum::CompatConnection> connection) {
  if (!connection.ok()) return common::Err{engine::OpError(engine::OpErrorKind::Other)};
  return CrsDatabase::on_connection(std::move(*connection));
}

}  // namespace

// Every handle opens the image afresh, but over the constant bytes themselves, with the schema read once
// and the programs of texts seen before taken ready-made: the open is cheap and so is a repeated text.
engine::OpResult<std::unique_ptr<CrsDatabase>> CrsDatabase::open() {
  static const strellum::SharedImage image(embedded_crs_database());
  MERIDRA_TRY(std::unique_ptr<CrsDatabase> handle, on_opened(image.connect("<memory:bytes>")));
  static const auto lists = std::make_shared<SharedLists>();
  handle->lists_ = lists;
  return handle;
}

engine::OpResult<std::unique_ptr<CrsDatabase>> CrsDatabase::open_image(std::span<const std::uint8_t> image) {
  return on_opened(strellum::connect_image_copy(image, "<memory:bytes>"));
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

std::shared_ptr<void> CrsDatabase::kept_object(std::type_index type,
                                              const std::function<std::shared_ptr<void>()>& make) const {
  if (lists_) return lists_->kept(type, make);
  std::shared_ptr<void>& slot = objects_[type];
  if (!slot) slot = make();
  return slot;
}

namespace {

// A statement and its bound values as one text. The look-ups bind texts and integers; any other value is
// keyed by its diagnostic form.
std::string statement_key(std::string_view sql, std::span<const strellum::SqlValue> params) {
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
  return key;
}

}  // namespace

engine::OpResult<SqlRows> CrsDatabase::query_kept(const BoundSql& bound) const {
  if (!lists_) return query(bound);
  std::string key = statement_key(bound.sql, bound.params);
  if (std::optional<SqlRows> kept = lists_->find_keyed(key)) return std::move(*kept);
  MERIDRA_TRY(SqlRows rows, source_->query(bound.sql, bound.params));
  lists_->keep_keyed(std::move(key), rows);
  return rows;
}

engine::OpResult<SqlRows> CrsDatabase::query(std::string_view sql, std::span<const strellum::SqlValue> params) const {
  // A handle the process keeps serves call after call: past this many answers it starts afresh, so that what
  // it holds stays the size of a few calls' answers.
  constexpr std::size_t kMostAnswers = 4096;
  std::string key = statement_key(sql, params);
  if (auto found = answered_.find(key); found != answered_.end()) return found->second;
  MERIDRA_TRY(SqlRows rows, source_->query(sql, params));
  if (answered_.size() >= kMostAnswers) answered_.clear();
  answered_.emplace(std::move(key), rows);
  return rows;
}

}  // namespace meridra::db
