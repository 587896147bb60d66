#include "sql/core/translate/insert/target_references.hpp"

#include "sql/core/schema/ident.hpp"

namespace quorl::core {

TableReferences insert_target_references(const std::shared_ptr<BTreeTable>& table, TableReferenceId id) {
  TableReferences refs;
  refs.push_joined_table(JoinedTable{AccessOperation{AccessOperation::Scan{}}, Table::btree(table),
                                     normalize_ident(table->name), id, std::nullopt, {}});
  return refs;
}

void add_insert_target_alias(TableReferences& refs, const std::optional<parser::Name>& alias) {
  if (!alias || refs.joined_tables.empty()) return;
  const JoinedTable& target = refs.joined_tables.front();
  // The same reference (the same id) under the alias, where an enclosing query's table would stand: a bare
  // name finds the joined table first, and the binder counts a name found under both as one match.
  refs.outer_query_refs.push_back(
      OuterQueryReference{normalize_ident(alias->text), target.internal_id, target.table, {}, std::nullopt});
}

}  // namespace quorl::core
