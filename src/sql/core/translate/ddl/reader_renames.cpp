#include "sql/core/translate/ddl/reader_renames.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "sql/core/schema/entry_reader.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/schema/stored_text_edit.hpp"
#include "sql/core/schema/stored_text_names.hpp"
#include "sql/core/schema/view_trigger_entry.hpp"
#include "sql/core/translate/ddl/stored_references.hpp"
#include "sql/core/translate/trigger/row_references.hpp"
#include "sql/core/translate/write/identifier_text.hpp"
#include "sql/core/translate/write/schema_rows.hpp"

namespace quorl::core {

namespace {

using meridra::common::Unit;
namespace insn = vdbe::insn;
using vdbe::BranchOffset;
using vdbe::CmpInsFlags;

// A view or trigger as the schema holds it, with the database whose sqlite_schema stores it.
struct StoredReader {
  std::uint32_t database = 0;
  std::shared_ptr<View> view;
  std::shared_ptr<const Trigger> trigger;
  const std::string& name() const { return view ? view->name : trigger->name; }
  const std::string& sql() const { return view ? view->sql : trigger->sql; }
};

// The views and triggers stored in database `database` or in the temporary one (in every database
// without one), each once, in the order of their databases and names.
std::vector<StoredReader> stored_readers(const Schema& schema, std::optional<std::uint32_t> database) {
  std::vector<StoredReader> out;
  std::set<const void*> seen;
  auto stored_here = [&](std::uint32_t db) { return !database || db == *database || db == 1; };
  for (const auto& [db, alias] : schema.databases()) {
    const std::string prefix = schema.combined() ? alias + "." : "";
    for (const auto& [key, table] : schema.tables()) {
      if (!key.starts_with(prefix) || (prefix.empty() && schema.combined())) continue;
      const std::shared_ptr<View> view = table->view();
      if (view && stored_here(db) && seen.insert(view.get()).second) out.push_back(StoredReader{db, view, nullptr});
      // A TEMP trigger may be on any database's table, a view's too (INSTEAD OF).
      const std::string name = key.substr(prefix.size());
      for (const std::shared_ptr<const Trigger>& trigger : schema.get_triggers_in_database(db, name)) {
        const std::uint32_t stored_in = schema.trigger_database(*trigger).value_or(db);
        if (stored_here(stored_in) && seen.insert(trigger.get()).second) {
          out.push_back(StoredReader{stored_in, nullptr, trigger});
        }
      }
    }
  }
  std::sort(out.begin(), out.end(), [](const StoredReader& a, const StoredReader& b) {
    return std::tie(a.database, a.name()) < std::tie(b.database, b.name());
  });
  return out;
}

// The object a table name of a text names, in the schema its names resolve in.
std::shared_ptr<const Table> named_object(const Schema& context, const parser::QualifiedName& name) {
  std::optional<std::string_view> database;
  if (name.db_name) database = name.db_name->text;
  return context.get_table_in_database(database, name.name.text);
}

ReferenceWalkSetup walk_setup(const Schema& context, const BTreeTable& table) {
  ReferenceWalkSetup setup;
  setup.names_table = [&context, &table](const parser::QualifiedName& name) {
    const std::shared_ptr<const Table> found = named_object(context, name);
    return found && found->btree_table().get() == &table;
  };
  setup.columns_of = [&context](const parser::QualifiedName& name) -> std::optional<std::vector<std::string>> {
    const std::shared_ptr<const Table> found = named_object(context, name);
    if (!found) return std::nullopt;
    std::vector<std::string> names;
    if (const std::shared_ptr<View> view = found->view()) {
      // The columns of a view without a column list are its SELECT's, which the walk does not plan.
      if (!view->explicit_column_names) return std::nullopt;
      for (const std::string& declared : *view->explicit_column_names) names.push_back(unquoted_name_key(declared));
      return names;
    }
    for (const Column& column : found->column_list()) {
      if (column.name) names.push_back(unquoted_name_key(*column.name));
    }
    return names;
  };
  return setup;
}

// The schemas the names of the readers resolve in, one for each database that stores one (see
// stored_text_names.hpp).
class NameContexts {
 public:
  explicit NameContexts(const Schema& schema) : schema_(schema) {}

  const Schema& of(const StoredReader& reader) {
    auto [it, made] = schemas_.try_emplace(reader.database);
    if (made) it->second = std::make_unique<StoredTextSchema>(schema_, reader.database);
    return it->second->get();
  }

  // Whether the reader's unqualified names search the databases (a TEMP reader's), so that a new name
  // may be found in another database than the old one.
  bool searched(const StoredReader& reader) const { return !stored_text_database(schema_, reader.database); }

 private:
  const Schema& schema_;
  std::map<std::uint32_t, std::unique_ptr<StoredTextSchema>> schemas_;
};

EngineResult<FoundReferences> find_references(parser::ParsedStatement& statement, const ReferenceWalkSetup& setup) {
  if (auto* view = statement.get<parser::ParsedStatement::CreateView>()) return find_view_references(*view, setup);
  if (auto* trigger = statement.get<parser::ParsedStatement::CreateTrigger>()) {
    return find_trigger_references(*trigger, setup);
  }
  return FoundReferences{};
}

// What an edit did to one reader's tree.
struct TreeEdit {
  bool changed = false;
  bool unsound = false;
  bool searched_name = false;
};

// Parses the reader's stored text, has `edit` change its tree and records what comes of it in `out`: the
// reader with its edited text, or its label among the unsound ones. A text that does not read as a view
// or trigger is left as it is: it fails already, and goes on failing as it did.
template <class Edit>
EngineStatus rewrite_reader(const StoredReader& reader, Edit&& edit, ReaderRenames& out) {
  EngineResult<std::optional<parser::ParsedCommand>> parsed = parse_first_statement(reader.sql());
  if (!parsed.ok()) return Unit{};
  std::optional<parser::ParsedCommand> command = std::move(parsed).value();
  auto* view = plain_statement<parser::ParsedStatement::CreateView>(command);
  auto* trigger = plain_statement<parser::ParsedStatement::CreateTrigger>(command);
  if (reader.view ? !view : !trigger) return Unit{};
  const std::string before = command->statement.write_tokens();
  MERIDRA_TRY(TreeEdit done, edit(command->statement));
  const std::string type = reader.view ? "view" : "trigger";
  if (done.unsound) {
    out.unsound.push_back(type + " " + reader.name());
    return Unit{};
  }
  if (!done.changed) return Unit{};
  RewrittenReader rewritten;
  rewritten.database = reader.database;
  rewritten.type = type;
  rewritten.name = reader.name();
  rewritten.sql = edited_stored_text(reader.sql(), before, command->statement.write_tokens());
  rewritten.searched_name = done.searched_name;
  if (reader.view) {
    MERIDRA_TRY(View renamed, parse_create_view_entry(rewritten.sql, reader.name()));
    rewritten.view = reader.view.get();
    rewritten.renamed_view = std::make_shared<View>(std::move(renamed));
  } else {
    MERIDRA_TRY(Trigger renamed, parse_create_trigger_entry(rewritten.sql));
    rewritten.trigger = reader.trigger.get();
    rewritten.renamed_trigger = std::make_shared<const Trigger>(std::move(renamed));
  }
  out.rewritten.push_back(std::move(rewritten));
  return Unit{};
}

// The triggers on `table` (TEMP ones on it included).
std::set<const Trigger*> triggers_on(const Schema& schema, const BTreeTable& table) {
  std::set<const Trigger*> out;
  for (const std::shared_ptr<const Trigger>& trigger : schema.get_triggers_of(table)) out.insert(trigger.get());
  return out;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The trigger's UPDATE OF list, and its NEW.column and OLD.column in the WHEN clause and the body, with
// the column renamed `to` (left as they are without one); whether it named the column so.
EngineResult<bool> rename_through_row(parser::ParsedStatement::CreateTrigger& create, const std::string& from_key,
                                      const parser::Name* to) {
  bool named = false;
  if (create.event.columns) {
    for (const parser::Name& column : *create.event.columns) named = named || normalize_ident(column.text) == from_key;
    if (named && to) create.event.columns = renamed_names(*create.event.columns, from_key, *to);
  }
  const auto rename_column = [&](parser::Expr& node, RowWord, const parser::Name& column) -> EngineStatus {
    if (normalize_ident(column.text) != from_key) return Unit{};
    if (to) std::get<parser::Expr::Qualified>(node.v).column = *to;
    named = true;
    return Unit{};
  };
  const RowReferenceWalk rename{RowWords{}, rename_column};
  if (create.when_clause) MERIDRA_CHECK(for_each_row_reference(*create.when_clause, rename));
  for (parser::TriggerCommand& body_command : create.commands) {
    MERIDRA_CHECK(for_each_row_reference(body_command, rename));
  }
  return named;
}

// Writes `sql` into the sql column of the schema row of the `type` object `name`, reached through
// `cursor` (a write cursor on sqlite_schema); the row keeps its rowid and its other columns.
void emit_reader_sql_update(vdbe::ProgramBuilder& b, std::size_t cursor, const RewrittenReader& reader) {
  const std::size_t wanted_type = b.alloc_register();
  b.emit_insn(insn::String8{.value = reader.type, .dest = wanted_type});
  const std::size_t wanted_name = b.alloc_register();
  b.emit_insn(insn::String8{.value = reader.name, .dest = wanted_name});
  const std::size_t rowid = b.alloc_register();
  const std::size_t row = b.alloc_registers(5);
  const std::size_t record = b.alloc_register();
  const BranchOffset loop = b.allocate_label();
  const BranchOffset skip = b.allocate_label();
  const BranchOffset end = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = cursor, .pc_if_empty = end});
  b.resolve_label_checked(loop);
  for (std::size_t i = 0; i < 4; ++i) b.emit_column(cursor, i, row + i);
  b.emit_insn(insn::Ne{.lhs = row, .rhs = wanted_type, .target_pc = skip,
                       .flags = CmpInsFlags{}.with_jump_if_null(), .collation = Collation::Binary});
  // Names are matched as the schema matches them (the row keeps the name as declared).
  b.emit_insn(insn::Ne{.lhs = row + 1, .rhs = wanted_name, .target_pc = skip,
                       .flags = CmpInsFlags{}.with_jump_if_null(), .collation = Collation::NoCase});
  b.emit_insn(insn::String8{.value = reader.sql, .dest = row + 4});
  b.emit_insn(insn::RowId{.cursor_id = cursor, .dest = rowid});
  b.emit_insn(insn::MakeRecord{.start_reg = row, .count = 5, .dest_reg = record, .index_name = std::nullopt});
  b.emit_insn(insn::Insert{.cursor = cursor, .key_reg = rowid, .record_reg = record, .flag = vdbe::InsertFlags{},
                           .table_name = "sqlite_schema"});
  b.resolve_label_here(skip);
  b.emit_insn(insn::Next{.cursor_id = cursor, .pc_if_next = loop});
  b.resolve_label_checked(end);
}

}  // namespace

SchemaReplacements ReaderRenames::replacements() const {
  SchemaReplacements out;
  for (const RewrittenReader& reader : rewritten) {
    if (reader.view) out.views[reader.view] = reader.renamed_view;
    if (reader.trigger) out.triggers[reader.trigger] = reader.renamed_trigger;
  }
  return out;
}

EngineResult<ReaderRenames> readers_following_table_rename(const Schema& schema, const BTreeTable& table,
                                                           const std::string& to) {
  const std::string to_key = unquoted_name_key(to);
  const std::string written = sql_identifier(to);
  const std::string autoindex = "sqlite_autoindex_" + table.name + "_";
  const std::set<const Trigger*> own = triggers_on(schema, table);
  NameContexts contexts(schema);
  ReaderRenames out;
  for (const StoredReader& reader : stored_readers(schema, static_cast<std::uint32_t>(table.db_index))) {
    const ReferenceWalkSetup setup = walk_setup(contexts.of(reader), table);
    const bool searched = contexts.searched(reader);
    MERIDRA_CHECK(rewrite_reader(reader, [&](parser::ParsedStatement& statement) -> EngineResult<TreeEdit> {
      MERIDRA_TRY(FoundReferences found, find_references(statement, setup));
      TreeEdit done;
      // A trigger of the table names it in its ON clause, which keeps its database qualifier.
      auto* trigger = statement.get<parser::ParsedStatement::CreateTrigger>();
      if (trigger && own.contains(reader.trigger.get())) {
        trigger->tbl_name.name = parser::Name(written);
        done.changed = true;
      }
      const bool read = !found.table_names.empty() || !found.qualifiers.empty();
      if (!read && found.index_hints.empty()) return done;
      done.changed = true;
      if (read && contains(found.other_sources, to_key)) {
        done.unsound = true;
        return done;
      }
      // In a trigger's WHEN clause and body NEW and OLD, in any letter case and quoted or not, qualify the
      // trigger's own row: t.a renamed new.a would read the row that fired the trigger.
      if (trigger && !found.qualifiers.empty() && (to_key == "new" || to_key == "old")) {
        done.unsound = true;
        return done;
      }
      for (std::string* name : found.table_names) *name = written;
      for (std::string* qualifier : found.qualifiers) *qualifier = written;
      // An automatic index is named after its table, and the rename renames it.
      for (std::string* hint : found.index_hints) {
        const std::string key = normalize_ident(*hint);
        if (key.starts_with(autoindex)) {
          *hint = sql_identifier("sqlite_autoindex_" + to + "_" + key.substr(autoindex.size()));
        }
      }
      done.searched_name = searched && found.unqualified_table_name;
      return done;
    }, out));
  }
  return out;
}

EngineResult<ReaderRenames> readers_following_column_rename(const Schema& schema, const BTreeTable& table,
                                                            std::string_view from, std::string_view to) {
  const std::string from_key = normalize_ident(from);
  const parser::Name to_name(sql_identifier(dequote_identifier(to)));
  const std::set<const Trigger*> own = triggers_on(schema, table);
  NameContexts contexts(schema);
  ReaderRenames out;
  for (const StoredReader& reader : stored_readers(schema, static_cast<std::uint32_t>(table.db_index))) {
    ReferenceWalkSetup setup = walk_setup(contexts.of(reader), table);
    setup.column = from_key;
    setup.new_column = normalize_ident(to);
    MERIDRA_CHECK(rewrite_reader(reader, [&](parser::ParsedStatement& statement) -> EngineResult<TreeEdit> {
      MERIDRA_TRY(FoundReferences found, find_references(statement, setup));
      TreeEdit done;
      auto* trigger = statement.get<parser::ParsedStatement::CreateTrigger>();
      if (trigger && own.contains(reader.trigger.get())) {
        MERIDRA_TRY(done.changed, rename_through_row(*trigger, from_key, &to_name));
      }
      if (found.uncertain) {
        done.unsound = true;
        return done;
      }
      if (found.columns.empty() && found.column_lists.empty()) return done;
      done.changed = true;
      for (std::string* column : found.columns) *column = to_name.text;
      for (parser::DistinctNames* list : found.column_lists) *list = renamed_names(*list, from_key, to_name);
      return done;
    }, out));
  }
  return out;
}

EngineResult<std::vector<std::string>> readers_naming_column(const Schema& schema, const BTreeTable& table,
                                                             std::string_view column) {
  const std::string key = normalize_ident(column);
  const std::set<const Trigger*> own = triggers_on(schema, table);
  NameContexts contexts(schema);
  std::vector<std::string> out;
  for (const StoredReader& reader : stored_readers(schema, std::nullopt)) {
    ReferenceWalkSetup setup = walk_setup(contexts.of(reader), table);
    setup.column = key;
    EngineResult<std::optional<parser::ParsedCommand>> parsed = parse_first_statement(reader.sql());
    if (!parsed.ok()) continue;
    std::optional<parser::ParsedCommand> command = std::move(parsed).value();
    auto* view = plain_statement<parser::ParsedStatement::CreateView>(command);
    auto* trigger = plain_statement<parser::ParsedStatement::CreateTrigger>(command);
    if (reader.view ? !view : !trigger) continue;
    MERIDRA_TRY(FoundReferences found, find_references(command->statement, setup));
    bool names = !found.columns.empty() || !found.column_lists.empty() || found.uncertain;
    if (!names && trigger && own.contains(reader.trigger.get())) {
      MERIDRA_TRY(names, rename_through_row(*trigger, key, nullptr));
    }
    if (names) out.push_back(std::string(reader.view ? "view " : "trigger ") + reader.name());
  }
  return out;
}

EngineStatus emit_rewritten_readers(vdbe::ProgramBuilder& b, const Schema& schema,
                                    const std::vector<RewrittenReader>& readers, std::size_t table_database) {
  std::set<std::size_t> others;
  for (const RewrittenReader& reader : readers) {
    MERIDRA_TRY(std::size_t cursor, open_schema_table_for_write(b, schema, reader.database));
    emit_reader_sql_update(b, cursor, reader);
    if (reader.database != table_database) others.insert(reader.database);
  }
  for (std::size_t database : others) b.emit_schema_reparse(database);
  return Unit{};
}

}  // namespace quorl::core
