#include "sql/core/translate/emitter/program_output.hpp"

#include "sql/core/translate/plan/plan_copy.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {

void set_program_result_columns(vdbe::ProgramBuilder& b, const std::vector<ResultSetColumn>& columns) {
  b.result_columns.clear();
  for (auto& c : columns) {
    // The program's columns are named by their alias where they have one, else from their expression;
    // a plain column reference by the name the select list writes it with.
    b.result_columns.push_back(vdbe::ResultSetColumn{std::make_shared<const Expr>(parser::copy_expr(c.expr)),
                                                     c.alias ? c.alias : c.written_name,
                                                     !c.contains_aggregates.empty()});
  }
}

void append_table_references(vdbe::ProgramBuilder& b, TableReferences source) {
  auto merged = std::make_shared<TableReferences>();
  if (b.table_references) *merged = copy_table_references(*b.table_references);
  for (auto& t : source.joined_tables) merged->joined_tables.push_back(std::move(t));
  for (auto& o : source.outer_query_refs) merged->outer_query_refs.push_back(std::move(o));
  b.table_references = std::move(merged);
}

}  // namespace quorl::core
