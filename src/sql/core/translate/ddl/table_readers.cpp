#include "sql/core/translate/ddl/table_readers.hpp"

#include <algorithm>

#include "common/invariant.hpp"
#include "sql/core/functions/alter_rename.hpp"
#include "sql/core/schema/create_table_entry.hpp"
#include "sql/core/schema/create_table_text.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/trigger/nested_statement.hpp"
#include "sql/core/translate/trigger/trigger_program.hpp"
#include "sql/core/translate/write/identifier_text.hpp"
#include "sql/parser/parser/statement_reader.hpp"

namespace quorl::core {

namespace {

// A builder of its own for one translation, on the connection of the statement's.
vdbe::ProgramBuilder lent_builder(const vdbe::ProgramBuilder& outer) {
  vdbe::ProgramBuilder b(vdbe::BuilderOptions{1, 2, 2, false});
  b.connection = outer.connection;
  b.schema_version = outer.schema_version;
  return b;
}

// Whether a use translates. A broken internal expectation met on the way counts as a failure: the check
// then refuses the change rather than let it through.
template <class F>
bool translates(F&& use) {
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
    if (!command || !*command) return false;
    vdbe::ProgramBuilder b = lent_builder(outer);
    b.emit_prologue();
    return translate_statement(schema, std::move((*command)->statement), extensions, std::move(b)).ok();
  });
}

bool trigger_translates(const vdbe::ProgramBuilder& outer, const Schema& schema, const ExtensionLookup* extensions,
                        const Trigger& trigger, const std::shared_ptr<BTreeTable>& table, std::uint32_t database) {
  return translates([&] {
    const ExprEnv env{.schema = &schema, .extensions = extensions};
    return check_trigger_translates(outer, env, trigger, table, database, false).ok();
  });
}

std::shared_ptr<const Trigger> trigger_named(const Schema& schema, const BTreeTable& table, const std::string& name) {
  for (const std::shared_ptr<const Trigger>& trigger : schema.get_triggers_of(table)) {
    if (trigger->name == name) return trigger;
  }
  return nullptr;
}

}  // namespace

EngineResult<std::vector<std::string>> readers_broken_by(const vdbe::ProgramBuilder& outer, const Schema& before,
                                                         const Schema& after, const ExtensionLookup* extensions) {
  std::vector<std::string> broken;
  for (const auto& [database, alias] : before.databases()) {
    // A combined schema keeps each database's objects under "<alias>.<name>"; a schema of one database
    // under their plain names.
    const std::string prefix = before.combined() ? alias + "." : "";
    for (const auto& [key, table] : before.tables()) {
      if (!key.starts_with(prefix) || (prefix.empty() && before.combined())) continue;
      const auto later = after.tables().find(key);
      const std::shared_ptr<const Table> changed = later == after.tables().end() ? nullptr : later->second;
      if (const std::shared_ptr<View> view = table->view()) {
        const std::string select = "SELECT * FROM " + sql_identifier(alias) + "." + sql_identifier(view->name);
        if (!view_translates(outer, before, extensions, select)) continue;
        if (!view_translates(outer, after, extensions, select)) broken.push_back("view " + view->name);
        continue;
      }
      const std::shared_ptr<BTreeTable> btree = table->btree_table();
      const std::shared_ptr<BTreeTable> changed_btree = changed ? changed->btree_table() : nullptr;
      if (!btree || !changed_btree) continue;
      for (const std::shared_ptr<const Trigger>& trigger : before.get_triggers_of(*btree)) {
        const std::uint32_t stored_in = before.trigger_database(*trigger).value_or(database);
        if (!trigger_translates(outer, before, extensions, *trigger, btree, stored_in)) continue;
        const std::shared_ptr<const Trigger> changed_trigger = trigger_named(after, *changed_btree, trigger->name);
        if (!changed_trigger ||
            !trigger_translates(outer, after, extensions, *changed_trigger, changed_btree, stored_in)) {
          broken.push_back("trigger " + trigger->name);
        }
      }
    }
  }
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
  out->db_index = table.db_index;
  return out;
}

EngineResult<std::vector<std::string>> readers_broken_by_added_column(const vdbe::ProgramBuilder& outer,
                                                                      const Schema& schema, const BTreeTable& table,
                                                                      const std::shared_ptr<BTreeTable>& after,
                                                                      const ExtensionLookup* extensions) {
  SchemaReplacements replaced;
  replaced.tables[&table] = after;
  return readers_broken_by(outer, schema, schema.with_replaced(replaced), extensions);
}

EngineResult<std::vector<std::string>> readers_broken_by_dropped_column(const vdbe::ProgramBuilder& outer,
                                                                        const Schema& schema, const BTreeTable& table,
                                                                        std::size_t position, const std::string& sql,
                                                                        const ExtensionLookup* extensions) {
  const std::string column = normalize_ident(table.columns[position].name.value_or(""));
  std::vector<std::string> readers;
  for (const std::shared_ptr<const Trigger>& trigger : schema.get_triggers_of(table)) {
    if (!trigger->event.update_columns) continue;
    for (const std::string& listed : *trigger->event.update_columns) {
      if (normalize_ident(listed) == column) readers.push_back("trigger " + trigger->name);
    }
  }
  SchemaReplacements replaced;
  MERIDRA_TRY(replaced.tables[&table], table_as_defined(table, sql));
  // The indexes of the table (none of them on the column) read the columns after it one place earlier.
  for (const std::shared_ptr<Index>& index : schema.get_indices_of(table)) {
    auto moved = std::make_shared<Index>(*index);
    for (IndexColumn& c : moved->columns) c.pos_in_table -= c.pos_in_table > position ? 1 : 0;
    replaced.indexes[index.get()] = std::move(moved);
  }
  MERIDRA_TRY(std::vector<std::string> broken, readers_broken_by(outer, schema, schema.with_replaced(replaced),
                                                                 extensions));
  readers.insert(readers.end(), broken.begin(), broken.end());
  std::sort(readers.begin(), readers.end());
  readers.erase(std::unique(readers.begin(), readers.end()), readers.end());
  return readers;
}

EngineResult<std::vector<std::string>> readers_broken_by_renamed_column(const vdbe::ProgramBuilder& outer,
                                                                        const Schema& schema, const BTreeTable& table,
                                                                        const std::string& from, const std::string& to,
                                                                        const std::vector<RenamedTrigger>& renamed,
                                                                        const ExtensionLookup* extensions) {
  // The definition as the rename's own schema-row function leaves it.
  const Value row[] = {Value::text("table"),
                       Value::text(table.name),
                       Value::text(table.name),
                       Value::integer(static_cast<std::int64_t>(table.root_page)),
                       Value::text(table.sql.empty() ? create_table_sql(table) : table.sql),
                       Value::text(table.name),
                       Value::text(from),
                       Value::text(to)};
  MERIDRA_TRY(SchemaRowValues values, exec_rename_column(row));
  SchemaReplacements replaced;
  MERIDRA_TRY(replaced.tables[&table], table_as_defined(table, std::string(values[4].text_bytes())));
  const std::string from_key = normalize_ident(from);
  const std::string to_key = normalize_ident(to);
  auto rename = [&](IndexColumn& c) { c.name = normalize_ident(c.name) == from_key ? to_key : c.name; };
  for (const std::shared_ptr<Index>& index : schema.get_indices_of(table)) {
    auto moved = std::make_shared<Index>(*index);
    std::for_each(moved->columns.begin(), moved->columns.end(), rename);
    std::for_each(moved->key_suffix.begin(), moved->key_suffix.end(), rename);
    replaced.indexes[index.get()] = std::move(moved);
  }
  for (const RenamedTrigger& trigger : renamed) replaced.triggers[trigger.trigger.get()] = trigger.renamed;
  return readers_broken_by(outer, schema, schema.with_replaced(replaced), extensions);
}

}  // namespace quorl::core
