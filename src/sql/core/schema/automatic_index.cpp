/*
 * Works out which index keys a table's constraints call for and turns the stored index rows into
 * Index objects for them. automatic_index_keys derives the ordered key list from the table alone,
 * and create_automatic_indexes joins that list to the entries purely by position, so a change in
 * the order would give a root page to the wrong key. The two lists must have the same length
 * before any pairing happens. build then resolves one key's column names against the table and
 * fills in a single unique index.
 */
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

// A name the table does not have counts as no alias, so a one-column key on it still asks for an
// index, and build then reports the missing column.
bool is_rowid_alias_name(const BTreeTable& table, const std::string& name) {
  auto column = table.get_column(name);
  return column && column->second->is_rowid_alias;
}

// Two keys' collation lists alike, a missing entry standing for none.
bool same_collations(const std::vector<std::optional<Collation>>& a, const std::vector<std::optional<Collation>>& b) {
  // Runs to the longer list's end and reads past the shorter one as nullopt, so {} equals
  // {nullopt} but differs from a list that holds a collation.
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    if ((i < a.size() ? a[i] : std::nullopt) != (i < b.size() ? b[i] : std::nullopt)) return false;
  }
  return true;
}

bool has_primary_key_index(const BTreeTable& table) {
  const KeyColumns& pk = table.primary_key_columns;
  // An empty key needs no index, a key of two or more columns needs one, and a single column needs
  // one unless it is the rowid alias.
  return pk.size() >= 2 || (pk.size() == 1 && !is_rowid_alias_name(table, pk[0].first));
}

// Builds one index over `key` from the next entry.
EngineResult<std::shared_ptr<Index>> build(const BTreeTable& table, const AutomaticIndexEntry& entry,
                                           const AutomaticIndexKey& key) {
  auto index = std::make_shared<Index>();
  index->name = unquoted_name_key(entry.name);
  index->declared_name = entry.name;
  index->table_name = table.name;
  index->root_page = entry.root_page;
  for (std::size_t i = 0; i < key.columns.size(); ++i) {
    const auto& [name, order] = key.columns[i];
    auto column = table.get_column(name);
    if (!column) {
      return Err{EngineError::internal("Column " + name + " is in index " + index->name + " but not found in table " +
                                       table.name)};
    }
    index->columns.push_back(index_column_for(table, column->first, name, order));
    // Comes after index_column_for so that a collation written in the constraint's own term takes
    // precedence over the one set there.
    if (i < key.collations.size() && key.collations[i]) index->columns.back().collation = key.collations[i];
  }
  index->unique = true;
  index->ephemeral = false;
  index->has_rowid = table.has_rowid;
  index->on_conflict = key.on_conflict;
  // Called last, once the key columns and has_rowid are in place.
  set_without_rowid_row_key(*index, table);
  return index;
}

}  // namespace

std::vector<AutomaticIndexKey> automatic_index_keys(const BTreeTable& table) {
  std::vector<AutomaticIndexKey> keys;
  const KeyColumns& pk = table.primary_key_columns;
  const bool pk_index = has_primary_key_index(table);
  if (pk_index) keys.push_back({pk, table.primary_key_collations, table.primary_key_conflict});

  for (const Column& column : table.columns) {
    if (!column.unique) continue;
    // A column that is both UNIQUE and the whole primary key gets one index. With PRIMARY KEY (a,
    // b) the size test fails, so a UNIQUE on a still adds its own key; the same holds when the
    // primary key is a rowid alias and has no index to share.
    if (pk_index && pk.size() == 1 && column.name && pk[0].first == *column.name) continue;
    keys.push_back({{{column.name.value_or(std::string()), SortOrder::Asc}}, {}, column.unique_conflict});
  }

  if (table.unique_sets) {
    for (const UniqueSet& set : *table.unique_sets) {
      // A UNIQUE set over exactly the primary key's (name, order) pairs, compared alike, shares the key's index.
      const bool same_as_pk = pk_index && set.columns.size() == pk.size() &&
                              same_collations(set.collations, table.primary_key_collations) &&
                              std::all_of(pk.begin(), pk.end(), [&](const auto& key) {
                                // Whole (name, order) pairs are compared, so a DESC in the key is
                                // not matched by a ASC in the set.
                                return std::find(set.columns.begin(), set.columns.end(), key) != set.columns.end();
                              });
      if (same_as_pk) continue;
      keys.push_back({set.columns, set.collations, set.resolve});
    }
  }
  return keys;
}

EngineResult<std::vector<std::shared_ptr<Index>>> create_automatic_indexes(
    const BTreeTable& table, const std::vector<AutomaticIndexEntry>& entries) {
  const std::vector<AutomaticIndexKey> keys = automatic_index_keys(table);
  if (keys.empty()) {
    // No keys has two causes, told apart here: the table has no primary key at all, or its key is
    // a lone rowid alias without other unique constraints.
    if (table.primary_key_columns.empty()) {
      return Err{EngineError::internal(
          "Cannot create automatic index for table without primary key or unique constraint")};
    }
    return Err{EngineError::corrupt(
        "should not create an automatic index on table with a single column as rowid_alias and no UNIQUE columns")};
  }
  // Keeps entries[i] in range below. PRIMARY KEY (a, b) plus c UNIQUE gives two keys, so exactly
  // two entries are accepted.
  if (keys.size() != entries.size()) return Err{count_mismatch()};
  std::vector<std::shared_ptr<Index>> out;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    MERIDRA_TRY(auto index, build(table, entries[i], keys[i]));
    out.push_back(std::move(index));
  }
  return out;
}

}  // namespace quorl::core
