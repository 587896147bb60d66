#include "db/sql_rows.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "common/numbers.hpp"

namespace meridra::db {

namespace sv = strellum::sql_value;

std::optional<std::string> column_text(const SqlRow& row, std::size_t index) {
  if (index >= row.size()) return std::nullopt;
  const strellum::SqlValue& v = row[index];
  if (v.is<sv::Text>()) return v.as<sv::Text>().value;
  if (v.is<sv::I64>()) return common::format_int(v.as<sv::I64>().value);
  return std::nullopt;
}

std::optional<double> column_number(const SqlRow& row, std::size_t index) {
  if (index >= row.size()) return std::nullopt;
  const strellum::SqlValue& v = row[index];
  if (v.is<sv::F64>()) return v.as<sv::F64>().value;
  if (v.is<sv::I64>()) return static_cast<double>(v.as<sv::I64>().value);
  return std::nullopt;
}

std::optional<SqlRow> first_row(SqlRows rows) {
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

std::optional<std::string> first_column_text(const SqlRow& row) { return column_text(row, 0); }

std::vector<std::string> first_column_texts(const SqlRows& rows) {
  std::vector<std::string> out;
  for (const SqlRow& row : rows) {
    if (auto text = column_text(row, 0)) out.push_back(std::move(*text));
  }
  return out;
}

namespace {

bool is_ascii_alnum(char c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

bool is_code_token(std::string_view text) noexcept {
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_ascii_alnum(c)) return false;
  }
  return true;
}

bool is_name_token(std::string_view text) noexcept {
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_ascii_alnum(c) && c != '_') return false;
  }
  return true;
}

std::string code_predicate(std::string_view column, std::string_view code, std::string_view parameter) {
  bool digits = true;
  for (char c : code) digits = digits && c >= '0' && c <= '9';
  std::string out(column);
  out += '=';
  if (digits) {
    out += "CAST(";
    out += parameter;
    out += " AS INTEGER)";
  } else {
    out += parameter;
  }
  return out;
}

BoundSql& BoundSql::operator<<(std::string_view text) {
  sql += text;
  return *this;
}

namespace {

std::string next_parameter(std::vector<strellum::SqlValue>& params, std::string_view value) {
  params.push_back(strellum::SqlValue{sv::Text{std::string(value)}});
  return "$" + common::format_int(static_cast<std::int64_t>(params.size()));
}

}  // namespace

BoundSql& BoundSql::bind(std::string_view value) {
  sql += next_parameter(params, value);
  return *this;
}

BoundSql& BoundSql::code_equals(std::string_view column, std::string_view code) {
  sql += code_predicate(column, code, next_parameter(params, code));
  return *this;
}

BoundSql& BoundSql::code_in(std::string_view column, const std::vector<std::string>& codes) {
  if (codes.size() == 1) return code_equals(column, codes.front());
  if (codes.empty()) {
    sql += "0";
    return *this;
  }
  // All-digit codes are bound as integers, the form they are stored in: a cast of each value would keep
  // the engine from reading the list through the column's index.
  std::vector<std::int64_t> numbers;
  for (const std::string& code : codes) {
    std::int64_t n = 0;
    const bool digits = !code.empty() && code.size() <= 18 &&
                        std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || std::from_chars(code.data(), code.data() + code.size(), n).ec != std::errc()) break;
    numbers.push_back(n);
  }
  sql += column;
  sql += " IN (";
  // The list is filled up to eight codes (a power of two past that) with its last code, which a list
  // matches once however often it holds it: a list of the three or the five CRSs of a datum is written in
  // the same text, and the engine compiles it once per process.
  std::size_t length = 8;
  while (length < codes.size()) length *= 2;
  for (std::size_t i = 0; i < length; ++i) {
    const std::size_t k = std::min(i, codes.size() - 1);
    if (i > 0) sql += ", ";
    if (numbers.size() == codes.size()) {
      params.push_back(strellum::SqlValue{sv::I64{numbers[k]}});
      sql += "$" + common::format_int(static_cast<std::int64_t>(params.size()));
    } else {
      // The value side of code_predicate: "=" and what follows.
      sql += std::string_view(code_predicate("", codes[k], next_parameter(params, codes[k]))).substr(1);
    }
  }
  sql += ')';
  return *this;
}

std::vector<std::string> authority_pair(std::string_view first, std::string_view second) {
  std::vector<std::string> out{std::string(first)};
  if (second != first) out.emplace_back(second);
  return out;
}

}  // namespace meridra::db
