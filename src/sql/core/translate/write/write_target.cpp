#include "sql/core/translate/write/write_target.hpp"

#include "sql/core/schema/ident.hpp"
#include "sql/core/schema/rowid_name.hpp"
#include "sql/core/translate/write/system_tables.hpp"
#include "sql/core/translate/write/unwritable_table.hpp"

namespace quorl::core {

using meridra::common::Err;

namespace {

// A WITHOUT ROWID table is written through its primary-key tree alone. Triggers and other indexes, which
// such tables cannot be given here, are refused when a database brings them, as INSERT refuses them.
EngineStatus refuse_unwritable_without_rowid(const Schema& schema, const BTreeTable& table, const char* statement) {
  const std::string refusal = " is not supported for WITHOUT ROWID table " + table.name;
  if (!schema.get_indices_of(table).empty())
    return Err{EngineError::parse(std::string(statement) + " with other indexes" + refusal)};
  if (!schema.get_triggers_of(table).empty()) {
    return Err{EngineError::parse(std::string(statement) + " with triggers" + refusal)};
  }
  return meridra::common::Unit{};
}

}  // namespace

EngineResult<JoinedTable> plan_write_target(const Schema& schema, const parser::QualifiedName& name,
                                            const WriteTargetClauses& clauses, TableReferenceCounter& counter) {
  if (clauses.with) return Err{EngineError::parse("WITH clause is not supported")};
  std::optional<std::string_view> db_name;
  if (name.db_name) db_name = name.db_name->text;
  const std::shared_ptr<const Table> found = schema.get_table_in_database(db_name, name.name.text);
  if (!found) return Err{EngineError::parse("no such table: " + name.display())};
  if (found->kind() == Table::Kind::View) {
    return Err{EngineError::parse("cannot modify " + name.name.text + " because it is a view")};
  }
  if (found->kind() != Table::Kind::BTree && found->kind() != Table::Kind::Virtual) {
    return Err{EngineError::parse("Table is neither a virtual table nor a btree table")};
  }
  if (clauses.index_hint) {
    return Err{EngineError::parse(std::string("INDEXED BY and NOT INDEXED are not supported in ") + clauses.statement)};
  }
  if (clauses.schema_table == SchemaTableWrite::Refused) {
    MERIDRA_CHECK(refuse_schema_table_write(*found, name.name.text));
  }
  MERIDRA_CHECK(refuse_unwritable_table(schema, *found));
  if (const std::shared_ptr<BTreeTable> btree = found->btree_table(); btree && !btree->has_rowid) {
    MERIDRA_CHECK(refuse_unwritable_without_rowid(schema, *btree, clauses.statement));
  }
  // The name a qualifier reaches the target by, normalised as a SELECT's FROM items are: "b3".b, [b3].b,
  // B3.b and X.b for an alias "X" all find it.
  return JoinedTable{AccessOperation{AccessOperation::Scan{IterationDirection::Forwards, nullptr}}, *found,
                     normalize_ident(name.alias ? name.alias->text : name.name.text), counter.take(), std::nullopt,
                     {}};
}

EngineResult<parser::ExprBox> order_by_limit_as_rowid_set(const JoinedTable& target, const parser::QualifiedName& name,
                                                          parser::ExprBox where,
                                                          std::optional<std::vector<parser::SortedColumn>> order_by,
                                                          std::unique_ptr<parser::Limit> limit) {
  const std::shared_ptr<BTreeTable> bt = target.table.btree_table();
  if (!bt || !bt->has_rowid) return Err{EngineError::parse("ORDER BY with LIMIT needs a table with rowids")};
  // The rows are picked by a name of the rowid that no column declares: a column named rowid would pick
  // the rows whose column holds the chosen rowids.
  const std::optional<std::string_view> rowid_name = free_rowid_name(bt->columns);
  if (!rowid_name) {
    return Err{EngineError::parse("ORDER BY with LIMIT needs a name of the rowid: the columns of " + bt->name +
                                  " take rowid, oid and _rowid_")};
  }
  const std::string rowid(*rowid_name);
  auto inner = std::make_unique<parser::SelectInner>();
  inner->columns.push_back(
      parser::SelectColumn{parser::SelectColumn::ExprColumn{parser::Expr::id(rowid), std::nullopt}});
  parser::FromClause from;
  from.select = std::make_unique<parser::TableSource>(
      parser::TableSource{parser::TableSource::Table{parser::QualifiedName{name.db_name, name.name, name.alias},
                                                     std::nullopt, std::nullopt}});
  inner->from = std::move(from);
  inner->where_clause = std::move(where);
  auto select = std::make_unique<parser::Select>();
  select->body.select.v = std::move(inner);
  select->order_by = std::move(order_by);
  select->limit = std::move(limit);
  return parser::box(parser::Expr::in_select(parser::Expr::id(rowid), false, std::move(select)));
}

}  // namespace quorl::core
