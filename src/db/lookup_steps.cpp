/*
 * Gives the look-ups their error kinds: an authority or code that is no name token is
 * IllegalArgValue, a failed query or a required column without text is Other, and a query that
 * yields no row is FileNotFoundOrInvalid.
 */
#include "db/lookup_steps.hpp"

namespace meridra::db {

using engine::OpErrorKind;

engine::OpStatus check_tokens(std::string_view authority, std::string_view code) {
  if (!is_name_token(authority) || !is_name_token(code)) return op_error(OpErrorKind::IllegalArgValue);
  return common::Unit{};
}

engine::OpResult<SqlRow> query_first_row(const CrsDatabase& db, const BoundSql& sql) {
  engine::OpResult<SqlRows> rows = db.query_kept(sql);
  if (!rows.ok()) return op_error(OpErrorKind::Other);
  std::optional<SqlRow> row = first_row(std::move(rows).value());
  if (!row) return op_error(OpErrorKind::FileNotFoundOrInvalid);
  return std::move(*row);
}

engine::OpResult<std::string> required_text(const SqlRow& row, std::size_t index) {
  std::optional<std::string> text = column_text(row, index);
  if (!text) return op_error(OpErrorKind::Other);
  return std::move(*text);
}

}  // namespace meridra::db
