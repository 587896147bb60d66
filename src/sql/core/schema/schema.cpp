/*
 * Keeps the tables, views, indexes, triggers and statistics that statements look up by name. A
 * schema starts with the plain, normalised names of one database; merge_from makes it a combined
 * one, where entries also stand under "alias.name" and a plain name belongs to one database at a
 * time. key_in_database and key_for_database choose between the two kinds of key for the lookups.
 * indexes_ and index_names_ describe the same indexes, so lists are stored through set_index_list,
 * which updates both. The with_ methods return changed copies and leave this schema as it is.
 */
#include "sql/core/schema/schema.hpp"

#include <algorithm>
#include <unordered_set>

#include "sql/core/schema/database_qualifier.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl::core {

namespace {

// The schema tables' older names.
std::string table_key(std::string_view name) {
  // Normalising first lets other spellings reach the tests below: [SQLITE_MASTER] gives
  // sqlite_schema.
  std::string key = normalize_ident(name);
  if (key == "sqlite_master") return "sqlite_schema";
  if (key == "sqlite_temp_master") return "sqlite_temp_schema";
  return key;
}

// One empty list that lives as long as the program, so that lookups returning a reference have
// something to refer to when they find nothing.
const std::vector<std::shared_ptr<Index>>& no_indexes() {
  static const std::vector<std::shared_ptr<Index>> empty;
  return empty;
}

}  // namespace

// The schema table has no row that describes itself, so its definition is built by hand. The
// SQLite file format puts its root at page 1.
std::shared_ptr<BTreeTable> schema_table_definition() {
  auto table = std::make_shared<BTreeTable>();
  table->root_page = 1;
  table->name = "sqlite_schema";
  const std::pair<const char*, const char*> columns[] = {
      {"type", "TEXT"}, {"name", "TEXT"}, {"tbl_name", "TEXT"}, {"rootpage", "INT"}, {"sql", "TEXT"}};
  for (const auto& [name, type] : columns) {
    Column c;
    c.name = name;
    c.ty_str = type;
    c.ty = column_type_from_declared(std::string_view(type));
    table->columns.push_back(std::move(c));
  }
  return table;
}

Schema::Schema() {
  tables_.set("sqlite_schema", std::make_shared<const Table>(Table::btree(schema_table_definition())));
}

// The sharing is checked when the reference is handed out, not when it is written through. A
// reference kept while the schema is copied would write into the map that both then share, so ask
// for it again after a copy.
StatisticsMap& Schema::statistics() {
  // Copies share the statistics until one changes them; the one that does takes a copy of its own.
  if (statistics_.use_count() != 1) statistics_ = std::make_shared<StatisticsMap>(*statistics_);
  return *statistics_;
}

// Replaces the index list of one key and keeps index_names_ in step: the old list's names are
// taken out, then the new list's are added. An empty list erases the key. One index may stand
// under both "main.t" and "t", so an entry is removed only when key and pointer both match, and
// the index stays findable through the other key.
void Schema::set_index_list(const std::string& key, std::vector<std::shared_ptr<Index>> list) {
  if (const std::vector<std::shared_ptr<Index>>* before = indexes_.get(key)) {
    for (const std::shared_ptr<Index>& index : *before) {
      const auto* named = index_names_.get(index->name);
      if (!named) continue;
      std::vector<std::pair<std::string, std::shared_ptr<Index>>> kept;
      for (const auto& entry : *named) {
        if (entry.first != key || entry.second != index) kept.push_back(entry);
      }
      if (kept.empty()) {
        index_names_.erase(index->name);
      } else {
        index_names_.set(index->name, std::move(kept));
      }
    }
  }
  for (const std::shared_ptr<Index>& index : list) {
    index_names_.update(index->name, [&](auto& entries) { entries.emplace_back(key, index); });
  }
  if (list.empty()) {
    indexes_.erase(key);
  } else {
    // Comes last, because `before` points into indexes_ and the loop above still reads `list`.
    indexes_.set(key, std::move(list));
  }
}

namespace {

// The order an unqualified name searches the databases in, as for tables and triggers: the temporary
// database (1) first, then main (0), then the attached ones in the order they were attached.
std::size_t search_rank(std::size_t database) { return database == 1 ? 0 : database == 0 ? 1 : database; }

}  // namespace

// Finds an index without knowing its table: index_names_ gives the candidates, and each
// candidate's key leads to its table, whose db_index tells the database. A candidate whose key
// finds no table is passed over. With candidates in databases 2, 0 and 1 the ranks are 2, 1 and 0,
// so the one in database 1 wins.
std::optional<std::pair<std::shared_ptr<Index>, std::size_t>> Schema::find_index(
    std::string_view name, std::optional<std::size_t> database) const {
  const auto* named = index_names_.get(normalize_ident(name));
  if (!named) return std::nullopt;
  std::optional<std::pair<std::shared_ptr<Index>, std::size_t>> best;
  for (const auto& [key, index] : *named) {
    const std::shared_ptr<const Table>* table = tables_.get(key);
    if (!table) continue;
    const std::shared_ptr<BTreeTable> btree = (*table)->btree_table();
    const std::size_t index_db = btree ? btree->db_index : 0;
    if (database && index_db != *database) continue;
    // Only a strictly lower rank replaces the best, so of two entries in the same database, such
    // as those of a plain and a qualified key, the first is kept.
    if (!best || search_rank(index_db) < search_rank(best->second)) best = std::make_pair(index, index_db);
  }
  return best;
}

// Goes through table_key, so the older names of the schema tables work here too.
std::shared_ptr<const Table> Schema::get_table(std::string_view name) const {
  auto it = tables_.find(table_key(name));
  return it == tables_.end() ? nullptr : it->second;
}

std::shared_ptr<const Table> Schema::get_table_in_database(std::optional<std::string_view> database,
                                                           std::string_view name) const {
  const std::optional<std::string> key = key_in_database(database, name);
  if (!key) return nullptr;
  auto it = tables_.find(*key);
  return it == tables_.end() ? nullptr : it->second;
}

// The name "T" in "main" gives "main.t" in a combined schema and "t" in a schema of main alone.
// Without a qualifier the key is the plain one in both, which in a combined schema finds whichever
// database holds that name.
std::optional<std::string> Schema::key_in_database(std::optional<std::string_view> database,
                                                   std::string_view name) const {
  if (!database) return table_key(name);
  const std::string db = database_key(*database);
  if (combined_) return db + "." + table_key(name);
  // The plain names of a combined schema may belong to any database; in a schema of main alone they
  // are main's.
  if (db == "main") return table_key(name);
  return std::nullopt;
}

// The counterpart of key_in_database for callers that have a database number. A schema that is not
// combined has one database, so the number is not looked at.
std::optional<std::string> Schema::key_for_database(std::uint32_t database, std::string_view name) const {
  if (!combined_) return table_key(name);
  const MergedDatabase* merged = merged_database(database);
  if (!merged) return std::nullopt;
  return merged->alias + "." + table_key(name);
}

std::optional<std::string> Schema::database_alias(std::uint32_t database) const {
  if (!combined_) return database == 0 ? std::optional<std::string>("main") : std::nullopt;
  const MergedDatabase* merged = merged_database(database);
  return merged ? std::optional<std::string>(merged->alias) : std::nullopt;
}

std::vector<std::pair<std::uint32_t, std::string>> Schema::databases() const {
  if (!combined_) return {{0, "main"}};
  std::vector<std::pair<std::uint32_t, std::string>> out;
  for (const MergedDatabase& merged : merged_) out.emplace_back(merged.index, merged.alias);
  return out;
}

// The result points into merged_, so it must not be kept across a merge_from, which appends there.
const Schema::MergedDatabase* Schema::merged_database(std::uint32_t database) const {
  for (const MergedDatabase& merged : merged_) {
    if (merged.index == database) return &merged;
  }
  return nullptr;
}

const Schema::MergedDatabase* Schema::merged_database(std::string_view alias) const {
  const std::string wanted = database_key(alias);
  for (const MergedDatabase& merged : merged_) {
    if (equals_ignore_ascii_case(merged.alias, wanted)) return &merged;
  }
  return nullptr;
}

// Databases merged as 0, 2, 1 come out as 1, 0, 2: the temporary one moves to the front and the
// others keep their merge order.
std::vector<const Schema::MergedDatabase*> Schema::search_order() const {
  // The connection merges main first, then the attached databases, each taking only the names still
  // free, and the temporary database last over them all.
  std::vector<const MergedDatabase*> order;
  if (const MergedDatabase* temp = merged_database(std::uint32_t{1})) order.push_back(temp);
  for (const MergedDatabase& merged : merged_) {
    if (merged.index != 1) order.push_back(&merged);
  }
  return order;
}

// Normalises the name only; the older names of the schema tables are not mapped here as they are
// in get_table.
std::shared_ptr<BTreeTable> Schema::get_btree_table(std::string_view name) const {
  auto it = tables_.find(normalize_ident(name));
  return it == tables_.end() ? nullptr : it->second->btree_table();
}

// The key is worked out first, because the next line moves `table` away; add_virtual_table and
// add_view follow the same order. Only the plain key is set, whatever database the table belongs
// to.
void Schema::add_btree_table(std::shared_ptr<BTreeTable> table) {
  std::string key = normalize_ident(table->name);
  tables_.set(std::move(key), std::make_shared<const Table>(Table::btree(std::move(table))));
}

void Schema::add_virtual_table(std::shared_ptr<VirtualTable> table) {
  std::string key = normalize_ident(table->name);
  tables_.set(std::move(key), std::make_shared<const Table>(Table::virtual_table(std::move(table))));
}

void Schema::add_view(std::shared_ptr<View> view) {
  std::string key = normalize_ident(view->name);
  tables_.set(std::move(key), std::make_shared<const Table>(Table::view(std::move(view))));
}

// Takes out the table's entry alone. Its indexes and skipped objects go with
// remove_indices_for_table, its triggers with remove_triggers_for_table.
void Schema::remove_table(std::string_view name) { tables_.erase(normalize_ident(name)); }

// The reference leads into the schema's own map, so it must not be held while the indexes change;
// add_index works on a copy of the list.
const std::vector<std::shared_ptr<Index>>& Schema::get_indices(std::string_view table_name) const {
  auto it = indexes_.find(normalize_ident(table_name));
  return it == indexes_.end() ? no_indexes() : it->second;
}

// In a combined schema this uses the qualified key, so a table gets its own indexes even while
// another database's table holds the plain name.
const std::vector<std::shared_ptr<Index>>& Schema::get_indices_in_database(std::uint32_t database,
                                                                           std::string_view table_name) const {
  const std::optional<std::string> key = key_for_database(database, table_name);
  if (!key) return no_indexes();
  auto it = indexes_.find(*key);
  return it == indexes_.end() ? no_indexes() : it->second;
}

const std::vector<std::shared_ptr<Index>>& Schema::get_indices_of(const Table& table) const {
  // Views and virtual tables have no indexes; their plain name may be a b-tree namesake's, whose they are not.
  const std::shared_ptr<BTreeTable> btree = table.btree_table();
  return btree ? get_indices_of(*btree) : no_indexes();
}

// `index_name` is compared as it stands and must come normalised, while `table_name` is normalised
// by get_indices.
const Index* Schema::get_index(std::string_view table_name, std::string_view index_name) const {
  for (const auto& index : get_indices(table_name)) {
    if (index->name == index_name) return index.get();
  }
  return nullptr;
}

void Schema::add_index(std::shared_ptr<Index> index) {
  std::string key = normalize_ident(index->table_name);
  std::vector<std::shared_ptr<Index>> list = get_indices(key);
  // A table's indexes stand as a load of the schema table puts them: those of a CREATE INDEX text in row
  // order, then the automatic ones. An index created after its table's automatic ones goes before them.
  auto automatic = [](const std::shared_ptr<Index>& i) { return i->name.starts_with("sqlite_autoindex_"); };
  // With the list i1, sqlite_autoindex_t_1, a new i2 goes between the two, while a new automatic
  // index goes to the end.
  auto at = automatic(index) ? list.end() : std::find_if(list.begin(), list.end(), automatic);
  list.insert(at, std::move(index));
  set_index_list(key, std::move(list));
}

// Matches by name and not by pointer, so `index` may be a copy of the stored one. A table without
// a list is left alone.
void Schema::remove_index(const Index& index) {
  const std::string key = normalize_ident(index.table_name);
  const std::vector<std::shared_ptr<Index>>* list = indexes_.get(key);
  if (!list) return;
  const std::string name = index.name;  // `index` may be one of the entries removed below
  std::vector<std::shared_ptr<Index>> kept = *list;
  std::erase_if(kept, [&](const std::shared_ptr<Index>& i) { return i->name == name; });
  set_index_list(key, std::move(kept));
}

void Schema::remove_indices_for_table(std::string_view table_name) {
  const std::string key = normalize_ident(table_name);
  erase_index_list(key);
  skipped_objects_.erase(key);
}

void Schema::record_skipped_object(std::string_view table_name, std::string description) {
  skipped_objects_.update(normalize_ident(table_name), [&](auto& list) { list.push_back(std::move(description)); });
}

const std::vector<std::string>& Schema::skipped_objects(std::string_view table_name) const {
  static const std::vector<std::string> none;
  auto it = skipped_objects_.find(normalize_ident(table_name));
  return it == skipped_objects_.end() ? none : it->second;
}

// Goes by the table's own database number, so a table whose plain name another database holds
// still gets its own list.
const std::vector<std::string>& Schema::skipped_objects_of(const BTreeTable& table) const {
  static const std::vector<std::string> none;
  const std::optional<std::string> key = key_for_database(table.db_index, table.name);
  if (!key) return none;
  auto it = skipped_objects_.find(*key);
  return it == skipped_objects_.end() ? none : it->second;
}

void Schema::add_trigger(Trigger trigger) {
  std::string key = normalize_ident(trigger.name);
  triggers_.set(std::move(key), std::make_shared<const Trigger>(std::move(trigger)));
}

bool Schema::has_trigger(std::string_view name) const { return triggers_.contains(normalize_ident(name)); }

std::shared_ptr<const Trigger> Schema::remove_trigger(std::string_view name) {
  const std::string key = normalize_ident(name);
  const std::shared_ptr<const Trigger>* found = triggers_.get(key);
  if (!found) return nullptr;
  // Copies the pointer out before the erase, which ends what `found` points to.
  auto trigger = *found;
  triggers_.erase(key);
  return trigger;
}

// The stored table_name is compared as it stands, so triggers must carry it normalised. Sorting by
// name makes the result independent of the order in which the map is walked.
std::vector<std::shared_ptr<const Trigger>> Schema::get_triggers_for_table(std::string_view table_name) const {
  const std::string key = normalize_ident(table_name);
  std::vector<std::shared_ptr<const Trigger>> out;
  for (const auto& [name, trigger] : triggers_) {
    if (trigger->table_name == key) out.push_back(trigger);
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
  return out;
}

// Tells which database holds the table of a temporary trigger. A qualifier on the table settles
// it; otherwise the temporary database is tried first, then the others as they were merged. For a
// trigger on t with both main.t and temp.t present, the answer is 1. None means that no merged
// database has the table.
std::optional<std::uint32_t> Schema::temp_trigger_database(const Trigger& trigger) const {
  if (trigger.table_database) {
    const MergedDatabase* merged = merged_database(std::string_view(*trigger.table_database));
    return merged ? std::optional<std::uint32_t>(merged->index) : std::nullopt;
  }
  const std::string name = table_key(trigger.table_name);
  if (tables_.contains("temp." + name)) return 1;
  for (const MergedDatabase& merged : merged_) {
    if (tables_.contains(merged.alias + "." + name)) return merged.index;
  }
  return std::nullopt;
}

// A temporary trigger may watch a table of another database, so the triggers of database 1 are
// looked at whatever `database` is, and kept when temp_trigger_database gives that number. The
// triggers of the other databases count only for their own tables.
std::vector<std::shared_ptr<const Trigger>> Schema::get_triggers_in_database(std::uint32_t database,
                                                                             std::string_view table_name) const {
  if (!combined_) return get_triggers_for_table(table_name);
  const std::string key = normalize_ident(table_name);
  std::vector<std::shared_ptr<const Trigger>> out;
  for (const MergedDatabase& merged : merged_) {
    const bool temp = merged.index == 1;
    if (!temp && merged.index != database) continue;
    for (const auto& [name, trigger] : merged.triggers) {
      if (trigger->table_name != key) continue;
      // A temporary trigger whose table is not found gives none, which equals no number, so it is
      // left out.
      if (temp ? temp_trigger_database(*trigger) == database : true) out.push_back(trigger);
    }
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
  return out;
}

std::optional<std::pair<std::uint32_t, std::shared_ptr<const Trigger>>> Schema::find_trigger(
    std::optional<std::string_view> database, std::string_view name) const {
  const std::string key = normalize_ident(name);
  if (!combined_) {
    if (database && database_key(*database) != "main") return std::nullopt;
    auto it = triggers_.find(key);
    if (it == triggers_.end()) return std::nullopt;
    return std::make_pair(std::uint32_t{0}, it->second);
  }
  const MergedDatabase* only = database ? merged_database(*database) : nullptr;
  // Must come before the choice below, where a null `only` means that no qualifier was given; an
  // unknown qualifier would otherwise search all the databases.
  if (database && !only) return std::nullopt;
  // Without a qualifier the databases are searched as plain table names are.
  const std::vector<const MergedDatabase*> order = only ? std::vector<const MergedDatabase*>{only} : search_order();
  for (const MergedDatabase* merged : order) {
    auto it = merged->triggers.find(key);
    if (it != merged->triggers.end()) return std::make_pair(merged->index, it->second);
  }
  return std::nullopt;
}

std::size_t Schema::remove_triggers_for_table(std::string_view table_name) {
  const std::string key = normalize_ident(table_name);
  return erase_if(triggers_, [&](const auto& entry) { return entry.second->table_name == key; });
}

// A result of 0 means either main or a name that is not recorded; table_database tells these apart
// by giving none for a missing table.
std::uint32_t Schema::get_table_database_id(std::optional<std::string_view> database, std::string_view name) const {
  const std::string key = database ? database_key(*database) + "." + normalize_ident(name) : normalize_ident(name);
  auto it = table_to_database_.find(key);
  return it == table_to_database_.end() ? 0 : it->second;
}

// Looks the table up first, so a missing one gives none even when its qualifier is known. A
// qualified name then takes its database from the qualifier, and a plain one needs the search
// below.
std::optional<std::uint32_t> Schema::table_database(std::optional<std::string_view> database,
                                                    std::string_view name) const {
  const std::shared_ptr<const Table> found = get_table_in_database(database, name);
  if (!found) return std::nullopt;
  if (!combined_) return 0;
  if (database) {
    const MergedDatabase* merged = merged_database(*database);
    return merged ? std::optional<std::uint32_t>(merged->index) : std::nullopt;
  }
  // In a schema made by with_plain_names_of, the plain names all come from the one database chosen
  // there.
  if (plain_names_of_) return plain_names_of_;
  const std::string key = table_key(name);
  // The temporary database's schema table is merged under its own plain name alone.
  if (key == "sqlite_temp_schema") return 1;
  // The plain name holds the entry of the first database of the search order that has one.
  for (const MergedDatabase* merged : search_order()) {
    const std::shared_ptr<const Table>* entry = tables_.get(merged->alias + "." + key);
    if (entry && *entry == found) return merged->index;
  }
  return std::nullopt;
}

// main is known without a merge. Another database shows by its qualified keys in
// table_to_database_, and since merge_from records its sqlite_schema there too, a database without
// tables of its own is also known.
bool Schema::is_known_database(std::string_view qualifier) const {
  const std::string q = database_key(qualifier);
  if (equals_ignore_ascii_case(q, "main")) return true;
  // The dot ends the alias, so that asking for "aux" does not match the keys of "aux2".
  const std::string prefix = q + ".";
  for (const auto& [key, index] : table_to_database_) {
    if (key.starts_with(prefix)) return true;
  }
  return false;
}

// Adds another schema's entries under "alias.name", and under the plain name where that is free or
// `overwrite` is set. After merging main and then temp with `overwrite`, each with a table t,
// there are main.t and temp.t, and t is temp's. The table loop must run first, as it fills
// `claimed`, by which the loops for indexes and skipped objects decide whether they may use the
// plain name.
void Schema::merge_from(const Schema& source, std::string_view alias, std::uint32_t database_index, bool overwrite) {
  combined_ = true;
  const std::string prefix = std::string(alias) + ".";
  // The plain names this merge takes over. A plain name's indexes and skipped objects always belong to
  // the table that name finds: a table shadowed by another database's table of the same name must not
  // lend it its indexes (their root pages number pages of another file), nor borrow the other's.
  std::unordered_set<std::string> claimed;
  for (const auto& [name, table] : source.tables_) {
    if (name.find('.') != std::string::npos) continue;
    tables_.set(prefix + name, table);
    table_to_database_.set(prefix + name, database_index);
    // Plain sqlite_schema stays with main even under `overwrite`. The temporary database's table
    // gets a plain name of its own, and those of attached databases are reached by qualified name
    // alone.
    if (name == "sqlite_schema" && database_index != 0) {
      if (database_index == 1) {
        tables_.set("sqlite_temp_schema", table);
        table_to_database_.set("sqlite_temp_schema", 1);
      }
      continue;
    }
    if (!overwrite && tables_.contains(name)) continue;
    tables_.set(name, table);
    table_to_database_.set(name, database_index);
    claimed.insert(name);
    // Cleared even when the source has no list for this name, since the loops below visit only
    // tables that have one and would leave the former holder's in place.
    erase_index_list(name);
    skipped_objects_.erase(name);
  }
  for (const auto& [table_name, list] : source.indexes_) {
    if (table_name.find('.') != std::string::npos) continue;
    set_index_list(prefix + table_name, list);
    if (claimed.contains(table_name)) set_index_list(table_name, list);
    for (const auto& index : list) {
      const std::string index_name = normalize_ident(index->name);
      // Index names go into the same map as table names, and trigger names do below, so
      // get_table_database_id can answer for them as well.
      table_to_database_.set(prefix + index_name, database_index);
      if (overwrite || !table_to_database_.contains(index_name)) table_to_database_.set(index_name, database_index);
    }
  }
  for (const auto& [table_name, list] : source.skipped_objects_) {
    if (table_name.find('.') != std::string::npos) continue;
    skipped_objects_.set(prefix + table_name, list);
    if (claimed.contains(table_name)) skipped_objects_.set(table_name, list);
  }
  // The new entry shares the source's statistics instead of copying them. Its trigger map keeps
  // every trigger of the source, as the plain triggers_ has room for only one of each name.
  MergedDatabase& merged =
      merged_.emplace_back(MergedDatabase{std::string(alias), database_index, {}, source.statistics_});
  for (const auto& [name, trigger] : source.triggers_) {
    merged.triggers.set(name, trigger);
    table_to_database_.set(prefix + name, database_index);
    // The trigger is already in its database's own map, so a taken plain name hides it only from
    // lookups in triggers_.
    if (!overwrite && triggers_.contains(name)) continue;
    triggers_.set(name, trigger);
    table_to_database_.set(name, database_index);
  }
}

// The name narrows the search, but the pointer decides: two databases may each have a trigger of
// this name. A copy of a trigger therefore gives none.
std::optional<std::uint32_t> Schema::trigger_database(const Trigger& trigger) const {
  for (const MergedDatabase& merged : merged_) {
    auto it = merged.triggers.find(normalize_ident(trigger.name));
    if (it != merged.triggers.end() && it->second.get() == &trigger) return merged.index;
  }
  return std::nullopt;
}

// Returns a combined schema whose plain table names mean the tables of one database. If plain t
// was temp's and main.t exists too, asking for 0 makes t main's, while temp.t stays reachable by
// its qualified name. The result keeps a pointer to the full schema, which must stay alive and in
// place while the result is in use.
Schema Schema::with_plain_names_of(std::uint32_t database) const {
  const Schema& full = full_schema();
  Schema out = full;
  out.full_ = &full;
  const MergedDatabase* merged = full.merged_database(database);
  // With no merged database of that number, the copy is returned with its plain names as they
  // were.
  if (!full.combined_ || !merged) return out;
  const std::string prefix = merged->alias + ".";
  auto plain = [](const std::string& key) { return key.find('.') == std::string::npos; };
  // A plain key names whatever database merge_from let take it: each is taken from this database's
  // qualified keys instead, and a name it lacks finds nothing.
  erase_if(out.tables_, [&](const auto& entry) { return plain(entry.first); });
  // The keys are gathered first, because erasing lists would change the map during the walk.
  std::vector<std::string> plain_index_keys;
  for (const auto& [key, list] : out.indexes_) {
    if (plain(key)) plain_index_keys.push_back(key);
  }
  for (const std::string& key : plain_index_keys) out.erase_index_list(key);
  erase_if(out.skipped_objects_, [&](const auto& entry) { return plain(entry.first); });
  erase_if(out.table_to_database_, [&](const auto& entry) { return plain(entry.first); });
  // With the prefix "main.", the key "main.t" gives "t" and "temp.t" gives none.
  auto own = [&](const std::string& key) -> std::optional<std::string> {
    if (!key.starts_with(prefix)) return std::nullopt;
    return key.substr(prefix.size());
  };
  // Walks the maps of `full` while those of `out` change.
  for (const auto& [key, table] : full.tables_) {
    if (auto name = own(key)) out.tables_.set(*name, table);
  }
  for (const auto& [key, list] : full.indexes_) {
    if (auto name = own(key)) out.set_index_list(*name, list);
  }
  for (const auto& [key, list] : full.skipped_objects_) {
    if (auto name = own(key)) out.skipped_objects_.set(*name, list);
  }
  for (const auto& [key, index] : full.table_to_database_) {
    if (auto name = own(key)) out.table_to_database_.set(*name, index);
  }
  // statistics() now reads the figures of the database that the plain names belong to; they are
  // shared until something changes them.
  out.statistics_ = merged->statistics;
  out.plain_names_of_ = database;
  return out;
}

// Returns a copy of the full schema in which the objects listed in `replacements` are swapped for
// new ones. Old objects are matched by address, so the replacements must be keyed by the very
// objects this schema holds, not by copies. An object that stands under both a plain and a
// qualified key is replaced under both.
Schema Schema::with_replaced(const SchemaReplacements& replacements) const {
  Schema out = full_schema();
  // The copy is a full schema in its own right and must not lead back to another one.
  out.full_ = nullptr;
  // New entries are collected during the walk and set after it, since setting them at once would
  // change the map being walked. Index lists and triggers below are handled the same way.
  std::vector<std::pair<std::string, std::shared_ptr<const Table>>> tables;
  for (const auto& [key, table] : out.tables_) {
    const std::shared_ptr<BTreeTable> btree = table->btree_table();
    auto it = btree ? replacements.tables.find(btree.get()) : replacements.tables.end();
    if (it != replacements.tables.end()) {
      tables.emplace_back(key, std::make_shared<const Table>(Table::btree(it->second)));
    }
    const std::shared_ptr<View> view = table->view();
    auto viewed = view ? replacements.views.find(view.get()) : replacements.views.end();
    if (viewed != replacements.views.end()) {
      tables.emplace_back(key, std::make_shared<const Table>(Table::view(viewed->second)));
    }
  }
  for (auto& [key, table] : tables) out.tables_.set(std::move(key), std::move(table));
  std::vector<std::pair<std::string, std::vector<std::shared_ptr<Index>>>> lists;
  for (const auto& [key, list] : out.indexes_) {
    std::vector<std::shared_ptr<Index>> replaced = list;
    bool any = false;
    for (std::shared_ptr<Index>& index : replaced) {
      auto it = replacements.indexes.find(index.get());
      if (it == replacements.indexes.end()) continue;
      index = it->second;
      any = true;
    }
    if (any) lists.emplace_back(key, std::move(replaced));
  }
  // Goes through set_index_list so that find_index, which reads index_names_, finds the new
  // objects too.
  for (auto& [key, list] : lists) out.set_index_list(key, std::move(list));
  auto replace_triggers = [&](TriggerMap& triggers) {
    std::vector<std::pair<std::string, std::shared_ptr<const Trigger>>> changed;
    for (const auto& [name, trigger] : triggers) {
      auto it = replacements.triggers.find(trigger.get());
      if (it != replacements.triggers.end()) changed.emplace_back(name, it->second);
    }
    for (auto& [name, trigger] : changed) triggers.set(std::move(name), std::move(trigger));
  };
  replace_triggers(out.triggers_);
  // Each merged database has its own trigger map beside the plain one, and both must lead to the
  // new triggers.
  for (MergedDatabase& merged : out.merged_) replace_triggers(merged.triggers);
  return out;
}

// Decides anew which database holds a plain name, after the qualified keys have changed.
// Everything the name had is cleared, then the first database in search order with such a table
// supplies the table, its number, its indexes and its skipped objects together, so that they
// cannot come from different databases.
void Schema::assign_plain_name(const std::string& name) {
  tables_.erase(name);
  erase_index_list(name);
  skipped_objects_.erase(name);
  for (const MergedDatabase* merged : search_order()) {
    const std::string key = merged->alias + "." + name;
    const std::shared_ptr<const Table>* table = tables_.get(key);
    if (!table) continue;
    tables_.set(name, *table);
    table_to_database_.set(name, merged->index);
    if (const auto* list = indexes_.get(key)) set_index_list(name, *list);
    if (const auto* skipped = skipped_objects_.get(key)) skipped_objects_.set(name, *skipped);
    return;
  }
  // Reached only when no database has a table of this name, which then has no database either.
  table_to_database_.erase(name);
}

// Applies the replacements, then moves the table's entries to the new name. In a combined schema
// only the qualified key is moved, and both plain names are assigned again. Renaming temp.t to u
// while main.t exists gives plain t back to main and makes plain u temp's.
Schema Schema::with_renamed_table(const BTreeTable& table, std::shared_ptr<BTreeTable> renamed,
                                  const SchemaReplacements& replacements) const {
  Schema out = with_replaced(replacements);
  // Both names are used as keys just as they stand, so they must be normalised already.
  const std::string from = table.name;
  const std::string to = renamed->name;
  const std::string old_prefix = "sqlite_autoindex_" + from + "_";
  // The indexes of the table, the automatic ones named after the new table name.
  auto moved_indexes = [&](const std::vector<std::shared_ptr<Index>>& list) {
    std::vector<std::shared_ptr<Index>> moved;
    for (const std::shared_ptr<Index>& index : list) {
      // The indexes are changed in copies, because this schema still holds the old objects.
      auto copy = std::make_shared<Index>(*index);
      copy->table_name = to;
      if (copy->name.starts_with(old_prefix)) {
        // A rename from t to u turns sqlite_autoindex_t_1 into sqlite_autoindex_u_1.
        copy->name = "sqlite_autoindex_" + to + "_" + copy->name.substr(old_prefix.size());
        if (!copy->declared_name.empty()) copy->declared_name = copy->name;
      }
      moved.push_back(std::move(copy));
    }
    return moved;
  };
  auto move = [&](const std::string& old_key, const std::string& new_key) {
    // Erasing before setting keeps the table when both keys are the same.
    out.tables_.erase(old_key);
    out.tables_.set(new_key, std::make_shared<const Table>(Table::btree(renamed)));
    if (const auto* list = out.indexes_.get(old_key)) {
      // Built before the erase, which ends what `list` points to. The skipped objects and the
      // database number below are copied out first for the same reason.
      std::vector<std::shared_ptr<Index>> moved = moved_indexes(*list);
      out.erase_index_list(old_key);
      out.set_index_list(new_key, std::move(moved));
    }
    if (const auto* skipped = out.skipped_objects_.get(old_key)) {
      std::vector<std::string> kept = *skipped;
      out.skipped_objects_.erase(old_key);
      out.skipped_objects_.set(new_key, std::move(kept));
    }
    if (const std::uint32_t* database = out.table_to_database_.get(old_key)) {
      const std::uint32_t index = *database;
      out.table_to_database_.erase(old_key);
      out.table_to_database_.set(new_key, index);
    }
  };
  const MergedDatabase* merged = combined_ ? merged_database(table.db_index) : nullptr;
  if (!merged) {
    move(from, to);
    return out;
  }
  move(merged->alias + "." + from, merged->alias + "." + to);
  // Runs after the move, since it looks at the qualified keys to find who holds the name now.
  out.assign_plain_name(from);
  out.assign_plain_name(to);
  return out;
}

// A schema that is not combined gives its own statistics whatever the number. In a combined one,
// an unknown number gives an empty map and no error.
const StatisticsMap& Schema::statistics_in_database(std::uint32_t database) const {
  if (!combined_) return *statistics_;
  static const StatisticsMap none;
  const MergedDatabase* merged = merged_database(database);
  return merged ? *merged->statistics : none;
}

// Gives the b-tree tables this database number. Tables are shared by pointer, so the number is
// changed in a copy and other holders keep theirs; tables that already have it stay shared.
// merge_from takes tables over without touching db_index, which find_index reads, so the number
// must be right in the source before it is merged.
void Schema::assign_database_index(std::uint32_t db_index) {
  std::vector<std::pair<std::string, std::shared_ptr<const Table>>> changed;
  for (const auto& [name, table] : tables_) {
    std::shared_ptr<BTreeTable> btree = table->btree_table();
    if (!btree || btree->db_index == db_index) continue;
    auto copy = std::make_shared<BTreeTable>(*btree);
    copy->db_index = db_index;
    changed.emplace_back(name, std::make_shared<const Table>(Table::btree(std::move(copy))));
  }
  for (auto& [name, table] : changed) tables_.set(std::move(name), std::move(table));
}

}  // namespace quorl::core
