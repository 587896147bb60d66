// The references a stored view or trigger makes to one table, told apart as the dialect resolves names,
// for ALTER TABLE ... RENAME TO and RENAME COLUMN to follow: a FROM item or a write's target that names
// the table (a common table expression of that name is not it), a qualifier that reaches such an item by
// the table's own name (t.a, t.*, main.t.a), and a column of the table, named through any item of it
// (qualified, or unqualified where the innermost query with a column of that name has it from the table
// alone). The walk changes nothing: it points at the name tokens an edit may replace.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

struct ReferenceWalkSetup {
  // Whether a table name of the text (qualified or not, as written) names the table.
  std::function<bool(const parser::QualifiedName&)> names_table;
  // The normalised column names of the object a table name of the text names; none where they cannot
  // be told (a view without a column list, an unknown object). Asked only while a column is looked for.
  std::function<std::optional<std::vector<std::string>>(const parser::QualifiedName&)> columns_of;
  // The table's column to look for, normalised; empty to look for the table alone.
  std::string column;
  // The name the column is to take, normalised: an unqualified name of it within reach of the table
  // would then find the table's column first, and is counted uncertain.
  std::string new_column;
};

struct FoundReferences {
  std::vector<std::string*> table_names;  // FROM items, write targets and IN tables naming the table
  bool unqualified_table_name = false;    // one of them without a database qualifier
  std::vector<std::string*> qualifiers;   // t of t.a, t.* and main.t.a, where t is the table's own name
  std::vector<std::string*> index_hints;  // the INDEXED BY names of items naming the table
  std::vector<std::string*> columns;      // the column, named through an item of the table
  // The column lists of writes of the table (SET, an INSERT's column list, an upsert's SET) that may hold
  // the column; DistinctNames holds its names read-only, so an edit rebuilds the list.
  std::vector<parser::DistinctNames*> column_lists;
  // The names the text gives its own sources (aliases, common table expressions) and the table names it
  // reads that are not the table, normalised: a new name among them would be read as another source.
  std::vector<std::string> other_sources;
  // The column is read where the walk cannot tell from which source (an item of unknown columns beside
  // it, a result column alias of its name where no table of the query has a column of that name, a
  // NATURAL join or USING list with the table, a compound's ORDER BY): the text cannot be followed
  // soundly.
  bool uncertain = false;
};

// The references of a view's SELECT.
EngineResult<FoundReferences> find_view_references(parser::ParsedStatement::CreateView& view,
                                                   const ReferenceWalkSetup& setup);
// The references of a trigger's WHEN clause and body (its ON clause is its own matter: the trigger's
// table is not read through it). NEW and OLD name the trigger's row, never a source of the text.
EngineResult<FoundReferences> find_trigger_references(parser::ParsedStatement::CreateTrigger& trigger,
                                                      const ReferenceWalkSetup& setup);

// The list with every name equal to `from` (normalised) replaced by `to` (as SQL writes it).
parser::DistinctNames renamed_names(const parser::DistinctNames& names, const std::string& from,
                                    const parser::Name& to);

}  // namespace quorl::core
