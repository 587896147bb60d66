// Schema: the objects of one database (tables, views and virtual tables; each table's indexes; triggers;
// sqlite_stat1 statistics) looked up by normalised name. Every operation takes names as written in SQL
// and normalises them itself. Used by one thread at a time; its owner locks it while it changes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/persistent_map.hpp"
#include "sql/core/schema/index.hpp"
#include "sql/core/schema/statistics.hpp"
#include "sql/core/schema/table.hpp"
#include "sql/core/schema/trigger.hpp"

namespace quorl::core {

// Objects that stand in for others of a schema, each keyed by the object it replaces (see
// Schema::with_replaced).
struct SchemaReplacements {
  std::unordered_map<const BTreeTable*, std::shared_ptr<BTreeTable>> tables;
  std::unordered_map<const Index*, std::shared_ptr<Index>> indexes;
  std::unordered_map<const Trigger*, std::shared_ptr<const Trigger>> triggers;
  std::unordered_map<const View*, std::shared_ptr<View>> views;
};

class Schema {
 public:
  // The maps of a schema share their entries with every copy: a copy of a schema costs a few pointers, and
  // a change copies only what it touches.
  using TableMap = meridra::common::PersistentMap<std::shared_ptr<const Table>>;
  using TriggerMap = meridra::common::PersistentMap<std::shared_ptr<const Trigger>>;
  using IndexLists = meridra::common::PersistentMap<std::vector<std::shared_ptr<Index>>>;

  // A schema holding only the schema table "sqlite_schema" (root page 1).
  Schema();

  // "sqlite_master" is looked up as "sqlite_schema", "sqlite_temp_master" as "sqlite_temp_schema".
  std::shared_ptr<const Table> get_table(std::string_view name) const;
  // The table of that name in the database the qualifier names ("main", "temp", an ATTACH alias), or
  // anywhere (as get_table) without one. A qualified name never reaches another database's table.
  std::shared_ptr<const Table> get_table_in_database(std::optional<std::string_view> database,
                                                     std::string_view name) const;
  // The key under which the objects of table (or index) `name` of that database are kept: the plain
  // normalised name without a qualifier; "<database>.<name>" in a combined schema; in the schema of one
  // database, the plain name for "main" and none for any other database (it holds nothing of theirs).
  std::optional<std::string> key_in_database(std::optional<std::string_view> database, std::string_view name) const;
  // Whether merge_from built this schema out of several databases' (the qualified keys exist).
  bool combined() const noexcept { return combined_; }
  // The key of table `name` of the database at `database` (0 main, 1 temp, attached from 2): in a
  // combined schema "<alias>.<name>", none for a database not merged; in the schema of one database the
  // plain name, whatever the index (it holds that database's objects alone).
  std::optional<std::string> key_for_database(std::uint32_t database, std::string_view name) const;
  // The alias under which merge_from took the database at `database`; in a schema of one database "main"
  // for 0 and none for any other.
  std::optional<std::string> database_alias(std::uint32_t database) const;
  // The databases this schema holds, each with its alias, in merge order; {0, "main"} for a schema of one
  // database.
  std::vector<std::pair<std::uint32_t, std::string>> databases() const;
  // The B-tree table of that name, none for other kinds (no "sqlite_master" alias here).
  std::shared_ptr<BTreeTable> get_btree_table(std::string_view name) const;
  void add_btree_table(std::shared_ptr<BTreeTable> table);
  void add_virtual_table(std::shared_ptr<VirtualTable> table);
  void add_view(std::shared_ptr<View> view);
  void remove_table(std::string_view name);

  // The table's indexes in the order add_index keeps (empty when none). `table_name` is a key: a plain name finds
  // the indexes of the table the plain name finds, which another database's table of the same name may
  // shadow; a table known by its database is asked for with get_indices_in_database.
  const std::vector<std::shared_ptr<Index>>& get_indices(std::string_view table_name) const;
  // The indexes of table `table_name` of the database at `database` (see key_for_database).
  const std::vector<std::shared_ptr<Index>>& get_indices_in_database(std::uint32_t database,
                                                                     std::string_view table_name) const;
  // The same for a b-tree table, which knows its database.
  const std::vector<std::shared_ptr<Index>>& get_indices_of(const BTreeTable& table) const {
    return get_indices_in_database(table.db_index, table.name);
  }
  // The same for a table of any kind (only b-tree tables have indexes).
  const std::vector<std::shared_ptr<Index>>& get_indices_of(const Table& table) const;
  // The first index of the table whose name equals `index_name` byte for byte (not normalised).
  const Index* get_index(std::string_view table_name, std::string_view index_name) const;
  // The index of that name (normalised as the schema does) in the database at `database`, or, without
  // one, in the first database holding one in the order an unqualified name searches them (the temporary
  // database, main, then the attached ones): the index and that database. An index is found only while
  // its table is in the schema.
  std::optional<std::pair<std::shared_ptr<Index>, std::size_t>> find_index(std::string_view name,
                                                                         std::optional<std::size_t> database) const;
  // Adds the index to its table's list, where a load of the schema table puts it: an automatic index at
  // the end, another before the table's automatic ones.
  void add_index(std::shared_ptr<Index> index);
  void remove_index(const Index& index);
  void remove_indices_for_table(std::string_view table_name);

  void add_trigger(Trigger trigger);
  bool has_trigger(std::string_view name) const;
  std::shared_ptr<const Trigger> remove_trigger(std::string_view name);
  // Every trigger of the table, sorted by name in ascending byte order. In a combined schema the map holds
  // one trigger per plain name, of whichever database merged it last: get_triggers_of answers for a table.
  std::vector<std::shared_ptr<const Trigger>> get_triggers_for_table(std::string_view table_name) const;
  std::size_t remove_triggers_for_table(std::string_view table_name);
  // The triggers that fire for table `table_name` of the database at `database`, sorted by name: those its
  // own database holds and, beside them, the temp database's triggers on it (a TEMP trigger may be on a
  // table of any database: the one its ON clause qualifies, or else the one its plain name finds).
  std::vector<std::shared_ptr<const Trigger>> get_triggers_in_database(std::uint32_t database,
                                                                       std::string_view table_name) const;
  std::vector<std::shared_ptr<const Trigger>> get_triggers_of(const BTreeTable& table) const {
    return get_triggers_in_database(table.db_index, table.name);
  }
  // The trigger `name` of the database the qualifier names or, without one, of the first database that
  // holds one of that name (temp, main, then the attached ones): the database index and the trigger.
  std::optional<std::pair<std::uint32_t, std::shared_ptr<const Trigger>>> find_trigger(
      std::optional<std::string_view> database, std::string_view name) const;

  // The database (index) whose schema holds this very trigger object; none when no merged database does.
  std::optional<std::uint32_t> trigger_database(const Trigger& trigger) const;

  // A copy of this combined schema whose plain names are the objects of the database at `database` alone
  // (a name it lacks finds nothing), its qualified names as they are: the schema the text of an object
  // stored there reads (see stored_text_names.hpp). The copy refers to the schema it was made from (see
  // full_schema), which must outlive it. A schema that is not combined holds one database: the copy is
  // that schema as it is.
  Schema with_plain_names_of(std::uint32_t database) const;
  // The combined schema this one was narrowed from by with_plain_names_of, else this schema itself.
  const Schema& full_schema() const noexcept { return full_ ? *full_ : *this; }

  // A copy of the full schema in which every entry that holds a replaced object (under any name and in
  // any database it is known by) holds its replacement instead: what a change of definitions would leave,
  // for translating what reads them against it before the change is made.
  Schema with_replaced(const SchemaReplacements& replacements) const;
  // with_replaced, and `table` (a b-tree table of this schema) known by the name of `renamed` instead of
  // its own, in its database and as a plain name where the search order (temp, main, then the attached
  // databases) gives it that name: what ALTER TABLE ... RENAME TO would leave. Its indexes go with it,
  // its automatic indexes under names of the new table name; the triggers on it must be among the
  // replacements, naming the new name.
  Schema with_renamed_table(const BTreeTable& table, std::shared_ptr<BTreeTable> renamed,
                            const SchemaReplacements& replacements) const;

  // Objects of a table that a load had to leave out (an index or trigger whose stored text could not be
  // used). Writing such a table would leave them stale or unfired, so the statement translators refuse to.
  void record_skipped_object(std::string_view table_name, std::string description);
  // The descriptions recorded for the table, in load order; empty when none.
  const std::vector<std::string>& skipped_objects(std::string_view table_name) const;
  const std::vector<std::string>& skipped_objects_of(const BTreeTable& table) const;

  // The database index recorded for "<database>.<name>" (or "<name>"), 0 when absent. A plain name is
  // recorded for whichever object of the name (table, index or trigger) the last merge gave it: the
  // database of a table found by name is table_database's answer.
  std::uint32_t get_table_database_id(std::optional<std::string_view> database, std::string_view name) const;
  // The database (index) holding the table, view or virtual table that get_table_in_database(database,
  // name) finds; none when it finds nothing. An index or trigger of another database that has the name
  // does not change the answer.
  std::optional<std::uint32_t> table_database(std::optional<std::string_view> database, std::string_view name) const;
  // "main" (ASCII case ignored), or the qualifier of some "<qualifier>." key of table_to_database.
  bool is_known_database(std::string_view qualifier) const;

  // Adds `source`'s objects to this combined schema under "<alias>.<name>" and, unless the name is
  // taken and `overwrite` is false, under the plain name.
  void merge_from(const Schema& source, std::string_view alias, std::uint32_t database_index, bool overwrite);

  // Gives every BTree entry the database index `db_index` (the copy a connection keeps for an attached or
  // temp database); entries that already carry it and the other maps stay as they are.
  void assign_database_index(std::uint32_t db_index);

  // The statistics, shared with the copies of this schema until one of them changes them.
  StatisticsMap& statistics();
  const StatisticsMap& statistics() const noexcept { return *statistics_; }
  // The statistics of the database at `database` (see key_for_database): a combined schema keeps each
  // merged database's own, since sqlite_stat1 names tables by their plain names; a schema of one
  // database has its own for any index.
  const StatisticsMap& statistics_in_database(std::uint32_t database) const;
  const TableMap& tables() const noexcept { return tables_; }
  const TriggerMap& triggers() const noexcept { return triggers_; }
  const meridra::common::PersistentMap<std::uint32_t>& table_to_database() const noexcept {
    return table_to_database_;
  }

 private:
  // A database merge_from took, with its own triggers by normalised name (the plain triggers map keeps
  // one of each name only).
  struct MergedDatabase {
    std::string alias;
    std::uint32_t index = 0;
    TriggerMap triggers;
    std::shared_ptr<StatisticsMap> statistics;  // shared, never changed
  };
  const MergedDatabase* merged_database(std::uint32_t database) const;
  const MergedDatabase* merged_database(std::string_view alias) const;
  // The merged databases in the order an unqualified name searches them: the temporary database first,
  // then main and the attached ones in merge order.
  std::vector<const MergedDatabase*> search_order() const;
  // The database a TEMP trigger is on: its ON clause's qualifier, or the first database holding a table
  // of its table's plain name (temp first).
  std::optional<std::uint32_t> temp_trigger_database(const Trigger& trigger) const;
  // Gives the plain name `name` (a key) to the first database of the search order whose objects hold it,
  // or to none.
  void assign_plain_name(const std::string& name);
  // Sets (or, given an empty list, erases) the index list of table key `key`, index_names_ following.
  void set_index_list(const std::string& key, std::vector<std::shared_ptr<Index>> list);
  void erase_index_list(const std::string& key) { set_index_list(key, {}); }

  TableMap tables_;
  IndexLists indexes_;  // by table key
  // Every entry of indexes_ by index name (as Index::name holds it): the table key and the index, for
  // find_index. Kept by set_index_list, through which every change of indexes_ goes.
  meridra::common::PersistentMap<std::vector<std::pair<std::string, std::shared_ptr<Index>>>> index_names_;
  TriggerMap triggers_;
  std::shared_ptr<StatisticsMap> statistics_ = std::make_shared<StatisticsMap>();  // shared with copies
  meridra::common::PersistentMap<std::uint32_t> table_to_database_;
  meridra::common::PersistentMap<std::vector<std::string>> skipped_objects_;
  bool combined_ = false;
  std::vector<MergedDatabase> merged_;  // in merge order
  const Schema* full_ = nullptr;         // set by with_plain_names_of; not owned
  // The database whose objects alone the plain names find (set by with_plain_names_of).
  std::optional<std::uint32_t> plain_names_of_;
};

// The definition of the schema table: five columns type, name, tbl_name, rootpage, sql; root page 1.
std::shared_ptr<BTreeTable> schema_table_definition();

}  // namespace quorl::core
