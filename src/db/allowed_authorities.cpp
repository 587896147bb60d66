/*
 * Turns the preference table's row for a pair of authorities into a list of names, and renders the
 * EPSG to EPSG list as an SQL condition. A failed read, an argument that is no name token and a
 * table without a usable row all end in the list authority_pair makes, so callers have no error to
 * handle.
 */
#include "db/allowed_authorities.hpp"

#include <algorithm>

#include "db/sql_rows.hpp"

namespace meridra::db {

std::vector<std::string> split_authority_list(std::string_view text) {
  std::vector<std::string> out;
  while (true) {
    const std::size_t comma = text.find(',');
    std::string_view piece = text.substr(0, comma);
    const std::size_t first = piece.find_first_not_of(" \t\r\n\f\v");
    if (first != std::string_view::npos) {
      const std::size_t last = piece.find_last_not_of(" \t\r\n\f\v");
      out.emplace_back(piece.substr(first, last - first + 1));
    }
    // Tested after the piece is stored, so the text behind the last comma is kept. Without the
    // break, npos + 1 would wrap to 0, remove_prefix would remove nothing and the loop would not
    // end.
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

std::vector<std::string> query_allowed_authorities(const CrsDatabase& db, std::string_view source_authority,
                                                   std::string_view target_authority) {
  // The table holds a row or two and every transformer reads it: it is read whole, once.
  engine::OpResult<std::shared_ptr<const SqlRows>> rows = db.query_list(
      "SELECT source_auth_name, target_auth_name, allowed_authorities FROM authority_to_authority_preference");
  if (rows.ok() && is_name_token(source_authority) && is_name_token(target_authority)) {
    const std::pair<std::string_view, std::string_view> pairs[] = {{source_authority, target_authority},
                                                                   {source_authority, "any"},
                                                                   {"any", target_authority},
                                                                   {"any", "any"}};
    // The order is the precedence, the exact pair first. A row whose list is not text or holds
    // only blanks does not end the search: the next, wider pair is tried.
    for (const auto& [s, t] : pairs) {
      const SqlRows& all = **rows;
      auto match = std::find_if(all.begin(), all.end(), [&](const SqlRow& row) {
        return row.size() > 2 && column_text(row, 0) == s && column_text(row, 1) == t;
      });
      if (match == all.end() || !(*match)[2].is<strellum::sql_value::Text>()) continue;
      std::vector<std::string> list = split_authority_list((*match)[2].as<strellum::sql_value::Text>().value);
      if (!list.empty()) return list;
    }
  }
  return authority_pair(source_authority, target_authority);
}

std::string authority_filter_clause(const CrsDatabase& db) {
  const std::vector<std::string> allowed = query_allowed_authorities(db, "EPSG", "EPSG");
  std::string names;
  for (const std::string& a : allowed) {
    // One "any" lifts the whole filter, even after other names were gathered.
    if (a == "any") return "";
    // The names are written into the SQL between quotes, not bound, so one that is no code token
    // is left out.
    if (!is_code_token(a)) continue;
    if (!names.empty()) names += ",";
    names += "'" + a + "'";
  }
  if (names.empty()) return "";
  return " AND auth_name IN (" + names + ")";
}

}  // namespace meridra::db
