// ALTER TABLE ... RENAME TO and RENAME COLUMN in the views and triggers that read the table: every view
// and trigger stored in the table's database or in the temporary one gets the references to the table
// that a walk of its text finds (stored_references.hpp) renamed, name tokens only, the rest of its text
// as written; a trigger of the table follows its table's new name in its ON clause, and a renamed column
// through its row (UPDATE OF, NEW, OLD). Left as they were, they would fail at each use (a trigger, at
// every write of its table) or stop firing without a word. One whose references cannot be renamed
// soundly (the new name would read as another source of its query; a column read where the walk cannot
// tell from which source) is named for the change's refusal instead.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/schema/schema.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

// One view or trigger as the change leaves it.
struct RewrittenReader {
  std::uint32_t database = 0;  // whose sqlite_schema holds it (1 for a TEMP one)
  std::string type;            // its row's type: "view" or "trigger"
  std::string name;            // its name, normalised
  std::string sql;             // its new text
  // The object it stands in for and the one its new text reads as (of its kind; the others null).
  const View* view = nullptr;
  std::shared_ptr<View> renamed_view;
  const Trigger* trigger = nullptr;
  std::shared_ptr<const Trigger> renamed_trigger;
  // Its text names the renamed table without a database qualifier where the search order of the
  // databases resolves the name (a TEMP view or trigger): the new name must still reach the table.
  bool searched_name = false;
};

struct ReaderRenames {
  std::vector<RewrittenReader> rewritten;
  std::vector<std::string> unsound;  // "view v", "trigger tr": those that cannot follow the change
  // The rewritten objects keyed by those they stand in for (Schema::with_replaced).
  SchemaReplacements replacements() const;
};

// RENAME TO `to` (unquoted) of `table`, an object of `schema`.
EngineResult<ReaderRenames> readers_following_table_rename(const Schema& schema, const BTreeTable& table,
                                                           const std::string& to);
// RENAME COLUMN `from` TO `to` (as written) of `table`, an object of `schema`.
EngineResult<ReaderRenames> readers_following_column_rename(const Schema& schema, const BTreeTable& table,
                                                            std::string_view from, std::string_view to);

// The views and triggers of every database, TEMP ones included, whose text names `column` of `table`
// (an object of `schema`) by a walk of their text, whether or not they translate now: qualified or not,
// in a subquery, in a write's column list, through NEW or OLD or the UPDATE OF list of a trigger on the
// table; and those that read a name of it where the walk cannot tell from which source ("view v",
// "trigger tr"). A text that does not read as a view or trigger is left out: it fails already.
EngineResult<std::vector<std::string>> readers_naming_column(const Schema& schema, const BTreeTable& table,
                                                             std::string_view column);

// Stores each new text in its schema row (the row's other columns as they are) and has the connection
// read again the schema of each database holding one but `table_database`, which the caller's program
// reads again itself.
EngineStatus emit_rewritten_readers(vdbe::ProgramBuilder& b, const Schema& schema,
                                    const std::vector<RewrittenReader>& readers, std::size_t table_database);

}  // namespace quorl::core
