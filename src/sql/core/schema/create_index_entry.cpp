/*
 * Parses the CREATE INDEX text of a schema row and resolves its terms against an already loaded
 * table. Each term is split into a column and an optional collation, then looked up by normalised
 * name; the first term that fails ends the parse with an error. The table must therefore be
 * complete before its indexes are read.
 */
#include "sql/core/schema/create_index_entry.hpp"

#include "sql/core/schema/entry_reader.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/schema/key_term.hpp"

namespace quorl::core {

EngineResult<Index> parse_create_index_entry(std::string_view sql, std::uint64_t root_page, const BTreeTable& table) {
  using meridra::common::Err;
  MERIDRA_TRY(std::optional<parser::ParsedCommand> command, parse_first_statement(sql));
  auto* create = plain_statement<parser::ParsedStatement::CreateIndex>(command);
  // Null when the text holds no statement or one of another kind; both are reported as a corrupt
  // schema row.
  if (!create) {
    return Err{EngineError::corrupt("malformed sqlite_schema entry: expected a CREATE INDEX statement, got: " +
                                    std::string(sql))};
  }
  Index index;
  index.name = normalize_ident(create->idx_name.name.text);
  index.declared_name = dequote_identifier(create->idx_name.name.text);
  index.table_name = normalize_ident(create->tbl_name.text);
  index.root_page = root_page;
  for (const parser::SortedColumn& term : create->columns) {
    MERIDRA_TRY(KeyTerm key, split_key_term(term.expr));
    const std::string column_name = normalize_ident(key.column->display());
    auto column = table.get_column(column_name);
    if (!column) {
      return Err{EngineError::internal("Column " + column_name + " is in index " + index.name +
                                       " but not found in table " + table.name)};
    }
    // A term without a direction sorts ascending.
    const SortOrder order = term.order == parser::SortDirection::Desc ? SortOrder::Desc : SortOrder::Asc;
    index.columns.push_back(index_column_for(table, column->first, column_name, order));
    // A COLLATE in the term overrides what index_column_for set: b COLLATE NOCASE indexes column b
    // under NOCASE whatever collation the column has.
    if (key.collation) index.columns.back().collation = key.collation;
  }
  index.unique = create->unique;
  index.ephemeral = false;
  index.has_rowid = table.has_rowid;
  index.on_conflict = resolve::Abort;
  // Called after the loop and the has_rowid assignment, as in the automatic index builder.
  set_without_rowid_row_key(index, table);
  return index;
}

}  // namespace quorl::core
