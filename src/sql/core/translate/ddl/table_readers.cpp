/*
 * Finds the views and triggers that a change of a table would break by translating each one twice,
 * against the schema as it is and against a schema built as if the change were made. Each kind of
 * change has its own function, which puts changed copies of the table and, where needed, its
 * indexes into that second schema and hands both to readers_broken_by. Readers that translation
 * alone cannot judge are added from other sources: the UPDATE OF lists, the walk of the texts, and
 * the renames that could not be followed. Results are sorted lists of names, and the schema passed
 * in is left as it was.
 */
#include "sql/core/translate/ddl/table_readers.hpp"

#include <algorithm>
#include <optional>
#include <span>

#include "common/invariant.hpp"
#include "sql/core/functions/alter_rename.hpp"
#include "sql/core/schema/create_table_entry.hpp"
#include "sql/core/schema/create_table_text.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/schema/stored_text_names.hpp"
#include "sql/core/translate/trigger/nested_statement.hpp"
#include "sql/core/translate/trigger/trigger_program.hpp"
#include "sql/core/translate/write/identifier_text.hpp"
#include "sql/parser/parser/statement_reader.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;

// A builder of its own for one translation, on the connection of the statement's.
vdbe::ProgramBuilder lent_builder(const vdbe::ProgramBuilder& outer) {
  vdbe::ProgramBuilder b(vdbe::BuilderOptions{1, 2, 2, false});
  // Only the connection and the schema version are carried over; instructions of the trial
  // translation go to this builder and not into the outer statement's program.
  b.connection = outer.connection;
  b.schema_version = outer.schema_version;
  return b;
}

// Whether a use translates. A broken internal expectation met on the way counts as a failure: the check
// then refuses the change rather than let it through.
template <class F>
bool translates(F&& use) {
  // Only a broken invariant is turned into a failure; another exception passes through to the
  // caller.
  try {
    return use();
  } catch (const meridra::common::InvariantError&) {
    return false;
  }
}

bool view_translates(const vdbe::ProgramBuilder& outer, const Schema& schema, const ExtensionLookup* extensions,
                     const std::string& select) {
  return translates([&] {
    parser::SqlStatementReader reader(select);
    auto next = reader.next();
    auto* command = std::get_if<std::optional<parser::ParsedCommand>>(&next);
    // A parse error leaves the pointer null, and a text without a statement leaves the optional
    // empty. Both count as not translating.
    if (!command || !*command) return false;
    vdbe::ProgramBuilder b = lent_builder(outer);
    b.emit_prologue();
    // Only success or failure is kept: the translated program is dropped here and never run.
    return translate_statement(schema, std::move((*command)->statement), extensions, std::move(b)).ok();
  });
}

// Which parts of the trigger (its WHEN clause, each body statement) translate.
std::vector<bool> trigger_parts(const vdbe::ProgramBuilder& outer, const Schema& schema,
                                const ExtensionLookup* extensions, const Trigger& trigger,
                                const std::shared_ptr<BTreeTable>& table, std::uint32_t database) {
  const ExprEnv env{.schema = &schema, .extensions = extensions};
  return trigger_parts_translating(outer, env, trigger, table, database);
}

// The schemas hold separate lists of triggers, so the counterpart is looked up by its exact name;
// null when the changed table has no such trigger.
std::shared_ptr<const Trigger> trigger_named(const Schema& schema, const BTreeTable& table, const std::string& name) {
  for (const std::shared_ptr<const Trigger>& trigger : schema.get_triggers_of(table)) {
    if (trigger->name == name) return trigger;
  }
  return nullptr;
}

}  // namespace

EngineResult<std::vector<std::string>> readers_broken_by(
    const vdbe::ProgramBuilder& outer, const Schema& before, const Schema& after, const ExtensionLookup* extensions,
    const std::unordered_map<std::string, std::string>& moved_keys) {
  std::vector<std::string> broken;
  for (const auto& [database, alias] : before.databases()) {
    // A combined schema keeps each database's objects under "<alias>.<name>"; a schema of one database
    // under their plain names.
    const std::string prefix = before.combined() ? alias + "." : "";
    for (const auto& [key, table] : before.tables()) {
      // In a combined schema the key "main.t" is handled in the turn of the alias main alone, so
      // each object is tied to the database whose prefix it carries. With one database the prefix
      // is empty and matches every key.
      if (!key.starts_with(prefix) || (prefix.empty() && before.combined())) continue;
      // After a rename of t to u, the key "main.t" maps to "main.u" and the table is looked for
      // there. Keys without an entry are looked up unchanged.
      const auto moved = moved_keys.find(key);
      const auto later = after.tables().find(moved == moved_keys.end() ? key : moved->second);
      const std::shared_ptr<const Table> changed = later == after.tables().end() ? nullptr : later->second;
      if (const std::shared_ptr<View> view = table->view()) {
        // Read through its database's name, the view's names are read as that database stores it.
        const std::string select = "SELECT * FROM " + sql_identifier(alias) + "." + sql_identifier(view->name);
        // A view that fails already is skipped, so the change is not blamed for it; the second
        // translation is made only for one that works now.
        if (!view_translates(outer, before, extensions, select)) continue;
        if (!view_translates(outer, after, extensions, select)) broken.push_back("view " + view->name);
        continue;
      }
      const std::shared_ptr<BTreeTable> btree = table->btree_table();
      const std::shared_ptr<BTreeTable> changed_btree = changed ? changed->btree_table() : nullptr;
      // Triggers are compared only where the table exists as a b-tree table in both schemas. A
      // table that is not found in the later one has its triggers passed over rather than
      // reported.
      if (!btree || !changed_btree) continue;
      for (const std::shared_ptr<const Trigger>& trigger : before.get_triggers_of(*btree)) {
        // A trigger may be stored in another database than its table, and its names are resolved
        // from where it is stored. The table's database is the fallback when the schema does not
        // tell.
        const std::uint32_t stored_in = before.trigger_database(*trigger).value_or(database);
        // Each part that translates now must translate afterwards: one that fails already (a table it
        // writes was dropped for a while) does not let the change pass over the others.
        const std::vector<bool> now = trigger_parts(outer, before, extensions, *trigger, btree, stored_in);
        // With no part working now there is nothing the change could break. From here on the list
        // holds at least one true, so it is not empty.
        if (std::find(now.begin(), now.end(), true) == now.end()) continue;
        const std::shared_ptr<const Trigger> changed_trigger = trigger_named(after, *changed_btree, trigger->name);
        const std::vector<bool> later =
            changed_trigger ? trigger_parts(outer, after, extensions, *changed_trigger, changed_btree, stored_in)
                            : std::vector<bool>{};
        // Parts are compared by position, so the counts must agree first. A trigger missing
        // afterwards gives an empty list and is therefore reported.
        bool kept = later.size() == now.size();
        // With now = {true, false, true}, a later {true, true, true} is kept, while {true, false,
        // false} is broken by its third part. The second part failed before and is ignored either
        // way.
        for (std::size_t i = 0; kept && i < now.size(); ++i) kept = !now[i] || later[i];
        if (!kept) broken.push_back("trigger " + trigger->name);
      }
    }
  }
  // Entries carry no database name, so views of one name broken in two databases appear as a
  // single entry.
  std::sort(broken.begin(), broken.end());
  broken.erase(std::unique(broken.begin(), broken.end()), broken.end());
  return broken;
}

std::string reader_list(const std::vector<std::string>& readers) {
  std::string out;
  for (const std::string& reader : readers) out += (out.empty() ? "" : ", ") + reader;
  return out;
}


EngineResult<std::shared_ptr<BTreeTable>> table_as_defined(const BTreeTable& table, const std::string& sql) {
  MERIDRA_TRY(BTreeTable read, parse_create_table_entry(sql, table.root_page));
  auto out = std::make_shared<BTreeTable>(std::move(read));
  // The definition's text does not say which database the table is in, so the index is copied from
  // the old table; the root page went in with the parse.
  out->db_index = table.db_index;
  return out;
}

EngineResult<std::vector<std::string>> readers_broken_by_added_column(const vdbe::ProgramBuilder& outer,
                                                                      const Schema& schema, const BTreeTable& table,
                                                                      const std::shared_ptr<BTreeTable>& after,
                                                                      const ExtensionLookup* extensions) {
  SchemaReplacements replaced;
  // Replacements are keyed by the address of the object replaced, so `table` must be the object
  // the schema holds and not a copy of it.
  replaced.tables[&table] = after;
  return readers_broken_by(outer, schema, schema.with_replaced(replaced), extensions);
}

EngineResult<std::vector<std::string>> readers_broken_by_dropped_column(const vdbe::ProgramBuilder& outer,
                                                                        const Schema& schema, const BTreeTable& table,
                                                                        std::size_t position, const std::string& sql,
                                                                        const ExtensionLookup* extensions) {
  // The position must be a valid index into the table's columns as they stand before the drop.
  const std::string column = normalize_ident(table.columns[position].name.value_or(""));
  std::vector<std::string> readers;
  for (const std::shared_ptr<const Trigger>& trigger : schema.get_triggers_of(table)) {
    // An event without a column list names no column, and is left to the checks below.
    if (!trigger->event.update_columns) continue;
    for (const std::string& listed : *trigger->event.update_columns) {
      if (normalize_ident(listed) == column) readers.push_back("trigger " + trigger->name);
    }
  }
  SchemaReplacements replaced;
  MERIDRA_TRY(replaced.tables[&table], table_as_defined(table, sql));
  // The indexes of the table (none of them on the column) read the columns after it one place earlier.
  for (const std::shared_ptr<Index>& index : schema.get_indices_of(table)) {
    // The shift is made on a copy, since the current schema still shares the original index and is
    // translated against as `before`.
    auto moved = std::make_shared<Index>(*index);
    // Dropping position 1 of a, b, c, d leaves a at 0 and moves c from 2 to 1 and d from 3 to 2.
    // Without this the indexes would point one column too far in the new definition.
    for (IndexColumn& c : moved->columns) c.pos_in_table -= c.pos_in_table > position ? 1 : 0;
    replaced.indexes[index.get()] = std::move(moved);
  }
  MERIDRA_TRY(std::vector<std::string> broken, readers_broken_by(outer, schema, schema.with_replaced(replaced),
                                                                 extensions));
  readers.insert(readers.end(), broken.begin(), broken.end());
  // What does not translate now is passed over above as a whole, and a name of the column that would
  // reach another source's column of the name afterwards translates both ways: the walk of each text
  // finds the column in both.
  MERIDRA_TRY(std::vector<std::string> naming, readers_naming_column(schema, table, column));
  readers.insert(readers.end(), naming.begin(), naming.end());
  // One trigger can be found by its UPDATE OF list, by translation and by the walk, so repeats are
  // removed at the end.
  std::sort(readers.begin(), readers.end());
  readers.erase(std::unique(readers.begin(), readers.end()), readers.end());
  return readers;
}

namespace {

// Both lists, sorted, each name once.
std::vector<std::string> merged(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  std::sort(a.begin(), a.end());
  a.erase(std::unique(a.begin(), a.end()), a.end());
  return a;
}

// The table's definition as the rename function leaves it, given the function's parameters after the
// row's five values.
EngineResult<std::shared_ptr<BTreeTable>> renamed_definition(const BTreeTable& table,
                                                             std::vector<Value> parameters,
                                                             EngineResult<SchemaRowValues> (*rename)(
                                                                 std::span<const Value>)) {
  // The values follow the columns of a schema table row: type, name, table name, root page and
  // SQL. A table without stored SQL has its text built from its columns, so the rename function
  // has a definition to rewrite.
  std::vector<Value> row{Value::text("table"), Value::text(table.name), Value::text(table.name),
                         Value::integer(static_cast<std::int64_t>(table.root_page)),
                         Value::text(table.sql.empty() ? create_table_sql(table) : table.sql)};
  for (Value& parameter : parameters) row.push_back(std::move(parameter));
  MERIDRA_TRY(SchemaRowValues values, rename(row));
  // Value 4 is the rewritten SQL, which is parsed again so that the trial schema holds what the
  // new text says rather than a patched copy.
  return table_as_defined(table, std::string(values[4].text_bytes()));
}

}  // namespace

EngineResult<std::vector<std::string>> readers_broken_by_renamed_column(const vdbe::ProgramBuilder& outer,
                                                                        const Schema& schema, const BTreeTable& table,
                                                                        const std::string& from, const std::string& to,
                                                                        const ReaderRenames& followed,
                                                                        const ExtensionLookup* extensions) {
  // Starts from the views and triggers already rewritten for the new name; with their old texts
  // they would fail to translate and be reported wrongly. The table and its indexes are added to
  // the same set.
  SchemaReplacements replaced = followed.replacements();
  MERIDRA_TRY(replaced.tables[&table],
              renamed_definition(table, {Value::text(table.name), Value::text(from), Value::text(to)},
                                 exec_rename_column));
  const std::string from_key = normalize_ident(from);
  const std::string to_key = normalize_ident(to);
  // Names are compared normalised, and a column other than the renamed one keeps its name as it
  // is. Positions need no change, since a rename moves no column.
  auto rename = [&](IndexColumn& c) { c.name = normalize_ident(c.name) == from_key ? to_key : c.name; };
  for (const std::shared_ptr<Index>& index : schema.get_indices_of(table)) {
    auto moved = std::make_shared<Index>(*index);
    std::for_each(moved->columns.begin(), moved->columns.end(), rename);
    // The key suffix carries column names as well, so it is renamed together with the index's own
    // columns.
    std::for_each(moved->key_suffix.begin(), moved->key_suffix.end(), rename);
    replaced.indexes[index.get()] = std::move(moved);
  }
  MERIDRA_TRY(std::vector<std::string> broken,
              readers_broken_by(outer, schema, schema.with_replaced(replaced), extensions));
  // Readers the rename could not follow are refused even if they happen to translate, because they
  // might then read another column.
  return merged(std::move(broken), followed.unsound);
}

EngineResult<std::vector<std::string>> readers_broken_by_renamed_table(const vdbe::ProgramBuilder& outer,
                                                                       const Schema& schema, const BTreeTable& table,
                                                                       const std::string& to,
                                                                       const ReaderRenames& followed,
                                                                       const ExtensionLookup* extensions) {
  // The alias is a parameter of the rename function below, so the check cannot go on without one.
  const std::optional<std::string> database = schema.database_alias(table.db_index);
  if (!database) {
    return Err{EngineError::internal("ALTER TABLE: no alias for database " + std::to_string(table.db_index))};
  }
  MERIDRA_TRY(std::shared_ptr<BTreeTable> renamed,
              renamed_definition(table, {Value::text(table.name), Value::text(to), Value::text(*database),
                                         Value::text(*database)}, exec_rename_table));
  const Schema after = schema.with_renamed_table(table, renamed, followed.replacements());
  // Every key the table was known by, to the key of its new name.
  std::unordered_map<std::string, std::string> moved_keys;
  for (const auto& [key, object] : schema.tables()) {
    if (object->btree_table().get() != &table) continue;
    // Only the table name at the end of the key is exchanged. For t renamed to u, "main.t" keeps
    // its first 6 - 1 = 5 characters and becomes "main.u"; a plain "t" becomes "u".
    moved_keys[key] = key.substr(0, key.size() - table.name.size()) + renamed->name;
  }
  std::vector<std::string> unsound = followed.unsound;
  // A reader whose names search the databases must find the renamed table by its new name.
  for (const RewrittenReader& reader : followed.rewritten) {
    if (!reader.searched_name) continue;
    // Looks the new name up as the reader's own database would resolve it, in the schema after the
    // rename.
    const StoredTextSchema names(after, reader.database);
    const std::shared_ptr<const Table> searched = names.get().get_table(renamed->name);
    // Finding some table is not enough: it must be the renamed object itself. If another
    // database's u is found before the renamed one, the pointers differ and the reader counts as
    // unsound, although its text may well translate.
    if (!searched || searched->btree_table() != renamed) unsound.push_back(reader.type + " " + reader.name);
  }
  // Without the moved keys the renamed table would be looked for under its old key, and its
  // triggers would be passed over unchecked.
  MERIDRA_TRY(std::vector<std::string> broken, readers_broken_by(outer, schema, after, extensions, moved_keys));
  return merged(std::move(broken), unsound);
}

}  // namespace quorl::core
