// What a finished program keeps of its plan for the statement API: the result columns that name its
// output, and the table references those names are resolved against.
#pragma once

#include <vector>

#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

void set_program_result_columns(vdbe::ProgramBuilder& b, const std::vector<ResultSetColumn>& columns);
// Moves the tables of `source` behind those the builder keeps for naming result columns.
void append_table_references(vdbe::ProgramBuilder& b, TableReferences source);

}  // namespace quorl::core
