/*
 * Answers questions about a table's columns and renders the whole table as debug text. Lookups and
 * the star filter work on the normalised column names, and a column without a name never matches
 * in either. The debug text is assembled from small list helpers plus each column's own debug
 * text, in a fixed field order.
 */
#include "sql/core/schema/btree_table.hpp"

#include "sql/core/schema/ident.hpp"
#include "sql/core/types/ascii.hpp"
#include "sql/core/types/debug_text.hpp"

namespace quorl::core {

const char* sort_order_debug(SortOrder o) noexcept { return o == SortOrder::Desc ? "Desc" : "Asc"; }

// Normalises the argument only; the stored names are expected to be normalised already. The scan
// is linear and stops at the first match. The returned pointer refers into `columns`, so it is
// valid only while that vector is neither changed nor destroyed.
std::optional<std::pair<std::size_t, const Column*>> BTreeTable::get_column(std::string_view column_name) const {
  const std::string wanted = normalize_ident(column_name);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name && *columns[i].name == wanted) return std::make_pair(i, &columns[i]);
  }
  return std::nullopt;
}

// Entry i belongs to columns[i], and a column without a collation keeps its place as nullopt, so
// callers can index the result by column position.
std::vector<std::optional<Collation>> BTreeTable::collect_column_byte_field() const {
  std::vector<std::optional<Collation>> out;
  out.reserve(columns.size());
  for (const Column& c : columns) out.push_back(c.collation);
  return out;
}

// The hidden test comes first, so a hidden column stays out even when it has no name or no
// exclusion list is given. A null `excluded` excludes nothing.
bool keep_column_in_star(const Column& column, const std::vector<std::string>* excluded) {
  if (column.hidden) return false;
  if (!excluded || !column.name) return true;
  for (const std::string& e : *excluded) {
    if (equals_ignore_ascii_case(e, *column.name)) return false;
  }
  return true;
}

namespace {

// Gives text such as [("a", Asc), ("b", Desc)], and [] for an empty list.
std::string debug_pairs(const std::vector<std::pair<std::string, SortOrder>>& pairs) {
  std::string out = "[";
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i) out += ", ";
    out += "(" + debug_quoted(pairs[i].first) + ", " + sort_order_debug(pairs[i].second) + ")";
  }
  return out + "]";
}

std::string debug_strings(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += debug_quoted(items[i]);
  }
  return out + "]";
}

}  // namespace

// Leaves out has_autoincrement, the key and set collations, the declared names and the SQL text,
// so two tables that differ only in those print alike.
std::string BTreeTable::debug() const {
  std::string out = "BTreeTable { root_page: " + std::to_string(root_page) + ", db_index: " + std::to_string(db_index) +
                    ", name: " + debug_quoted(name) + ", primary_key_columns: " + debug_pairs(primary_key_columns) +
                    ", columns: [";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i) out += ", ";
    out += columns[i].debug();
  }
  out += "], has_rowid: ";
  out += has_rowid ? "true" : "false";
  out += ", is_strict: ";
  out += is_strict ? "true" : "false";
  out += ", unique_sets: ";
  // An unset optional prints None and a present but empty list prints Some([]), which keeps the
  // two states distinguishable.
  if (unique_sets) {
    out += "Some([";
    for (std::size_t i = 0; i < unique_sets->size(); ++i) {
      if (i) out += ", ";
      out += "UniqueSet { columns: " + debug_pairs((*unique_sets)[i].columns) +
             ", resolve: " + resolve_type_debug((*unique_sets)[i].resolve) + " }";
    }
    out += "])";
  } else {
    out += "None";
  }
  out += ", primary_key_conflict: ";
  out += resolve_type_debug(primary_key_conflict);
  out += ", foreign_keys: [";
  for (std::size_t i = 0; i < foreign_keys.size(); ++i) {
    const ForeignKeyDef& fk = foreign_keys[i];
    if (i) out += ", ";
    out += "ForeignKeyDef { id: " + std::to_string(fk.id) + ", from_cols: " + debug_strings(fk.from_cols) +
           ", to_table: " + debug_quoted(fk.to_table) + ", to_cols: " + debug_strings(fk.to_cols) +
           ", on_update: " + debug_quoted(fk.on_update) + ", on_delete: " + debug_quoted(fk.on_delete) +
           ", match_clause: " + debug_quoted(fk.match_clause) + " }";
  }
  out += "] }";
  return out;
}

}  // namespace quorl::core
