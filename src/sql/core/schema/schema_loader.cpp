/*
 * Builds schema objects from the rows of sqlite_schema in three stages. A single pass over the
 * rows adds tables, views and triggers at once but only queues the indexes, because building an
 * index needs its table, whose row may come later. The second stage parses the queued CREATE INDEX
 * texts, and the third makes the automatic indexes, one batch for each table. Some failures become
 * a warning or a note and the load goes on; the rest end it at once, leaving in the schema what
 * was already added.
 */
#include "sql/core/schema/schema_loader.hpp"

#include <map>

#include "common/trace.hpp"
#include "common/unicode.hpp"
#include "sql/core/schema/automatic_index.hpp"
#include "sql/core/schema/create_index_entry.hpp"
#include "sql/core/schema/create_table_entry.hpp"
#include "sql/core/schema/module_args.hpp"
#include "sql/core/schema/view_trigger_entry.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;

// Holds copies, not views of the row's text, because an entry is used after the pass has moved
// beyond its row.
struct DeferredIndex {
  std::string name;
  std::string table_name;
  std::string sql;
  std::int64_t root_page;
};

// Row column positions of sqlite_schema.
constexpr std::size_t kType = 0, kName = 1, kTableName = 2, kRootPage = 3, kSql = 4;

class Loader {
 public:
  Loader(RowSource& rows, Schema& schema, VirtualTableRegistry* registry, SchemaLoadNotes* notes)
      : rows_(rows), schema_(schema), registry_(registry), notes_(notes) {}

  // The order matters: both index stages look tables up in the schema, so every row must have been
  // handled first. An error from a row gets the object's name here, while that row is still
  // current; the later stages have no current row and name the object from their own entries.
  EngineStatus run() {
    MERIDRA_CHECK(for_each_row(rows_, [&]() -> EngineStatus {
      EngineStatus handled = handle_row();
      if (handled.ok()) return handled;
      return Err{malformed(row_name(), std::move(handled).error())};
    }));
    MERIDRA_CHECK(load_deferred_indexes());
    return load_automatic_indexes();
  }

 private:
  // A row the load cannot use stops it with an error that names the row's object, so that whoever must
  // mend the file knows which row to look at.
  static EngineError malformed(std::string_view object, const EngineError& cause) {
    // An error without a message falls back on its to_string() form. For an object t1 and the
    // message "bad root", the result reads "malformed database schema (t1): bad root".
    const std::string& why = cause.message().empty() ? cause.to_string() : cause.message();
    return EngineError::corrupt("malformed database schema (" + std::string(object) + "): " + why);
  }

  // Runs while another error is being reported, so it must not fail itself: it reads the raw
  // column instead of calling get_text, and has a text for a NULL or numeric name too.
  std::string row_name() const {
    const Value& name = rows_.column(kName);
    if (name.is_text()) return std::string(name.text_bytes());
    return name.is_null() ? std::string("NULL") : name.display_text();
  }

  void warn(std::string text) {
    // Traced before the move below, which hands the text to the notes. Without notes the trace
    // event is the one sign of the skip.
    QUORL_TRACE_EVENT(warn, "quorl_core::util", text);
    if (notes_) notes_->skipped.push_back(std::move(text));
  }

  // The type is compared byte for byte, and a row of some other type is passed over without a
  // warning. A type that is not text is an error and stops the load.
  EngineStatus handle_row() {
    MERIDRA_TRY(std::string_view type, rows_.get_text(kType));
    if (type == "view") return view_row();
    if (type == "trigger") return trigger_row();
    if (type == "index") return index_row();
    if (type == "table") return table_row();
    return Unit{};
  }

  EngineStatus view_row() {
    MERIDRA_TRY(std::string_view name, rows_.get_text(kName));
    MERIDRA_TRY(std::string_view sql, rows_.get_text(kSql));
    // Only a failure to parse is forgiven. A name or sql column that is not text has already
    // returned an error above.
    EngineResult<View> view = parse_create_view_entry(sql, name);
    if (!view.ok()) {
      warn("skipping malformed view " + std::string(name) + " in sqlite_schema: " + view.error().to_string());
      return Unit{};
    }
    schema_.add_view(std::make_shared<View>(std::move(*view)));
    return Unit{};
  }

  EngineStatus trigger_row() {
    MERIDRA_TRY(std::string_view name, rows_.get_text(kName));
    MERIDRA_TRY(std::string_view sql, rows_.get_text(kSql));
    EngineResult<Trigger> trigger = parse_create_trigger_entry(sql);
    if (!trigger.ok()) {
      warn("skipping malformed trigger " + std::string(name) + " in sqlite_schema: " + trigger.error().to_string());
      // Read on this path alone, so a tbl_name that is not text stops the load only for a trigger
      // that failed to parse. The schema then remembers, under the table's name, that the trigger
      // is absent.
      MERIDRA_TRY(std::string_view table_name, rows_.get_text(kTableName));
      schema_.record_skipped_object(table_name, "trigger " + std::string(name));
      return Unit{};
    }
    schema_.add_trigger(std::move(*trigger));
    return Unit{};
  }

  // The sql column tells the two kinds apart: with text the index is parsed later from its CREATE
  // INDEX statement, without it the index counts as automatic.
  EngineStatus index_row() {
    MERIDRA_TRY(std::int64_t root_page, rows_.get_integer(kRootPage));
    if (rows_.column(kSql).is_text()) {
      MERIDRA_TRY(std::string_view name, rows_.get_text(kName));
      MERIDRA_TRY(std::string_view table_name, rows_.get_text(kTableName));
      deferred_.push_back(
          {std::string(name), std::string(table_name), std::string(rows_.column(kSql).text_bytes()), root_page});
      return Unit{};
    }
    MERIDRA_TRY(std::string_view name, rows_.get_text(kName));
    MERIDRA_TRY(std::string_view table_name, rows_.get_text(kTableName));
    // Grouped by table because create_automatic_indexes takes all entries of a table together, in
    // row order. A list comes into being only with its first entry, so none is ever empty.
    automatic_[std::string(table_name)].push_back({std::string(name), static_cast<std::uint64_t>(root_page)});
    return Unit{};
  }

  EngineStatus table_row() {
    MERIDRA_TRY(std::int64_t root_page, rows_.get_integer(kRootPage));
    MERIDRA_TRY(std::string_view sql, rows_.get_text(kSql));
    // Both conditions must hold: with any other root page the text goes to the CREATE TABLE
    // parser. Lowering the text first lets the keywords match in any letter case.
    if (root_page == 0 && meridra::common::to_lower_utf8(sql).find("create virtual") != std::string::npos) {
      return virtual_table_row(sql);
    }
    MERIDRA_TRY(BTreeTable table, parse_create_table_entry(sql, static_cast<std::uint64_t>(root_page)));
    schema_.add_btree_table(std::make_shared<BTreeTable>(std::move(table)));
    return Unit{};
  }

  EngineStatus virtual_table_row(std::string_view sql) {
    MERIDRA_TRY(std::string_view name, rows_.get_text(kName));
    if (registry_) {
      // An instance the registry already has under this name is shared, so the module's arguments
      // are neither parsed nor used to create it again.
      if (auto existing = registry_->find_instance(name)) {
        schema_.add_virtual_table(std::move(existing));
        return Unit{};
      }
    }
    MERIDRA_TRY(std::string_view module, parse_module_name(sql));
    MERIDRA_TRY(ExtValueList args, parse_module_arguments(sql));
    // Starts as the error that applies when there is no registry, so that case takes the same path
    // as a failed create and the table is skipped, not fatal.
    EngineResult<std::shared_ptr<VirtualTable>> table =
        Err{EngineError(EngineError::Kind::ExtensionError, "no such module: " + std::string(module))};
    if (registry_) table = registry_->create_from_module(name, module, std::move(args));
    if (table.ok()) {
      schema_.add_virtual_table(std::move(*table));
      return Unit{};
    }
    // A table whose module this connection lacks is left out; the rest of the schema stays usable.
    if (table.error().kind() != EngineError::Kind::ExtensionError) return Err{std::move(table).error()};
    // The trace must come before the next line, which moves the error out of the result.
    QUORL_TRACE_EVENT(warn, "quorl_core::util", table.error().to_string());
    if (notes_) notes_->module_errors.push_back(std::move(table).error());
    return Unit{};
  }

  // One index whose text cannot be used does not keep the table's other indexes from loading.
  EngineStatus load_deferred_indexes() {
    for (const DeferredIndex& entry : deferred_) {
      std::shared_ptr<BTreeTable> table = schema_.get_btree_table(entry.table_name);
      // A missing table is fatal, unlike an unusable index text, which is only noted against its
      // table below.
      if (!table) {
        return Err{malformed(entry.name, EngineError::corrupt("invariant: table must exist before index is added"))};
      }
      EngineResult<Index> index =
          parse_create_index_entry(entry.sql, static_cast<std::uint64_t>(entry.root_page), *table);
      if (!index.ok()) {
        warn("skipping index of table " + entry.table_name + " in sqlite_schema: " + index.error().to_string());
        schema_.record_skipped_object(entry.table_name, "index " + entry.name);
        continue;
      }
      schema_.add_index(std::make_shared<Index>(std::move(*index)));
    }
    return Unit{};
  }

  EngineStatus load_automatic_indexes() {
    for (const auto& [table_name, entries] : automatic_) {
      // An error names the table's first automatic index, even when a later entry caused it.
      const std::string& first = entries.front().name;
      std::shared_ptr<BTreeTable> table = schema_.get_btree_table(table_name);
      if (!table) {
        return Err{malformed(first, EngineError::corrupt("invariant: table must exist before automatic index"))};
      }
      EngineResult<std::vector<std::shared_ptr<Index>>> made = create_automatic_indexes(*table, entries);
      if (!made.ok()) return Err{malformed(first, made.error())};
      auto indexes = std::move(made).value();
      // Reached only when the whole batch was made, so a table whose batch fails gets none of its
      // automatic indexes, while tables handled earlier keep theirs.
      for (auto& index : indexes) schema_.add_index(std::move(index));
    }
    return Unit{};
  }

  RowSource& rows_;
  Schema& schema_;
  // This and the notes pointer may be null, so each use tests them first. The loader owns neither.
  VirtualTableRegistry* registry_;
  SchemaLoadNotes* notes_;
  std::vector<DeferredIndex> deferred_;
  // An ordered map, so tables are handled in the byte order of their names, whatever the row
  // order.
  std::map<std::string, std::vector<AutomaticIndexEntry>> automatic_;
};

}  // namespace

EngineStatus load_schema_rows(RowSource* statement, Schema& schema, VirtualTableRegistry* registry,
                              SchemaLoadNotes* notes) {
  if (!statement) return Unit{};
  return Loader(*statement, schema, registry, notes).run();
}

}  // namespace quorl::core
