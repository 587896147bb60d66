/*
 * Builds the index descriptions that need a table's columns, above all for WITHOUT ROWID tables,
 * whose rows are reached by their key columns. without_rowid_key_columns fixes the key order,
 * without_rowid_record_columns extends it to the whole record, and
 * Index::without_rowid_primary_key turns that into an index. set_without_rowid_row_key does the
 * matching work for the other indexes of such a table. index_key_info then sums up an index's sort
 * orders and key width, so key_suffix must be filled before it is called.
 */
#include "sql/core/schema/index.hpp"

#include "sql/core/schema/ident.hpp"
#include "sql/core/types/debug_text.hpp"

namespace quorl::core {

IndexColumn index_column_for(const BTreeTable& table, std::size_t pos, std::string_view name, SortOrder order) {
  const Column& column = table.columns.at(pos);
  return IndexColumn{normalize_ident(name), order, pos, column.collation, column.default_expr};
}

// A column that the key names twice keeps its first place: for a table (a, b, c), PRIMARY KEY (b,
// a, b) gives the positions 1, 0.
std::vector<std::size_t> without_rowid_key_columns(const BTreeTable& table) {
  std::vector<std::size_t> out;
  std::vector<bool> taken(table.columns.size(), false);
  for (const auto& [key_name, order] : table.primary_key_columns) {
    auto found = table.get_column(key_name);
    if (!found || taken[found->first]) continue;
    taken[found->first] = true;
    out.push_back(found->first);
  }
  return out;
}

std::vector<std::size_t> without_rowid_record_columns(const BTreeTable& table) {
  std::vector<std::size_t> out = without_rowid_key_columns(table);
  std::vector<bool> taken(table.columns.size(), false);
  for (std::size_t i : out) taken[i] = true;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (!taken[i]) out.push_back(i);
  }
  return out;
}

// For a table (a, b, c) with PRIMARY KEY (a, b) and an index on b, with equal collations, a is not
// in the entry yet and becomes key_suffix[0], field 1, while b is field 0. row_key_fields is then
// {1, 0}.
void set_without_rowid_row_key(Index& index, const BTreeTable& table) {
  index.key_suffix.clear();
  index.row_key_fields.clear();
  if (table.has_rowid) return;
  for (std::size_t k = 0; k < table.primary_key_columns.size(); ++k) {
    const auto& [key_name, key_order] = table.primary_key_columns[k];
    const auto found = table.get_column(key_name);
    if (!found) continue;
    const std::size_t pos = found->first;
    const std::optional<Collation> declared =
        k < table.primary_key_collations.size() ? table.primary_key_collations[k] : std::nullopt;
    // The collation written in the key wins over the column's own, and Binary stands in when
    // neither is given.
    const Collation key_collation = declared.value_or(found->second->collation.value_or(Collation::Binary));
    std::optional<std::size_t> field;
    for (std::size_t j = 0; j < index.columns.size() && !field; ++j) {
      const IndexColumn& c = index.columns[j];
      if (c.pos_in_table == pos && c.collation.value_or(Collation::Binary) == key_collation) field = j;
    }
    // A key named twice (a damaged schema) is one field of the entry.
    for (std::size_t j = 0; j < index.key_suffix.size() && !field; ++j) {
      if (index.key_suffix[j].pos_in_table == pos) field = index.columns.size() + j;
    }
    if (!field) {
      // Worked out before the push, so it is the number the new field is about to get.
      field = index.columns.size() + index.key_suffix.size();
      index.key_suffix.push_back(index_column_for(table, pos, key_name, key_order));
      // index_column_for filled in the column's collation, which the key's may override.
      index.key_suffix.back().collation = key_collation;
    }
    index.row_key_fields.push_back(*field);
  }
}

std::shared_ptr<Index> Index::without_rowid_primary_key(const BTreeTable& table) {
  auto index = std::make_shared<Index>();
  index->name = "__without_rowid_pk_" + table.name;
  index->table_name = table.name;
  index->root_page = table.root_page;
  for (std::size_t i : without_rowid_record_columns(table)) {
    const std::string name = table.columns[i].name ? normalize_ident(*table.columns[i].name) : std::string();
    SortOrder order = SortOrder::Asc;
    for (const auto& [key_name, key_order] : table.primary_key_columns) {
      // The first key entry naming the column decides its order, as it decides its place in
      // without_rowid_key_columns.
      if (normalize_ident(key_name) == name) {
        order = key_order;
        break;
      }
    }
    index->columns.push_back(index_column_for(table, i, name, order));
  }
  index->unique = true;
  index->ephemeral = false;
  index->has_rowid = false;
  index->on_conflict = table.primary_key_conflict;
  return index;
}

std::string Index::debug() const {
  std::string out = "Index { name: " + debug_quoted(name) + ", table_name: " + debug_quoted(table_name) +
                    ", root_page: " + std::to_string(root_page) + ", columns: [";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const IndexColumn& c = columns[i];
    if (i) out += ", ";
    out += "IndexColumn { name: " + debug_quoted(c.name) + ", order: " + sort_order_debug(c.order) +
           ", pos_in_table: " + std::to_string(c.pos_in_table) + ", collation: " +
           (c.collation ? std::string("Some(") + collation_name(*c.collation) + ")" : std::string("None")) +
           ", default: " + (c.default_expr ? "Some(..)" : "None") + " }";
  }
  out += "], unique: ";
  out += unique ? "true" : "false";
  out += ", ephemeral: ";
  out += ephemeral ? "true" : "false";
  out += ", has_rowid: ";
  out += has_rowid ? "true" : "false";
  out += ", on_conflict: ";
  out += resolve_type_debug(on_conflict);
  out += " }";
  return out;
}

IndexKeyInfo index_key_info(const Index& index) {
  IndexKeyInfo info;
  info.descending.reserve(index.columns.size() + index.key_suffix.size());
  for (const IndexColumn& c : index.columns) info.descending.push_back(c.order == SortOrder::Desc);
  for (const IndexColumn& c : index.key_suffix) info.descending.push_back(c.order == SortOrder::Desc);
  // The rowid counts in the width but has no flag in `descending`: two columns and a rowid give
  // two flags and a width of 3.
  info.column_count = index.columns.size() + index.key_suffix.size() + (index.has_rowid ? 1 : 0);
  info.has_rowid = index.has_rowid;
  return info;
}

}  // namespace quorl::core
