#include "sql/core/schema/automatic_index.hpp"

#include <algorithm>
#include <optional>

#include "sql/core/schema/ident.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using KeyColumns = std::vector<std::pair<std::string, SortOrder>>;

EngineError count_mismatch() {
  return EngineError::corrupt("number of auto_indices in schema should be same number of indices calculated");
}

bool is_rowid_alias_name(const BTreeTable& table, const std::string& name) {
  auto column = table.get_column(name);
  return column && column->second->is_rowid_alias;
}

// Builds one index over `columns` from the next entry.
EngineResult<std::shared_ptr<Index>> build(const BTreeTable& table, const AutomaticIndexEntry& entry,
                                           const KeyColumns& columns, ResolveType on_conflict) {
  auto index = std::make_shared<Index>();
  index->name = normalize_ident(entry.name);
  index->table_name = table.name;
  index->root_page = entry.root_page;
  for (const auto& [name, order] : columns) {
    auto column = table.get_column(name);
    if (!column) {
      return Err{EngineError::internal("Column " + name + " is in index " + index->name + " but not found in table " +
                                       table.name)};
    }
    index->columns.push_back(index_column_for(table, column->first, name, order));
  }
  index->unique = true;
  index->ephemeral = false;
  index->has_rowid = table.has_rowid;
  index->on_conflict = on_conflict;
  return index;
}

}  // namespace

EngineResult<std::vector<std::shared_ptr<Index>>> create_automatic_indexes(
    const BTreeTable& table, const std::vector<AutomaticIndexEntry>& entries) {
  std::vector<std::shared_ptr<Index>> out;
  std::size_t next = 0;
  auto take = [&](const KeyColumns& columns, ResolveType on_conflict) -> EngineStatus {
    if (next >= entries.size()) return Err{count_mismatch()};
    MERIDRA_TRY(auto index, build(table, entries[next++], columns, on_conflict));
    out.push_back(std::move(index));
    return meridra::common::Unit{};
  };

  const KeyColumns& pk = table.primary_key_columns;
  const bool pk_index = pk.size() >= 2 || (pk.size() == 1 && !is_rowid_alias_name(table, pk[0].first));
  if (pk_index) MERIDRA_CHECK(take(pk, table.primary_key_conflict));

  bool column_unique = false;
  for (const Column& column : table.columns) {
    if (!column.unique) continue;
    if (pk_index && pk.size() == 1 && column.name && pk[0].first == *column.name) continue;
    column_unique = true;
    MERIDRA_CHECK(take({{column.name.value_or(std::string()), SortOrder::Asc}}, column.unique_conflict));
  }

  if (table.unique_sets) {
    for (const UniqueSet& set : *table.unique_sets) {
      // A UNIQUE set over exactly the primary key's (name, order) pairs shares the key's index.
      const bool same_as_pk = pk_index && set.columns.size() == pk.size() &&
                              std::all_of(pk.begin(), pk.end(), [&](const auto& key) {
                                return std::find(set.columns.begin(), set.columns.end(), key) != set.columns.end();
                              });
      if (same_as_pk) continue;
      MERIDRA_CHECK(take(set.columns, set.resolve));
    }
  } else if (!pk_index && !column_unique) {
    if (pk.empty()) {
      return Err{EngineError::internal(
          "Cannot create automatic index for table without primary key or unique constraint")};
    }
    return Err{EngineError::corrupt(
        "should not create an automatic index on table with a single column as rowid_alias and no UNIQUE columns")};
  }
  if (next != entries.size()) return Err{count_mismatch()};
  return out;
}

}  // namespace quorl::core
