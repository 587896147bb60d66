/*
 * Runs a query in one pass: placeholders are rewritten, the statement is prepared and bound, and
 * rows are stepped to the end, each value going through typed_value with its column's declared
 * type. A failure at any stage returns at once and drops the rows already read. The returned rows
 * hold their own values and share one column table.
 */
#include "sql/compat/compat_connection.hpp"

#include "sql/compat/placeholders.hpp"
#include "sql/compat/typed_value.hpp"

namespace strellum {

using meridra::common::Err;

std::optional<std::size_t> CompatRow::position(std::string_view name) const {
  auto it = columns_->positions.find(std::string(name));
  if (it == columns_->positions.end()) return std::nullopt;
  return it->second;
}

const SqlValue* CompatRow::get(std::string_view name) const {
  // The position comes from the shared column table, so it is checked against this row's own
  // values before it is used as an index.
  auto p = position(name);
  return p && *p < values_.size() ? &values_[*p] : nullptr;
}

CompatResult<std::vector<CompatRow>> CompatConnection::query(std::string_view sql,
                                                             std::span<const SqlValue> params) const {
  auto rewritten = rewrite_placeholders(sql, params);
  if (!rewritten.ok()) return Err{CompatError(CompatError::Kind::Other, rewritten.error())};
  auto execution = [](const StrellumError& e) { return CompatError(CompatError::Kind::Execution, e.to_string()); };

  auto statement = prepare(connection_, rewritten->sql);
  if (!statement.ok()) return Err{execution(statement.error())};
  const std::vector<ColumnInfo> info = column_info(*statement);
  auto columns = std::make_shared<CompatRow::Columns>();
  for (std::size_t i = 0; i < info.size(); ++i) {
    columns->names.push_back(info[i].name);
    // Assignment lets a later column of the same name win: for columns a, b, a the map sends a to
    // 2, while names keeps all three.
    columns->positions[info[i].name] = i;
  }
  if (!rewritten->params.empty()) {
    auto bound = bind_parameters(*statement, PositionalParams(std::move(rewritten->params)));
    if (!bound.ok()) return Err{execution(bound.error())};
  }
  std::vector<CompatRow> rows;
  for (;;) {
    auto row = next_row(*statement);
    if (!row.ok()) return Err{execution(row.error())};
    if (!*row) break;
    std::vector<SqlValue> values;
    values.reserve((*row)->size());
    for (std::size_t i = 0; i < (*row)->size(); ++i) {
      std::optional<std::string_view> type;
      // The view points into info, which must therefore outlive this loop. A column without a
      // declared type passes none, and its values keep their plain kind.
      if (i < info.size() && info[i].decl_type) type = *info[i].decl_type;
      values.push_back(typed_value((*row)->value(i), type));
    }
    rows.emplace_back(columns, std::move(values));
  }
  return rows;
}

}  // namespace strellum
